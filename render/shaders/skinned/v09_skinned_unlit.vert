void main() {
    gl_Position = projectPosition(skinUnlit(packedTexCoord()));
}
