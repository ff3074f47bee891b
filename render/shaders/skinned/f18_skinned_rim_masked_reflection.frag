float GetShade(vec3 N, vec3 L) {
    return dot(N, L) * 0.5 + 0.5;
}

void main() {
    vec4 c = texMesh();
    vec3 n = normalize(vNormal);
    vec3 l = skinLight(n, vPos, vWorldPos, false, true, true);
    c.rgb *= BRIGHTNESS_CURVE(l) * 2.0;
    c = reflectMasked(c, normalize(-vPos), n);
    fragColor = finish(c, false, true);
}
