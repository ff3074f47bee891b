float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

void main() {
    vec4 c = texMesh();
    vec3 n = normalize(vNormal);
    // Up to ten region codes 8, 24, ..., 152 in the decal alpha, each shown by its bit of uParams.w.
    vec4 s = texture(sTex0, vec3(vTexCoord.xy, uParams.x));
    float code = s.a * 255.0;
    int mask = int(uParams.w);
    for (int j = 0; j < 10; ++j) {
        if ((mask & (1 << j)) != 0 && abs(float(8 + 16 * j) - code) < 4.0) {
            c.rgb = s.rgb;
            break;
        }
    }
    vec3 l = skinLight(n, vPos, vWorldPos, false, false, false);
    c.rgb *= BRIGHTNESS_CURVE(l) * 2.0;
    fragColor = finish(c, false, true);
}
