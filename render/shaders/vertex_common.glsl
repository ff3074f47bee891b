// The object's transform to camera-relative world space.
vec4 objectTransform(vec3 c) {
    vec4 p = vec4(c, 1.0);
    return vec4(dot(uModelMatrix[0], p), dot(uModelMatrix[1], p), dot(uModelMatrix[2], p), 1.0);
}

// The view rows carry rotation only; the translation is in the object transform.
vec4 projectPosition(vec4 p) {
    return uProjMatrix * vec4(dot(uViewMatrix[0].xyz, p.xyz), dot(uViewMatrix[1].xyz, p.xyz),
                              dot(uViewMatrix[2].xyz, p.xyz), p.w);
}

// Camera-relative position to world position.
vec3 worldPosition(vec4 p) {
    return p.xyz + vec3(uViewMatrix[0].w, uViewMatrix[1].w, uViewMatrix[2].w);
}
