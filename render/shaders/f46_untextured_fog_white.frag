void main() {
    vec4 c = vColor;
    c.rgb = mix(vec3(1.0) * c.a, c.rgb, vFog);
    c.rgb = toLinear(c.rgb);
    fragColor = c;
}
