void main() {
    vec4 p = staticBegin();
    vec3 wp = worldPosition(p);
    p.xyz += swayOffset(wp) * vNormal;
    vWorldPos = wp;
    staticEnd(p);
}
