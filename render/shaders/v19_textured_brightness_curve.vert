void main() {
    vTexCoord = projectiveCoords();
    vLight = BRIGHTNESS_CURVE(aLight.rgb * 2.0);
    vec4 p = objectTransform(aCoord);
    vFog = GAUSSIAN_FOG(length(p.xyz));
    vLayer = layerOf();
    gl_Position = projectPosition(p);
}
