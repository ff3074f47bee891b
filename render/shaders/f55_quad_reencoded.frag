void main() {
    vec4 c = texScaled();
    c.rgb = pow(c.rgb, vec3(1.0 / 2.2));
    c *= vColor;
    c.rgb = toLinear(c.rgb);
    fragColor = c;
}
