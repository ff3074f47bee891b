float GetShade(vec3 N, vec3 L) {
    return dot(N, L) * 0.5 + 0.5;
}

void main() {
    vec4 c = texMesh();
    vec3 n = normalize(vNormal);
    // The second layer shows on the masked joints, by its own alpha.
    vec4 s = texture(sTex0, vec3(vTexCoord.xy, uParams.x));
    c.rgb = mix(c.rgb, s.rgb, vTexCoord.z * s.a);
    vec3 l = skinLight(n, vPos, vWorldPos, false, true, true);
    c.rgb *= BRIGHTNESS_CURVE(l) * 2.0;
    fragColor = finish(c, false, true);
}
