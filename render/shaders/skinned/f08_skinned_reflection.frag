float GetShade(vec3 N, vec3 L) {
    return max(0.0, dot(N, L));
}

void main() {
    vec4 c = texMesh();
    vec3 n = normalize(vNormal);
    vec3 l = skinLight(n, vPos, vWorldPos, true, false, true);
    c.rgb *= BRIGHTNESS_CURVE(l) * 2.0;
    c = reflectOpaque(c, normalize(-vPos), n);
    fragColor = finish(c, true, false);
}
