in vec3 aCoord;
in vec4 aNormal;
in vec4 aLight;
in vec4 aColor;
in vec2 aTexUV;

out vec3 vTexCoord;
out float vLayer;
out float vFog;
out vec3 vNormal;
out vec3 vPos;
out vec3 vWorldPos;

// Format 2 packs the texture coordinates into the joint and weight bytes.
vec2 packedTexCoord() {
    return vec2(aLight.w / 255.0, aColor.w);
}

// The joint bytes should hold 0..31; a larger one would read past uJoints and
// shift the mask by 32 or more, so it is held to the last joint.
int jointIndex(int k) {
    return clamp(int(aLight[k]), 0, 31);
}

// Up to three joints per vertex; each joint's rows take bind space straight
// to camera-relative world space. The weights are not renormalized.
vec4 skinnedPosition() {
    vec4 c = vec4(aCoord, 1.0);
    vec4 p = vec4(0.0, 0.0, 0.0, 1.0);
    for (int k = 0; k < 3; ++k) {
        int j = jointIndex(k) * 3;
        p.xyz += aColor[k] * vec3(dot(uJoints[j], c), dot(uJoints[j + 1], c), dot(uJoints[j + 2], c));
    }
    return p;
}

vec3 skinnedNormal() {
    vec3 m = normalize(aNormal.xyz - 127.0);
    vec3 n = vec3(0.0);
    for (int k = 0; k < 3; ++k) {
        int j = jointIndex(k) * 3;
        n += aColor[k] * vec3(dot(uJoints[j].xyz, m), dot(uJoints[j + 1].xyz, m), dot(uJoints[j + 2].xyz, m));
    }
    return n;
}

// The share of the vertex that hangs on the joints whose bits uParams.w sets.
float jointMaskWeight() {
    int mask = int(uParams.w);
    float weight = 0.0;
    for (int k = 0; k < 3; ++k) weight += float((mask >> jointIndex(k)) & 1) * aColor[k];
    return weight;
}

// The outputs of the lit sources; returns the camera-relative position.
vec4 skinLit(vec2 uv, float maskWeight) {
    vec4 p = skinnedPosition();
    vTexCoord = vec3(uv, maskWeight);
    vLayer = aNormal.w;
    vNormal = skinnedNormal();
    vFog = GAUSSIAN_FOG(length(p.xyz));
    vPos = p.xyz;
    return p;
}

vec4 skinUnlit(vec2 uv) {
    vTexCoord = vec3(uv, 0.0);
    vLayer = aNormal.w;
    return skinnedPosition();
}
