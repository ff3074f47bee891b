void main() {
    fragColor = texture(sTex0, vec3(vTexCoord, vLayer));
}
