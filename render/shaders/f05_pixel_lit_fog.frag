float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

void main() {
    vec4 c = texProjective() * vColor;
    vec3 n = normalize(vNormal);
    vec3 l = getAmbient(n) + uLightCol[0].rgb * GetItemShadowLight(0, vPos, n);
    for (int i = 1; i < 4; ++i) l += uLightCol[i].rgb * GetLight(i, vPos, n);
    c.rgb *= BRIGHTNESS_CURVE(l) * uParams.w;
    c.rgb = mix(uFogColor.rgb * c.a, c.rgb, vFog);
    fragColor = c;
    if (fragColor.a <= 0.0) discard;
}
