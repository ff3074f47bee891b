#version 150 
uniform sampler3D sNoise;
uniform mat4 uProjMatrix;
uniform vec4 uViewMatrix[4];
uniform mat4 uShadowMatrix;
uniform vec4 uFogColor;
uniform vec4 uContacts[16];
uniform vec4 uBrightness;
uniform vec4 uModelMatrix[4];
uniform vec4 uParams;
uniform vec4 uJoints[32 * 3];
uniform vec4 uLightPos[4];
uniform vec4 uLightCol[4];
uniform vec4 uAmbient[6];

const vec3 WATER_TINT = vec3(0.6, 0.843, 0.901);
const vec3 WATER_FOG_COLOR = vec3(0.0036, 0.0169, 0.0231);
#define LINEAR_FOG(d) (1.0 - clamp(((d) - 12288.0) / 8192.0, 0.0, 1.0))
#define GAUSSIAN_FOG(d) clamp(exp(-pow((d) / ((30.0 * 1000.0) / 2), 2.0)), 0.0, 1.0)
#define BRIGHTNESS_CURVE(l) (pow(max((l), 0.0), vec3(uBrightness.x)) + (l) * (1.0 - uBrightness.x) * 2.0)
