void main() {
    vec4 uv = scaledCoords();
    vTexCoord = uv;
    vColor = vec4(aColor.rgb * waterLight() * 2.0, aColor.a);
    vLayer = layerOf();
    float dist;
    vec4 p = spriteView(dist);
    vFog = GAUSSIAN_FOG(dist);
    p.xy += rotate(uv.zw, aNormal.w);
    gl_Position = uProjMatrix * p;
}
