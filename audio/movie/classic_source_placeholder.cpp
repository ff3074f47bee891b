// Placeholder until the STR reader lands: a classic source that never opens,
// so movies play from their Ogg Theora version alone.
#include "audio/movie/movie_source.h"

namespace vesk {

namespace {

class NoClassicSource final : public MovieSource {
public:
    bool open(const char*) override { return false; }
    bool isOpen() const override { return false; }
    void close() override {}
    int32_t ticksPerFrame() const override { return 1; }
    int32_t tickAccumulator() const override { return 0; }
    void addTicks(int32_t) override {}
    bool advanceFrame(bool) override { return false; }
    int32_t pictureWidth() const override { return 0; }
    int32_t pictureHeight() const override { return 0; }
};

}  // namespace

MovieSource& classicMovieSource() {
    static NoClassicSource source;
    return source;
}

}  // namespace vesk
