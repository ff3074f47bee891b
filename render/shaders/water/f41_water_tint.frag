void main() {
    fragColor = vec4(mix(vec3(1.0), WATER_TINT, clamp(sqrt(length(vPos) / 2048.0), 0.0, 2.0)), 1.0);
}
