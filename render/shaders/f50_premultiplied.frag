void main() {
    vec4 c = texLayer0(vTexCoord.xy) * vColor;
    c.rgb *= c.a;
    fragColor = c;
}
