in vec3 vTexCoord;
in float vLayer;
in float vFog;
in vec3 vNormal;
in vec3 vPos;
in vec3 vWorldPos;

vec4 texMesh() {
    return texture(sTex0, vec3(vTexCoord.xy, vLayer));
}

// Reflection blended by the joint mask in vTexCoord.z.
vec4 reflectMasked(vec4 c, vec3 viewVec, vec3 n) {
    vec4 o = environment(viewVec, n);
    float lum = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 t1 = mix(c.rgb, o.rgb * 2.0, vTexCoord.z * o.a);
    vec3 t2 = mix(c.rgb, o.rgb * lum * uParams.y * 2.0, c.a);
    return vec4(mix(t1, t2, uParams.z), 1.0);
}
