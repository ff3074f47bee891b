uniform sampler2DArray sTex0;
uniform sampler2DArray sTex1;
uniform sampler2DArrayShadow sShadow;
uniform sampler2DArray sTex0_wrap;
uniform sampler2DArray sTex0_mirror;

in vec4 vTexCoord;
in vec4 vColor;
in vec3 vLight;
in float vLayer;
in float vFog;
in vec3 vNormal;
in vec3 vPos;

out vec4 fragColor;

vec4 texProjective() {
    return texture(sTex0, vec3(vTexCoord.xy / vTexCoord.zw, vLayer));
}

vec4 texScaled() {
    return texture(sTex0, vec3(vTexCoord.xy, vLayer));
}

vec4 texLayer0(vec2 uv) {
    return texture(sTex0, vec3(uv, 0.0));
}

vec3 toLinear(vec3 c) {
    return pow(c, vec3(2.2));
}

float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

float GetLight(int index, vec3 pos, vec3 normal) {
    vec3 lv = uLightPos[index].xyz - pos;
    float attenuation = (1024.0 / 6.0) * (1024.0 / 6.0) / dot(lv, lv);
    return attenuation * GetShade(normal, normalize(lv));
}

const vec2 POISSON_DISC[8] = vec2[8](
    vec2(0.0, 0.0) * (2.0 / 1024.0), vec2(0.527837, -0.085868) * (2.0 / 1024.0),
    vec2(-0.040088, 0.536087) * (2.0 / 1024.0), vec2(-0.670445, -0.179949) * (2.0 / 1024.0),
    vec2(-0.419418, -0.616039) * (2.0 / 1024.0), vec2(0.440453, -0.639399) * (2.0 / 1024.0),
    vec2(-0.757088, 0.349334) * (2.0 / 1024.0), vec2(0.574619, 0.685879) * (2.0 / 1024.0));

float getShadow(vec4 p, int index) {
    float depth = clamp(p.z, 0.0, 1.0);
    float sum = 0.0;
    for (int i = 0; i < 8; ++i)
        sum += texture(sShadow, vec4(p.x + POISSON_DISC[i].x, p.y + POISSON_DISC[i].y, float(index), depth));
    return sum / 8.0;
}

float GetPenumbra(vec3 lightVec) {
    return smoothstep(0.25, 1.0, max(0.0, -lightVec.y));
}

float GetItemShadowLight(int index, vec3 pos, vec3 normal) {
    vec4 p = uShadowMatrix * vec4(pos + normal * 16.0, 1.0);
    p.xyz /= p.w;
    float shadow = getShadow(p, 0);
    vec3 lv = uLightPos[index].xyz - pos * uLightPos[index].w;
    float attenuation = mix(1.0, (1024.0 / 6.0) * (1024.0 / 6.0) / dot(lv, lv), uLightPos[index].w);
    lv = normalize(lv);
    shadow = mix(1.0, shadow, GetPenumbra(lv));
    return attenuation * GetShade(normal, lv) * shadow;
}

vec3 getAmbient(vec3 n) {
    vec3 s = n * n;
    vec3 up = step(0.0, n);
    return s.x * mix(uAmbient[1].rgb, uAmbient[0].rgb, up.x) + s.y * mix(uAmbient[3].rgb, uAmbient[2].rgb, up.y) +
           s.z * mix(uAmbient[5].rgb, uAmbient[4].rgb, up.z);
}
