float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

// Two layers blended by a mask laid over the world's x-z plane.
void main() {
    vec3 n = normalize(vNormal);
    vec4 a = texture(sTex0_wrap, vec3(vTexCoord, vLayer));
    vec4 b = texture(sTex0_wrap, vec3(vTexCoord, uParams.x));
    float m = texture(sTex0_wrap, vec3(vWorldPos.xz * uParams.z, uParams.y)).a;
    vec4 c = mix(a, b, m);
    c.rgb *= getContactAO(vPos, n);
    c = lit(c, roomLight(vLight, vColor, vPos, n));
    fragColor = finish(c, true, true);
}
