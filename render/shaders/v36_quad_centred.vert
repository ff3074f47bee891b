void main() {
    vTexCoord = aTexCoord;
    vColor = aColor;
    gl_Position = uProjMatrix * vec4(aCoord.xy + (aTexCoord.xy * 2.0 - 1.0) * uParams.xy, aCoord.z, 1.0);
}
