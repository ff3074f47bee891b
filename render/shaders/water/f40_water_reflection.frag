// The surface's normal from the slope of the animated noise, lit by the
// cube of six colours; the output alpha is 0.
void main() {
    vec2 uv = vTexCoord;
    float t = uModelMatrix[3].x * 0.1;
    float hC = texture(sNoise, vec3(uv, t)).r;
    float hX = texture(sNoise, vec3(uv + vec2(1.0 / 128.0, 0.0), t)).r - hC;
    float hY = texture(sNoise, vec3(uv + vec2(0.0, 1.0 / 128.0), t)).r - hC;
    vec3 n = -normalize(cross(vec3(0.0, hY / 16.0, 1.0 / 128.0), vec3(1.0 / 128.0, hX / 16.0, 0.0)));
    if (!gl_FrontFacing) n = -n;
    vec3 vv = normalize(-vPos);
    float NdotV = max(0.0, dot(n, -vv));
    vec3 r = normalize(reflect(-vv, n));
    vec3 ref = r.x * r.x * (r.x >= 0.0 ? vrgb0 : vrgb1) + r.y * r.y * (r.y >= 0.0 ? vrgb2 : vrgb3) +
               r.z * r.z * (r.z >= 0.0 ? vrgb4 : vrgb5);
    // NdotV can round above 1 on a surface facing the eye.
    float Fd = 0.04 + 0.96 * pow(max(1.0 - NdotV, 0.0), 3.0);
    fragColor = vec4(ref * Fd * 2.0, 0.0);
}
