// The end of every mesh fragment source (skinned and static families), after
// the family's interface has declared vPos, vWorldPos and vFog.
// Under-water shading where the source has it, otherwise the fog mix.
vec4 finish(vec4 c, bool water, bool premultiplied) {
    float fogScale = premultiplied ? c.a : 1.0;
    if (water && underWater(vWorldPos)) return shadeUW(c, vPos, vWorldPos, fogScale);
    return fogMix(c, vFog, fogScale);
}
