// Six reflection colours per vertex: rgb in five attributes, the sixth
// colour in the alpha of the first three.
void main() {
    vTexCoord = aTexCoord.xy * 0.125;
    vec4 E = pow(aExtra, vec4(2.2));
    vec4 N = pow(aNormal, vec4(2.2));
    vec4 L = pow(aLight, vec4(2.2));
    vrgb0 = E.rgb;
    vrgb1 = N.rgb;
    vrgb2 = L.rgb;
    vrgb3 = pow(aColor.rgb, vec3(2.2));
    vrgb4 = pow(aFlags.rgb, vec3(2.2));
    vrgb5 = vec3(E.a, N.a, L.a);
    vec4 p = objectTransform(aCoord);
    vPos = p.xyz;
    gl_Position = projectPosition(p);
}
