void main() {
    vec4 uv = scaledCoords();
    vTexCoord = uv;
    vColor = vec4(aColor.rgb * pow(2.0 * aLight.x, 1.0 / 2.2), pow(aColor.a, 1.0 / 2.2));
    vLayer = layerOf();
    gl_Position = uProjMatrix * vec4(aCoord.xy + uv.zw, 0.0, 1.0);
}
