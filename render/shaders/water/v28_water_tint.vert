void main() {
    vec4 p = objectTransform(aCoord);
    vPos = p.xyz;
    gl_Position = projectPosition(p);
}
