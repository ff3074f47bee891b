/*
 * Integer placement maths for the main window: a client size that falls back to 854 by 480, an
 * outer frame centred on the screen, and a test that a saved rectangle has a size and touches a
 * monitor.
 */
#include "host/window_geometry.h"

#include <algorithm>
#include <limits>

namespace vesk {

void mainClientSize(int32_t screenWidth, int32_t screenHeight, int32_t& width, int32_t& height) {
    // Widened to 64 bits so the subtraction cannot overflow; a 1920 by 1080 screen leaves 1792 by
    // 952, so a 1920 by 1080 request drops to 854 by 480.
    if (int64_t{width} > int64_t{screenWidth} - SCREEN_MARGIN ||
        int64_t{height} > int64_t{screenHeight} - SCREEN_MARGIN) {
        width = SMALL_CLIENT_WIDTH;
        height = SMALL_CLIENT_HEIGHT;
    }
}

WindowPlacementRect centredWindow(int32_t screenWidth, int32_t screenHeight, const ScreenRect& frame) {
    int64_t outerWidth = int64_t{frame.right} - frame.left;
    int64_t outerHeight = int64_t{frame.bottom} - frame.top;
    // Halving rounds toward zero, as C's division does.
    int64_t x = (screenWidth - outerWidth) / 2 + frame.left;
    int64_t y = (screenHeight - outerHeight) / 2 + frame.top;
    return {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(outerWidth),
            static_cast<int32_t>(outerHeight)};
}

bool savedRectUsable(const int32_t rect[4], const ScreenRect* monitors, size_t monitorCount) {
    const int64_t left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
    constexpr int64_t MAX = std::numeric_limits<int32_t>::max();
    if (right <= left || bottom <= top || right - left > MAX || bottom - top > MAX) return false;
    for (size_t i = 0; i < monitorCount; ++i) {
        const ScreenRect& m = monitors[i];
        // Strict overlap: a rectangle that only shares an edge with a monitor does not count.
        if (std::max<int64_t>(left, m.left) < std::min<int64_t>(right, m.right) &&
            std::max<int64_t>(top, m.top) < std::min<int64_t>(bottom, m.bottom))
            return true;
    }
    return false;
}

}  // namespace vesk
