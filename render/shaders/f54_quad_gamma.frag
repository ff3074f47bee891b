void main() {
    vec4 c = texScaled() * vColor;
    c.rgb = toLinear(c.rgb);
    fragColor = c;
}
