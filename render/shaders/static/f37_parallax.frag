float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

// A background layer seen with parallax behind the texture's alpha.
void main() {
    vec3 n = normalize(vNormal);
    vec2 uv = vTexCoord;
    vec2 off = tangentOffset(vPos, uv, normalize(-vPos), n) * uParams.y;
    vec4 c = texture(sTex0, vec3(uv, vLayer));
    c.rgb += texture(sTex0_wrap, vec3(uv - off, uParams.x)).rgb * (1.0 - c.a);
    c = lit(c, roomLight(vLight, vColor, vPos, n));
    fragColor = finish(c, true, false);
}
