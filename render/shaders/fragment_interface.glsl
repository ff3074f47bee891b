in vec4 vTexCoord;
in vec4 vColor;
in vec3 vLight;
in float vLayer;
in float vFog;
in vec3 vNormal;
in vec3 vPos;

vec4 texProjective() {
    return texture(sTex0, vec3(vTexCoord.xy / vTexCoord.zw, vLayer));
}

vec4 texScaled() {
    return texture(sTex0, vec3(vTexCoord.xy, vLayer));
}

vec4 texLayer0(vec2 uv) {
    return texture(sTex0, vec3(uv, 0.0));
}
