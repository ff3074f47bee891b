void main() {
    vec4 c = texture(sTex0, vec3(vTexCoord, vLayer));
    if (c.a <= 0.0) discard;
    c = lit(c, vLight + vColor);
    fragColor = finish(c, false, true);
}
