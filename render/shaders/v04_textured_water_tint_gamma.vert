void main() {
    vTexCoord = projectiveCoords();
    vec3 light = waterLight();
    vColor = vec4(pow(aColor.rgb * light * uParams.w, vec3(2.2)), aColor.a);
    vec4 p = objectTransform(aCoord);
    vFog = LINEAR_FOG(length(p.xyz));
    vLayer = layerOf();
    gl_Position = projectPosition(p);
}
