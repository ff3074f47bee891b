void main() {
    gl_Position = projectPosition(skinLit(packedTexCoord(), 0.0));
}
