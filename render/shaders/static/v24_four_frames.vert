// Four layers in turn, each for uParams.w seconds.
void main() {
    vec4 p = staticBegin();
    vWorldPos = worldPosition(p);
    // A frame length of 0 stays on the first frame; the index stays within the four.
    float x = uParams.w != 0.0 ? uModelMatrix[3].x / uParams.w : 0.0;
    int frame = clamp(int(x - 4.0 * floor(x / 4.0 + 0.001)), 0, 3);
    vLayer = vec4(aNormal.w, uParams.xyz)[frame];
    staticEnd(p);
}
