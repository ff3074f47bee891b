void main() {
    gl_Position = projectPosition(skinLit(aTexUV, jointMaskWeight()));
}
