void main() {
    vTexCoord = projectiveCoords();
    vLight = pow(max(aLight.rgb * 2.0, 0.0), vec3(uBrightness.x));
    vec4 p = objectTransform(aCoord);
    vFog = LINEAR_FOG(length(p.xyz));
    vLayer = layerOf();
    gl_Position = projectPosition(p);
}
