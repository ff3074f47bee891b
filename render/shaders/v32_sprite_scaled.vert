void main() {
    vec4 uv = scaledCoords();
    vTexCoord = uv;
    vColor = vec4(pow(aColor.rgb * waterLight() * 3.0, vec3(2.2)), aColor.a);
    vLayer = layerOf();
    float dist;
    vec4 p = spriteView(dist);
    vFog = GAUSSIAN_FOG(dist);
    p.xy += rotate(uv.zw, aNormal.w) * aExtra.w;
    gl_Position = uProjMatrix * p;
}
