// Noise-animated glow behind the texture's alpha.
void main() {
    vec3 n = normalize(vNormal);
    vec3 tc = vWorldPos / 2048.0;
    vec3 u = n * (uModelMatrix[3].x * 0.025);
    float q = (noise(tc + u) + noise((tc + u) * 2.0) + noise(tc * 0.25 + u)) / 2.5;
    // Where all three lookups are 0 the glow would divide by zero (and infinity
    // times the texture's zero coverage is NaN); any 8-bit noise value above 0
    // gives a q above this floor.
    q = max(q * q, 1e-6);
    vec4 c = texture(sTex0_wrap, vec3(vTexCoord, vLayer));
    vec3 glow = pow(vec3(0.4, 0.14, 0.02) / q, vec3(4.0));
    c.rgb *= (vLight + vColor) * 2.0;
    c.rgb += glow * (1.0 - c.a);
    c.a = 1.0;
    fragColor = finish(c, false, false);
}
