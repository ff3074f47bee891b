void main() {
    vec4 p = staticBegin();
    vTexCoord += uParams.xy * uModelMatrix[3].x;
    float weight = aCoord.w / 32767.0;
    float k = texture(sNoise, worldPosition(p) * uParams.z).r;
    float t = uModelMatrix[3].x * 1.25;
    p.xyz += vNormal * sin(k * 2.0 * PI + t) * weight * uParams.w;
    staticEnd(p);
}
