void main() {
    vTexCoord = vec4(aTexCoord.xy / aNormal.xy, aTexCoord.zw);
    gl_Position = uProjMatrix * vec4(aCoord.xy + (aTexCoord.zw * 2.0 - 1.0) * uParams.xy, 0.0, 1.0);
}
