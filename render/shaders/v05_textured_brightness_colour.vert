void main() {
    vTexCoord = projectiveCoords();
    vec3 light = pow(max(aLight.rgb, 0.0), vec3(uBrightness.x));
    vColor = vec4(aColor.rgb * light * uParams.w, aColor.a);
    vec4 p = objectTransform(aCoord);
    vFog = LINEAR_FOG(length(p.xyz));
    vLayer = layerOf();
    gl_Position = projectPosition(p);
}
