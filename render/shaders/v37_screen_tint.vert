void main() {
    vTexCoord = vec4(aTexCoord.x, 1.0 - aTexCoord.y, aTexCoord.z, aTexCoord.w);
    vColor = aColor;
    gl_Position = vec4(aTexCoord.x * 2.0 - 1.0, -(aTexCoord.y * 2.0 - 1.0), 0.0, 1.0);
}
