void main() {
    vec4 c = texScaled() * vColor;
    c.rgb = mix(uFogColor.rgb * c.a, c.rgb, vFog);
    fragColor = c;
}
