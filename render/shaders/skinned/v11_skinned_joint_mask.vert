void main() {
    gl_Position = projectPosition(skinLit(packedTexCoord(), jointMaskWeight()));
}
