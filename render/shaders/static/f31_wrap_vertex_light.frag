void main() {
    vec4 c = texture(sTex0_wrap, vec3(vTexCoord, vLayer));
    c = lit(c, vLight + vColor);
    fragColor = finish(c, false, true);
}
