void main() {
    vColor = aColor;
    vec4 p = objectTransform(aCoord);
    vFog = LINEAR_FOG(length(p.xyz));
    gl_Position = projectPosition(p);
}
