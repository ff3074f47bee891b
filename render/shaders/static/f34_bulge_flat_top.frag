float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

// An animated bulging layer over a background layer seen with parallax.
void main() {
    vec3 n = normalize(vNormal);
    vec2 uv = vTexCoord;
    vec2 off = tangentOffset(vPos, uv, normalize(-vPos), n) * 0.04;
    float phase = (uModelMatrix[3].x + uParams.w) * uParams.z;
    float a1 = sin(2.0 * phase) * 0.5 + 0.5;
    float a2 = sin(phase);
    float s = (a1 + a2) * sin(a1) * uParams.y;
    vec2 q = uv * 2.0 - 1.0;
    float wgt = max(0.0, 1.0 - dot(q, q) * dot(q, q));
    vec2 top = uv;
    q = (q * (1.0 - wgt * s)) * 0.5 + 0.5;
    vec4 c = texture(sTex0_wrap, vec3(top, vLayer));
    c.rgb += texture(sTex0_wrap, vec3(q - off, uParams.x)).rgb * (1.0 - c.a);
    c = lit(c, roomLight(vLight, vColor, vPos, n));
    fragColor = finish(c, true, false);
}
