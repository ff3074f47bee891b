// A light that pulses along the mesh and faces the camera.
void main() {
    vTexCoord = meshTexCoord();
    vLayer = aNormal.w;
    vec4 p = objectTransform(aCoord.xyz);
    float phase = (uParams.x * (aCoord.x + aCoord.y + aCoord.z) + uModelMatrix[3].x) * uParams.y * PI;
    vec3 light = pow(aLight.rgb, vec3(2.2)) * uParams.w * (1.0 + sin(phase) * uParams.z);
    light *= max(0.0, dot(meshNormal(), normalize(-p.xyz)));
    vLight = max(vec3(0.0), light);
    vFog = GAUSSIAN_FOG(length(p.xyz));
    gl_Position = projectPosition(p);
}
