// uParams.y frames of uParams.z seconds each, from the start frame uParams.x.
void main() {
    vec4 p = staticBegin();
    vWorldPos = worldPosition(p);
    float x = uModelMatrix[3].x / uParams.z + uParams.x;
    float y = uParams.y;
    int frame = int(x - y * floor(x / y + 0.001));
    vLayer = aNormal.w + float(frame);
    staticEnd(p);
}
