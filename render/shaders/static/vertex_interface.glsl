in vec4 aCoord;
in vec4 aNormal;
in vec4 aLight;
in vec4 aColor;

out vec2 vTexCoord;
out vec3 vColor;
out vec3 vLight;
out float vLayer;
out float vFog;
out vec3 vNormal;
out vec3 vPos;
out vec3 vWorldPos;

const float PI = 3.1415926536;

// The u and v coordinates ride in the alpha of the two light colours.
vec2 meshTexCoord() {
    return vec2(aLight.w, aColor.w);
}

// Normals are stored around 127 and take no object rotation.
vec3 meshNormal() {
    return normalize(aNormal.xyz - 127.0);
}

// The common part up to the object transform; returns the camera-relative position.
vec4 staticBegin() {
    vTexCoord = meshTexCoord();
    vNormal = meshNormal();
    vLight = pow(aLight.rgb, vec3(2.2));
    vColor = pow(aColor.rgb, vec3(2.2));
    vLayer = aNormal.w;
    return objectTransform(aCoord.xyz);
}

// Fog, position and projection from the (possibly moved) position.
void staticEnd(vec4 p) {
    vFog = GAUSSIAN_FOG(length(p.xyz));
    vPos = p.xyz;
    gl_Position = projectPosition(p);
}

// Wind sway of the weighted vertices, phased by the world position.
vec3 swayOffset(vec3 wp) {
    float weight = aCoord.w / 32767.0;
    float k = (wp.x + wp.y + wp.z) / 256.0;
    float t = uModelMatrix[3].x * uParams.y;
    return weight * vec3(sin(k + t), cos(k + t * 0.333), sin(k + t * 0.25)) * uParams.zwz;
}
