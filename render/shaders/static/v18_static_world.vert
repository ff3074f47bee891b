void main() {
    vec4 p = staticBegin();
    vWorldPos = worldPosition(p);
    staticEnd(p);
}
