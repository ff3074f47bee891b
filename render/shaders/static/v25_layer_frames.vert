// uParams.y frames of uParams.z seconds each, from the start frame uParams.x.
void main() {
    vec4 p = staticBegin();
    vWorldPos = worldPosition(p);
    // A frame length of 0 holds the start frame, a count of 0 or less shows
    // the first layer; the index stays below the count.
    float x = (uParams.z != 0.0 ? uModelMatrix[3].x / uParams.z : 0.0) + uParams.x;
    float y = uParams.y;
    int frame = y > 0.0 ? clamp(int(x - y * floor(x / y + 0.001)), 0, int(ceil(y)) - 1) : 0;
    vLayer = aNormal.w + float(frame);
    staticEnd(p);
}
