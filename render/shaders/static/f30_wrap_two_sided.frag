float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

void main() {
    vec4 c = texture(sTex0_wrap, vec3(vTexCoord, vLayer));
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    c = lit(c, roomLight(vLight, vColor, vPos, n));
    fragColor = finish(c, false, true);
}
