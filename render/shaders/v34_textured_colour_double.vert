void main() {
    vTexCoord = scaledCoords();
    vColor = vec4(aColor.rgb * 2.0, aColor.a);
    vec4 p = objectTransform(aCoord);
    vFog = LINEAR_FOG(length(p.xyz));
    vLayer = layerOf();
    gl_Position = projectPosition(p);
}
