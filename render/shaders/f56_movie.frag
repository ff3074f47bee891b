// Y'CbCr planes to RGB. Studio-range black comes out slightly negative, and
// pow of a negative base is undefined, so the base is clamped first.
void main() {
    float y = texture(sTex0, vec3(vTexCoord.xy, 0.0)).r;
    vec2 cbcr = texture(sTex1, vec3(vTexCoord.xy, 0.0)).rg - 0.5;
    float cb = cbcr.x;
    float cr = cbcr.y;
    vec3 rgb;
    if (uParams.z > 0.0) {
        rgb = vec3(y + 1.402 * cr, y - 0.3437 * cb - 0.7143 * cr, y + 1.772 * cb);
    } else {
        y -= 1.0 / 15.0;
        y *= 1.1643;
        rgb = vec3(y + 1.5958 * cr, y - 0.39173 * cb - 0.8129 * cr, y + 2.017 * cb);
    }
    fragColor = vec4(pow(max(rgb, 0.0), vec3(2.2)), 1.0);
}
