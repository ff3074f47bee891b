const float WEIGHTS[7] = float[7](0.062418, 0.104560, 0.144962, 0.162716, 0.144962, 0.104560, 0.062418);

void main() {
    vec2 step = vec2(1.0 / 1280.0, 1.0 / 720.0);
    vec4 c = vec4(0.0, 0.0, 0.0, 1.0);
    for (int k = -3; k <= 3; ++k)
        c.rgb += WEIGHTS[k + 3] * texLayer0(vTexCoord.xy + vec2(0.0, float(k)) * step).rgb;
    fragColor = c;
}
