void main() {
    fragColor = texMesh();
}
