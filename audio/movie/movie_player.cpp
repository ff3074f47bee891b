#include "audio/movie/movie_player.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "audio/movie/movie_planes.h"
#include "host/host_context.h"
#include "render/draw_mode.h"

namespace vesk {

namespace {

constexpr int32_t BASE_NAME_BYTES = MOVIE_NAME_MAX - 4 + 1;

// Spends the due frames of one source; false when it ended or failed. A
// frame's cost is read afresh each time: the classic source's changes with
// every frame it reads.
bool spendDueFrames(MovieSource& source, bool active, bool& produced) {
    if (!source.isOpen()) return true;
    while (source.tickAccumulator() >= std::max(source.ticksPerFrame(), 1)) {
        if (!source.advanceFrame(active)) return false;
        if (active) produced = true;
        // The source may have closed itself after its last frame.
        if (!source.isOpen()) return true;
    }
    return true;
}

}  // namespace

bool MoviePlayer::enhancedActive() const {
    return enhanced_.isOpen() && ((flagsWordOf(c_) & FLAG_HD_MODE) != 0 || !classic_.isOpen());
}

int32_t MoviePlayer::open(const char* name) {
    if (!name) return 0;
    const char* part = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/') part = p + 1;
    }
    size_t length = std::strlen(part);
    if (length < size_t(MOVIE_NAME_MIN) || length > size_t(MOVIE_NAME_MAX)) return 0;
    char base[BASE_NAME_BYTES] = {};
    std::memcpy(base, part, length - 4);

    // A movie still open is closed first rather than leaked.
    enhanced_.close();
    classic_.close();

    char path[64];
    std::snprintf(path, sizeof path, "FMV\\HD\\%s.OGV", base);
    enhanced_.open(path);
    std::snprintf(path, sizeof path, "FMV\\OG\\%s.FMV", base);
    classic_.open(path);
    if (!enhanced_.isOpen() && !classic_.isOpen()) return 0;
    if (c_.playMusic) c_.playMusic(base, 0);
    return 1;
}

int32_t MoviePlayer::update() {
    if (!enhanced_.isOpen() && !classic_.isOpen()) return 0;
    bool enhancedShown = enhancedActive();
    bool ended = false;
    bool produced = false;
    while (!ended && !produced) {
        int32_t ticks = int32_t(c_.getTicks ? c_.getTicks(nullptr) : 1);
        enhanced_.addTicks(ticks);
        classic_.addTicks(ticks);
        if (!spendDueFrames(enhanced_, enhancedShown, produced)) ended = true;
        if (!spendDueFrames(classic_, !enhancedShown, produced)) ended = true;
        // Nothing left to wait for: both sources closed while spending.
        if (!enhanced_.isOpen() && !classic_.isOpen()) ended = true;
        if (!ended && !produced && serviceAudio_) serviceAudio_();
    }
    return ended ? 0 : 1;
}

void MoviePlayer::draw() {
    int32_t width, height, top = 0;
    if (enhancedActive()) {
        width = enhanced_.pictureWidth();
        height = enhanced_.pictureHeight();
    } else {
        if (c_.getCurrentGame && c_.getCurrentGame() == 0) top = CLASSIC_BAND_ROWS;
        width = classic_.pictureWidth();
        height = classic_.pictureHeight() - 2 * top;
    }
    // The planes bound what can be shown: a picture shorter than its bands
    // has no rows left, and sizes past the planes (up to 65535 from a
    // classic header) would wrap the 16-bit texture coordinates.
    width = std::clamp(width, 0, MOVIE_PLANE_WIDTH);
    height = std::clamp(height, 0, MOVIE_PLANE_HEIGHT - top);
    movieDrawWidth = width;
    movieDrawHeight = height;
    if (width == 0) return;

    if (c_.uploadTextureLayer) {
        c_.uploadTextureLayer(MOVIE_LUMA_SLOT, 0, 0, movieLumaPlane);
        c_.uploadTextureLayer(MOVIE_CHROMA_SLOT, 0, 0, movieChromaPlane);
    }

    MovieVertex v[4];
    const int16_t corners[4][4] = {
        {0, int16_t(top), 0, 0},
        {int16_t(width), int16_t(top), 1, 0},
        {int16_t(width), int16_t(top + height), 1, 1},
        {0, int16_t(top + height), 0, 1},
    };
    for (int i = 0; i < 4; ++i) {
        v[i] = MovieVertex{{160.0f, 120.0f, 0.0f}, {0, 0, 0, 0}, {MOVIE_PLANE_WIDTH, MOVIE_PLANE_HEIGHT, 0, 0},
                           {corners[i][0], corners[i][1], corners[i][2], corners[i][3]}, {128, 128, 128, 0},
                           {255, 255, 255, 0}};
    }

    int32_t w = c_.getRenderWidth ? c_.getRenderWidth() : 0;
    int32_t h = c_.getRenderHeight ? c_.getRenderHeight() : 0;
    // A zero width (no render target yet) would divide by zero: draw as 4:3.
    int32_t m = w > 0 ? int32_t((int64_t{h} * 320 / w - 240) >> 1) : 0;
    if (c_.setOrtho) c_.setOrtho(0.0f, 320.0f, float(240 + m), float(-m), 0.0f, 1.0f);
    if (c_.setScissor) c_.setScissor(0, 0, w, h);
    if (c_.selectDrawMode) c_.selectDrawMode(MOVIE_DRAW_TYPE, nullptr, 0);
    static const uint32_t INDICES[6] = {0, 1, 2, 0, 2, 3};
    if (c_.uploadDynamicGeometry) c_.uploadDynamicGeometry(INDICES, 6, v, 4);
    if (c_.drawIndexed) c_.drawIndexed(nullptr, 0, 6);
}

void MoviePlayer::close() {
    enhanced_.close();
    classic_.close();
    if (resetAudio_) resetAudio_();
}

}  // namespace vesk
