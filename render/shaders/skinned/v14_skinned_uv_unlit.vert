void main() {
    gl_Position = projectPosition(skinUnlit(aTexUV));
}
