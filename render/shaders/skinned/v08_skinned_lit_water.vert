void main() {
    vec4 p = skinLit(packedTexCoord(), 0.0);
    vWorldPos = worldPosition(p);
    gl_Position = projectPosition(p);
}
