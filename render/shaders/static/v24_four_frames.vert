// Four layers in turn, each for uParams.w seconds.
void main() {
    vec4 p = staticBegin();
    vWorldPos = worldPosition(p);
    float x = uModelMatrix[3].x / uParams.w;
    int frame = int(x - 4.0 * floor(x / 4.0 + 0.001));
    vLayer = vec4(aNormal.w, uParams.xyz)[frame];
    staticEnd(p);
}
