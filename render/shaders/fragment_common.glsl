uniform sampler2DArray sTex0;
uniform sampler2DArray sTex1;
uniform sampler2DArrayShadow sShadow;
uniform sampler2DArray sTex0_wrap;
uniform sampler2DArray sTex0_mirror;

out vec4 fragColor;

vec3 toLinear(vec3 c) {
    return pow(c, vec3(2.2));
}

const vec2 POISSON_DISC[8] = vec2[8](
    vec2(0.0, 0.0) * (2.0 / 1024.0), vec2(0.527837, -0.085868) * (2.0 / 1024.0),
    vec2(-0.040088, 0.536087) * (2.0 / 1024.0), vec2(-0.670445, -0.179949) * (2.0 / 1024.0),
    vec2(-0.419418, -0.616039) * (2.0 / 1024.0), vec2(0.440453, -0.639399) * (2.0 / 1024.0),
    vec2(-0.757088, 0.349334) * (2.0 / 1024.0), vec2(0.574619, 0.685879) * (2.0 / 1024.0));

float getShadow(vec4 p, int index) {
    float depth = clamp(p.z, 0.0, 1.0);
    float sum = 0.0;
    for (int i = 0; i < 8; ++i)
        sum += texture(sShadow, vec4(p.x + POISSON_DISC[i].x, p.y + POISSON_DISC[i].y, float(index), depth));
    return sum / 8.0;
}

float GetPenumbra(vec3 lightVec) {
    return smoothstep(0.25, 1.0, max(0.0, -lightVec.y));
}

vec3 getAmbient(vec3 n) {
    vec3 s = n * n;
    vec3 up = step(0.0, n);
    return s.x * mix(uAmbient[1].rgb, uAmbient[0].rgb, up.x) + s.y * mix(uAmbient[3].rgb, uAmbient[2].rgb, up.y) +
           s.z * mix(uAmbient[5].rgb, uAmbient[4].rgb, up.z);
}

float GetRoomShadowLight(int index, vec3 pos) {
    vec4 p = uShadowMatrix * vec4(pos, 1.0);
    p.xyz /= p.w;
    float shadow = getShadow(p, 0);
    vec3 lv = normalize(uLightPos[index].xyz - pos * uLightPos[index].w);
    return mix(1.0, shadow, GetPenumbra(lv));
}

// Octahedral mapping of a direction to 0..1 coordinates.
vec2 oct3to2(vec3 p) {
    p /= abs(p.x) + abs(p.y) + abs(p.z);
    if (p.y < 0.0) p.xz = (1.0 - abs(p.zx)) * sign(p.xz);
    return p.xz * 0.5 + 0.5;
}

vec3 fresnel(vec3 diffuse, vec3 viewVec, vec3 normal, float metalness) {
    const float F0 = 0.04;
    // A surface facing the eye can round N.V above 1; pow of a negative base is undefined.
    float Fd = F0 + (1.0 - F0) * pow(max(1.0 - dot(normal, viewVec), 0.0), 5.0);
    vec3 Fm = mix(vec3(F0), diffuse, metalness);
    return mix(vec3(Fd), Fm, metalness);
}

// A point lies under water when a water level is set and the point is below
// it (a larger y lies deeper).
bool underWater(vec3 worldPos) {
    return uModelMatrix[3].y != 0.0 && uModelMatrix[3].y < worldPos.y;
}

// Under-water shading; fogScale is d.a for the premultiplied form, 1 for the plain one.
vec4 shadeUW(vec4 d, vec3 p, vec3 wp, float fogScale) {
    float h = wp.y - uModelMatrix[3].y;
    float k = texture(sNoise, wp.xzy / (16.0 * 1024.0) - vec3(0.0, 0.0, uModelMatrix[3].x * 0.1)).r;
    d.rgb *= 0.25 + k * 2.0;
    float dist = length(p);
    if (uViewMatrix[1].w < uModelMatrix[3].y) dist *= h / p.y;
    dist += min(h, 2048.0);
    d.rgb *= mix(vec3(1.0), WATER_TINT, clamp(sqrt(dist / 2048.0), 0.0, 2.0));
    d.rgb = mix(WATER_FOG_COLOR * fogScale, d.rgb, clamp(exp(-pow(dist / 12288.0, 2.0)), 0.0, 1.0));
    return d;
}

// Fog mix towards uFogColor; fogScale is c.a for premultiplied fog, 1 for plain.
vec4 fogMix(vec4 c, float fog, float fogScale) {
    c.rgb = mix(uFogColor.rgb * fogScale, c.rgb, fog);
    return c;
}

float getContactAO(vec3 p, vec3 n) {
    float res = 1.0;
    for (int i = 0; i < 16; ++i) {
        vec3 v = uContacts[i].xyz - p;
        float o = uContacts[i].w * clamp(dot(n, v) * 0.005, 0.0, 1.0) / dot(v, v);
        res *= clamp(1.0 - o, 0.0, 1.0);
    }
    return res * 0.5 + 0.5;
}

// The environment seen in the reflected direction, from the layer uParams.x.
vec4 environment(vec3 viewVec, vec3 n) {
    return texture(sTex0_mirror, vec3(oct3to2(normalize(reflect(viewVec, n))), uParams.x));
}

// Reflection on an opaque surface: the texture alpha is the amount, uParams.z the metalness.
vec4 reflectOpaque(vec4 c, vec3 viewVec, vec3 n) {
    vec4 o = environment(viewVec, n);
    c.rgb += o.rgb * fresnel(c.rgb, viewVec, n, uParams.z) * c.a;
    c.a = 1.0;
    return c;
}

// See-through surface: the alpha is inverted and the reflection scaled by uParams.y.
vec4 reflectSeeThrough(vec4 c, vec3 viewVec, vec3 n) {
    vec4 o = environment(viewVec, n);
    c.rgb *= 1.0 - c.a;
    c.rgb += o.rgb * fresnel(c.rgb, viewVec, n, 0.0) * (c.a * uParams.y);
    c.a = 1.0 - c.a;
    return c;
}
