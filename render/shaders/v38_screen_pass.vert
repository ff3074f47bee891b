void main() {
    vTexCoord = aTexCoord;
    gl_Position = vec4(aTexCoord.x * 2.0 - 1.0, -(aTexCoord.y * 2.0 - 1.0), 0.0, 1.0);
}
