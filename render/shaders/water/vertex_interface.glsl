in vec3 aCoord;
in vec4 aTexCoord;
in vec4 aExtra;
in vec4 aNormal;
in vec4 aLight;
in vec4 aColor;
in vec4 aFlags;

out vec3 vPos;
out vec2 vTexCoord;
// The environment seen from the surface towards +x, -x, +y, -y, +z, -z.
out vec3 vrgb0;
out vec3 vrgb1;
out vec3 vrgb2;
out vec3 vrgb3;
out vec3 vrgb4;
out vec3 vrgb5;
out vec4 vFog;
