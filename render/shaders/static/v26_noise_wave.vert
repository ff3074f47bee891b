void main() {
    vec4 p = staticBegin();
    float weight = aCoord.w / 1024.0;
    float k = texture(sNoise, worldPosition(p) / 32768.0).r;
    p.y += sin(k * 2.0 * PI + uModelMatrix[3].x) * weight;
    staticEnd(p);
}
