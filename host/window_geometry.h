// Where the main window goes: its client size, its centred position and
// whether a saved rectangle may be used again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

struct ScreenRect {
    int32_t left, top, right, bottom;
};

// The client size used when the requested one does not fit the screen less
// 128 pixels each way.
constexpr int32_t SMALL_CLIENT_WIDTH = 854;
constexpr int32_t SMALL_CLIENT_HEIGHT = 480;
constexpr int32_t SCREEN_MARGIN = 128;

struct WindowPlacementRect {
    int32_t x, y, width, height;
};

// `frame` is the rectangle (0, 0, client width, client height) grown to the
// outer window size (left and top negative); the caller grows it with the
// platform's frame metrics after asking mainClientSize for the size.
void mainClientSize(int32_t screenWidth, int32_t screenHeight, int32_t& width, int32_t& height);
WindowPlacementRect centredWindow(int32_t screenWidth, int32_t screenHeight, const ScreenRect& frame);

// A saved rectangle is used only when it has a size and overlaps one of the
// monitors; the arithmetic is 64-bit, so no stored value can overflow it.
bool savedRectUsable(const int32_t rect[4], const ScreenRect* monitors, size_t monitorCount);

}  // namespace vesk
