void main() {
    vTexCoord = projectiveCoords();
    vColor = vec4(pow(aColor.rgb, vec3(2.2)), aColor.a);
    vLight = vec3(0.0);
    vNormal = normalize(aNormal.xyz);
    vec4 p = objectTransform(aCoord);
    vFog = 0.0;
    vPos = p.xyz;
    vLayer = layerOf();
    gl_Position = projectPosition(p);
}
