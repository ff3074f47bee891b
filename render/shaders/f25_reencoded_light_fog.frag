void main() {
    vec4 c = texProjective();
    c.rgb = pow(c.rgb, vec3(1.0 / 2.2));
    c.rgb *= vLight;
    c.rgb = mix(uFogColor.rgb * c.a, c.rgb, vFog);
    c.rgb = toLinear(c.rgb);
    fragColor = c;
    if (fragColor.a <= 0.0) discard;
}
