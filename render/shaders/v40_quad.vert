void main() {
    vec4 uv = scaledCoords();
    vTexCoord = uv;
    vColor = vec4(aColor.rgb * 2.0, aColor.a);
    vLayer = layerOf();
    gl_Position = uProjMatrix * vec4(aCoord.xy + uv.zw, 0.0, 1.0);
}
