/*
 * Turns a draw type and blend mode into the render-state fields the next draws use. selectDrawMode
 * first resets the shared renderState: uParams (the caller's or defaults), program, blend, fog
 * colour, polygon offset and texture slots. For a type below SHADER_PROGRAM_COUNT, it then takes
 * that type's TypeRow from typeRow and applies the row's projection, depth test and write, offset,
 * slots and uParam rule. The movie size globals feed the movie row's parameters. Last, the
 * HD-pages input records unit 0's slot and remaps slot 3 to 4.
 */
#include "render/draw_mode.h"

#include <cstring>

#include "render/render_state.h"
#include "render/shader_program.h"
#include "render/texture_slot_table.h"

namespace vesk {

// Zero until written. A zero width makes the movie row's y parameter 0 instead of dividing by it.
int32_t movieDrawWidth;
int32_t movieDrawHeight;

namespace {

// UNCHANGED matches neither branch in selectDrawMode, so the previous draw's projection stays.
enum Projection : uint8_t { PERSPECTIVE, ORTHO, UNCHANGED };
// The blend variants make depth writes depend on the blend mode. AT_MOST_1 writes for blend 1 and
// below. NOT_2 writes for every blend but 2.
enum DepthWrite : uint8_t { WRITE_OFF, WRITE_ON, WRITE_BLEND_AT_MOST_1, WRITE_BLEND_NOT_2 };
// Each rule runs after the default or copied uParams are in place and overwrites only the
// components it names.
enum ParamRule : uint8_t {
    PARAMS_NONE,
    PARAMS_X_64TH,       // x := 1/64
    PARAMS_W_ONE_HALF,   // w := default x 1.5
    PARAMS_PICTURE,      // x := picture half-width, y := 120, w := 0
    PARAMS_TINT,         // x := 1 unless the first game, w := 0
    PARAMS_W_ZERO,
    PARAMS_MOVIE,
};

// One draw type's fixed setup. units are the four values copied into renderState.textureSlots.
struct TypeRow {
    Projection projection;
    bool depthTest;
    DepthWrite depthWrite;
    uint8_t polygonOffset;
    uint8_t units[4];
    ParamRule params;
};

// Builds a TypeRow so each row of the table below fits on one line.
constexpr TypeRow row(Projection p, bool test, DepthWrite write, uint8_t offset, uint8_t u0, uint8_t u1, uint8_t u2,
                      uint8_t u3, ParamRule params) {
    return {p, test, write, offset, {u0, u1, u2, u3}, params};
}

// Checks run top to bottom, so a single type listed before a range wins. For example, 10 and 26
// lie in 7..32 but take the row above it, with slots 2 and 3 left at 0. Any type reaching the end
// gets the movie row.
TypeRow typeRow(int32_t type) {
    auto in = [type](int lo, int hi) { return type >= lo && type <= hi; };
    if (type == 0) return row(PERSPECTIVE, false, WRITE_OFF, 0, 1, 0, 0, 0, PARAMS_NONE);
    if (type == 1) return row(PERSPECTIVE, true, WRITE_OFF, 0, 3, 0, 0, 0, PARAMS_X_64TH);
    if (type == 2) return row(PERSPECTIVE, true, WRITE_BLEND_AT_MOST_1, 0, 1, 0, 0, 0, PARAMS_W_ONE_HALF);
    if (type == 3) return row(PERSPECTIVE, true, WRITE_BLEND_AT_MOST_1, 0, 3, 0, 0, 0, PARAMS_X_64TH);
    if (type == 4 || type == 59 || type == 60) return row(PERSPECTIVE, true, WRITE_BLEND_AT_MOST_1, 0, 1, 0, 0, 0, PARAMS_NONE);
    if (in(5, 6)) return row(PERSPECTIVE, true, WRITE_BLEND_AT_MOST_1, 0, 2, 0, 15, 14, PARAMS_NONE);
    if (type == 10 || type == 26 || type == 61) return row(PERSPECTIVE, true, WRITE_BLEND_AT_MOST_1, 0, 3, 0, 0, 0, PARAMS_NONE);
    if (in(7, 32)) return row(PERSPECTIVE, true, WRITE_BLEND_AT_MOST_1, 0, 3, 0, 15, 14, PARAMS_NONE);
    if (type == 33) return row(PERSPECTIVE, true, WRITE_BLEND_NOT_2, 0, 1, 0, 0, 0, PARAMS_NONE);
    if (type == 34) return row(PERSPECTIVE, true, WRITE_BLEND_NOT_2, 0, 2, 0, 15, 14, PARAMS_NONE);
    if (in(52, 53)) return row(PERSPECTIVE, true, WRITE_BLEND_NOT_2, 0, 3, 0, 0, 0, PARAMS_X_64TH);
    if (in(35, 51) || type == 54 || type == 55) return row(PERSPECTIVE, true, WRITE_BLEND_NOT_2, 0, 3, 0, 15, 14, PARAMS_NONE);
    if (type == 56) return row(PERSPECTIVE, true, WRITE_OFF, 0, 0, 0, 0, 14, PARAMS_NONE);
    if (in(57, 58)) return row(PERSPECTIVE, true, WRITE_OFF, 0, 0, 0, 0, 0, PARAMS_NONE);
    if (type == 62) return row(PERSPECTIVE, true, WRITE_OFF, 1, 0, 0, 0, 0, PARAMS_NONE);
    if (type == 63) return row(PERSPECTIVE, true, WRITE_OFF, 1, 1, 0, 0, 0, PARAMS_NONE);
    if (type == 64) return row(PERSPECTIVE, true, WRITE_OFF, 1, 3, 0, 0, 0, PARAMS_NONE);
    if (type == 65) return row(ORTHO, false, WRITE_OFF, 0, 7, 0, 0, 0, PARAMS_PICTURE);
    if (type == 66) return row(ORTHO, false, WRITE_OFF, 0, 8, 0, 0, 0, PARAMS_PICTURE);
    if (type == 67) return row(ORTHO, false, WRITE_OFF, 0, 9, 0, 0, 0, PARAMS_TINT);
    if (type == 68) return row(UNCHANGED, false, WRITE_OFF, 0, 9, 0, 0, 0, PARAMS_NONE);
    if (type == 69) return row(UNCHANGED, false, WRITE_OFF, 0, 10, 0, 0, 0, PARAMS_NONE);
    if (type == 70) return row(ORTHO, false, WRITE_OFF, 0, 1, 0, 0, 0, PARAMS_W_ZERO);
    if (type == 71) return row(ORTHO, false, WRITE_OFF, 0, 5, 0, 0, 0, PARAMS_W_ZERO);
    if (type == 72) return row(ORTHO, false, WRITE_OFF, 0, 6, 0, 0, 0, PARAMS_W_ZERO);
    return row(ORTHO, false, WRITE_OFF, 0, 12, 13, 0, 0, PARAMS_MOVIE);  // 73
}

// Derived values are computed in 32-bit integers and kept to 16 bits, as the
// game modules' coordinate spaces expect.
float sixteenBits(int32_t v) { return static_cast<float>(static_cast<int16_t>(v)); }

}  // namespace

// params, when given, must hold as many floats as drawParams.
void selectDrawMode(int32_t type, const float* params, int32_t blend, const DrawModeInputs& in) {
    RenderState& s = renderState;
    float* p = s.drawParams;
    if (params) {
        // The uParams are copied into renderState, so the caller's array may change after the
        // call.
        std::memcpy(p, params, sizeof s.drawParams);
    } else {
        // Defaults when no uParams are given; w comes from the host's default.
        p[0] = 0.00390625f;
        p[1] = p[2] = 0.0f;
        p[3] = in.shaderParamDefault;
    }
    s.dirty |= DIRTY_PARAMS;
    // params points at renderState's own copy, never at the caller's array.
    s.params = p;
    // A type outside the table selects no program: draws are skipped.
    bool known = type >= 0 && type < SHADER_PROGRAM_COUNT;
    s.program = known ? type : SHADER_PROGRAM_COUNT;
    s.blendMode = blend;
    // These resets are all an out-of-range type gets: offset 0 and every texture slot 0.
    s.polygonOffset = 0;
    // Blend 2 and 3 take the zero vector as fog colour; every other blend takes the shader colour.
    s.fogColor = (blend == 2 || blend == 3) ? s.zeroVector : s.shaderColor;
    for (int32_t& slot : s.textureSlots) slot = 0;
    if (known) {
        TypeRow r = typeRow(type);
        if (r.projection == PERSPECTIVE) s.projection = s.projectionMatrix;
        if (r.projection == ORTHO) s.projection = s.orthoMatrix;
        s.depthTest = r.depthTest;
        switch (r.depthWrite) {
            case WRITE_OFF: s.depthWrite = 0; break;
            case WRITE_ON: s.depthWrite = 1; break;
            // For example, blend 0 or 1 writes depth, and blend 2 does not.
            case WRITE_BLEND_AT_MOST_1: s.depthWrite = blend <= 1; break;
            case WRITE_BLEND_NOT_2: s.depthWrite = blend != 2; break;
        }
        s.polygonOffset = r.polygonOffset;
        for (int u = 0; u < 4; ++u) s.textureSlots[u] = r.units[u];
        switch (r.params) {
            case PARAMS_NONE: break;
            case PARAMS_X_64TH: p[0] = 0.015625f; break;
            case PARAMS_W_ONE_HALF: p[3] = in.shaderParamDefault * 1.5f; break;
            case PARAMS_PICTURE: {
                // The picture's size comes from the slot-table entry for the row's first unit.
                const TextureSlotDesc& d = textureSlotTable[r.units[0]];
                // For example, width 512 and height 256 give 512*240/256 = 480, halved to 240. A
                // zero height gives 0 instead of dividing.
                p[0] = d.height ? sixteenBits(((d.width * 240) / d.height) >> 1) : 0.0f;
                p[1] = 120.0f;
                p[3] = 0.0f;
                break;
            }
            case PARAMS_TINT:
                // Game 0 gives x = 0; any other game gives 1.
                p[0] = in.currentGame != 0 ? 1.0f : 0.0f;
                p[3] = 0.0f;
                break;
            case PARAMS_W_ZERO: p[3] = 0.0f; break;
            case PARAMS_MOVIE:
                // For example, a 320x240 movie gives y = 240*320/320 = 240, halved to 120, and z =
                // 1. A 640x360 movie gives y = 90 and z = 0. The product is taken in 64 bits so a
                // large height cannot overflow.
                p[0] = 160.0f;
                // No movie drawn yet (width 0): no height to derive.
                p[1] = movieDrawWidth ? sixteenBits(static_cast<int32_t>((int64_t{movieDrawHeight} * 320) / movieDrawWidth) >> 1) : 0.0f;
                p[2] = movieDrawWidth == 320 ? 1.0f : 0.0f;
                p[3] = 0.0f;
                break;
        }
    }
    // Without HD pages unit0Source stays 0.
    s.unit0Source = 0;
    if (in.useHdPages) {
        // unit0Source keeps slot 0's value from before the remap, so it can read 3 while slot 0
        // becomes 4.
        s.unit0Source = s.textureSlots[0];
        for (int32_t& slot : s.textureSlots)
            if (slot == 3) slot = 4;
    }
}

}  // namespace vesk
