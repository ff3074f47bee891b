void main() {
    vec4 c = texMesh();
    c.rgb *= 2.0;
    fragColor = finish(c, false, true);
}
