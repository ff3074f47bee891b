void main() {
    vec4 c = texProjective() * vColor;
    c.rgb = mix(vec3(0.0) * c.a, c.rgb, vFog);
    c.rgb = toLinear(c.rgb);
    fragColor = c;
    if (fragColor.a <= 0.0) discard;
}
