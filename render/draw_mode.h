// Draw-mode selection: the draw type is the program number; from it come the
// projection, depth state, polygon offset, texture slots and some uParams.
#pragma once

#include <cstdint>

namespace vesk {

// Size of the movie picture, written by the movie player's draw.
extern int32_t movieDrawWidth;
extern int32_t movieDrawHeight;

// What selection reads from the host record.
struct DrawModeInputs {
    float shaderParamDefault;
    int32_t useHdPages;
    int32_t currentGame;
};

void selectDrawMode(int32_t type, const float* params, int32_t blend, const DrawModeInputs& in);

}  // namespace vesk
