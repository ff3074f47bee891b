void main() {
    vTexCoord = projectiveCoords();
    vLight = aColor.rgb * aLight.rgb * 2.0;
    vLayer = layerOf();
    gl_Position = projectPosition(objectTransform(aCoord));
}
