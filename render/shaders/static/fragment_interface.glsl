in vec2 vTexCoord;
in vec3 vColor;
in vec3 vLight;
in float vLayer;
in float vFog;
in vec3 vNormal;
in vec3 vPos;
in vec3 vWorldPos;

vec4 lit(vec4 c, vec3 light) {
    c.rgb *= BRIGHTNESS_CURVE(light) * 2.0;
    return c;
}

float noise(vec3 tc) {
    return texture(sNoise, tc).r;
}

// The view direction in the surface's screen-space tangent frame, as an
// offset of the texture coordinates per unit of depth.
vec2 tangentOffset(vec3 pos, vec2 uv, vec3 viewVec, vec3 n) {
    vec3 dpx = dFdx(pos), dpy = dFdy(pos);
    vec2 dtx = dFdx(uv), dty = dFdy(uv);
    vec3 T = normalize(dty.y * dpx - dtx.y * dpy);
    vec3 B = normalize(dtx.x * dpy - dty.x * dpx);
    vec3 e = vec3(dot(viewVec, T), dot(viewVec, B), dot(viewVec, -n));
    return e.xy / e.z;
}
