// The 74 shader programs; a program's number is also the draw type.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int SHADER_PROGRAM_COUNT = 74;  // also "no program" in the render state
constexpr int UNIFORM_COUNT = 12;

enum UniformIndex {
    U_PROJ_MATRIX, U_VIEW_MATRIX, U_SHADOW_MATRIX, U_MODEL_MATRIX, U_PARAMS, U_FOG_COLOR,
    U_CONTACTS, U_JOINTS, U_LIGHT_POS, U_LIGHT_COL, U_AMBIENT, U_BRIGHTNESS,
};

extern const char* const uniformNames[UNIFORM_COUNT];

struct ShaderProgram {
    uint32_t programId;
    int32_t uniformLocations[UNIFORM_COUNT];
    int32_t cullBackFaces;
    int32_t vertexFormat;
    // Compiled and linked; draws with a program that is not are skipped.
    bool usable;
};

extern ShaderProgram shaderPrograms[SHADER_PROGRAM_COUNT];

// Which sources a program is built from (labels such as "V01", "F56").
struct ProgramSources {
    const char* vertex;
    const char* fragment;
    int32_t cullBackFaces;
    int32_t vertexFormat;
};
extern const ProgramSources programSources[SHADER_PROGRAM_COUNT];

// Embedded source text by label, or null when that source is not in the program.
const char* shaderSource(const char* label);

// Builds all 74 programs. Every compile and link is issued before any status
// is read, so a driver that compiles on worker threads can overlap them.
// Logs longer than 8 characters go to standard output as "! shader: %s\n".
void buildShaderPrograms();
void deleteShaderPrograms();

}  // namespace vesk
