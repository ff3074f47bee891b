// Untransformed positions drawn on the far plane.
void main() {
    vTexCoord = meshTexCoord();
    vLayer = aNormal.w;
    gl_Position = projectPosition(vec4(aCoord.xyz, 1.0)).xyww;
}
