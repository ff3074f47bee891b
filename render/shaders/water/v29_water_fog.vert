// Below the water level the fog is the water's, with its own distance law.
void main() {
    vec4 p = objectTransform(aCoord);
    float d = length(p.xyz);
    if (uModelMatrix[3].y < uViewMatrix[1].w)
        vFog = vec4(WATER_FOG_COLOR, 1.0 - clamp(exp(-pow(d / 12288.0, 2.0)), 0.0, 1.0));
    else
        vFog = vec4(uFogColor.rgb, 1.0 - GAUSSIAN_FOG(d));
    vPos = p.xyz;
    gl_Position = projectPosition(p);
}
