in vec3 aCoord;
in vec4 aExtra;
in vec4 aNormal;
in vec4 aTexCoord;
in vec4 aLight;
in vec4 aColor;

out vec4 vTexCoord;
out vec4 vColor;
out vec3 vLight;
out float vLayer;
out float vFog;
out vec3 vNormal;
out vec3 vPos;

vec4 projectiveCoords() {
    vec4 uv = aTexCoord;
    uv.xy *= uParams.xx;
    uv.zw *= 1.0 / 32767.0;
    uv.xy *= uv.zw;
    return uv;
}

vec4 scaledCoords() {
    vec4 uv = aTexCoord;
    uv.xy *= uParams.xx;
    return uv;
}

float layerOf() {
    return floor(aExtra.x * 255.0 + 0.5);
}

vec3 waterLight() {
    return aLight.rgb * mix(vec3(1.0), WATER_TINT, uModelMatrix[3].y);
}

// angle in 1/4096 of a turn
vec2 rotate(vec2 v, float angle) {
    float a = angle * 6.283185307 / 4096.0;
    float c = cos(a);
    float s = sin(a);
    return vec2(v.x * c - v.y * s, v.x * s + v.y * c);
}

// Camera-facing sprite: the corner offset turns in the camera's plane.
vec4 spriteView(out float dist) {
    vec4 p = objectTransform(aCoord);
    p = vec4(dot(uViewMatrix[0].xyz, p.xyz), dot(uViewMatrix[1].xyz, p.xyz), dot(uViewMatrix[2].xyz, p.xyz), 1.0);
    dist = length(p.xyz);
    return p;
}
