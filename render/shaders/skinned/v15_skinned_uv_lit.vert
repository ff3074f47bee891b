void main() {
    gl_Position = projectPosition(skinLit(aTexUV, 0.0));
}
