void main() {
    float v = texScaled().r * vColor.r * 8.0;
    v = max(0.0, 1.0 - v);
    fragColor = vec4(v, v, v, 1.0);
}
