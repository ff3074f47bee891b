void main() {
    vTexCoord = scaledCoords();
    vColor = aColor;
    vFog = 0.0;
    vLayer = layerOf();
    gl_Position = projectPosition(objectTransform(aCoord));
}
