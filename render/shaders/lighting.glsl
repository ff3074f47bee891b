// For the lit sources only (each defines the GetShade form it uses).
float GetShade(vec3 N, vec3 L);

float GetLight(int index, vec3 pos, vec3 normal) {
    vec3 lv = uLightPos[index].xyz - pos;
    float attenuation = (1024.0 / 6.0) * (1024.0 / 6.0) / dot(lv, lv);
    return attenuation * GetShade(normal, normalize(lv));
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

// Skinned meshes: ambient, the water's tint on it, the rim, light 0 and
// lights 1-3; the flags are constants per source.
vec3 skinLight(vec3 n, vec3 pos, vec3 worldPos, bool waterAmbient, bool rim, bool shadowed) {
    vec3 l = getAmbient(n);
    if (waterAmbient && underWater(worldPos)) l *= WATER_TINT * 2.0;
    if (rim) {
        float r = max(0.0, 1.0 - dot(normalize(-pos), n));
        l *= 1.0 + r * r * 0.5;
    }
    l += uLightCol[0].rgb * (shadowed ? GetItemShadowLight(0, pos, n) : GetLight(0, pos, n));
    for (int i = 1; i < 4; ++i) l += uLightCol[i].rgb * GetLight(i, pos, n);
    return l;
}

// Static meshes: light 0 reaches its vertex light through the room's
// shadow; the unshadowed vertex light is added as it is.
vec3 roomLight(vec3 light0, vec3 unshadowed, vec3 pos, vec3 n) {
    vec3 light = light0 * GetRoomShadowLight(0, pos) + unshadowed;
    for (int i = 1; i < 4; ++i) light += uLightCol[i].rgb * GetLight(i, pos, n);
    return light;
}

