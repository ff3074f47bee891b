void main() {
    vec4 c = vFog;
    c.rgb *= c.a;
    fragColor = c;
}
