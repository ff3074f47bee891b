void main() {
    vec4 c = texture(sTex0, vec3(vTexCoord, vLayer));
    c.rgb *= vLight;
    fragColor = finish(c, false, true);
}
