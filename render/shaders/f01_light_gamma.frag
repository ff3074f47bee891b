void main() {
    vec4 c = texProjective();
    c.rgb *= vLight;
    c.rgb = toLinear(c.rgb);
    fragColor = c;
}
