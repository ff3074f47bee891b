float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

void main() {
    vec4 c = texture(sTex0, vec3(vTexCoord, vLayer));
    vec3 n = normalize(vNormal);
    c = lit(c, roomLight(vLight, vColor, vPos, n));
    c = reflectOpaque(c, normalize(-vPos), n);
    fragColor = finish(c, true, false);
}
