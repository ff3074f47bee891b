// The noise volume's slope shifts the repeated texture.
void main() {
    vec3 n = normalize(vNormal);
    vec3 tc = vWorldPos / 1024.0 * uParams.x + n * uModelMatrix[3].x * uParams.z;
    float h0 = noise(tc);
    float h1 = noise(tc + vec3(1.0 / 128.0, 0.0, 0.0));
    float h2 = noise(tc + vec3(0.0, 1.0 / 128.0, 0.0));
    vec2 v = normalize(cross(vec3(1.0, h1 - h0, 0.0), vec3(0.0, h2 - h0, 1.0))).xz * uParams.y;
    vec4 c = texture(sTex0_wrap, vec3(vTexCoord + v, vLayer));
    c.rgb *= (vLight + vColor) * 2.0;
    fragColor = finish(c, false, true);
}
