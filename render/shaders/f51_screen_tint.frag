void main() {
    vec4 c = vec4(texLayer0(vTexCoord.xy).rgb, 1.0);
    float lum = dot(c.rgb, vec3(0.212671, 0.715160, 0.072169));
    vec3 tint = vColor.rgb * mix(c.rgb, vec3(lum, lum, lum), uParams.x);
    c.rgb = mix(tint, c.rgb, vColor.a);
    fragColor = c;
}
