// Music decoding through the program's streaming path (the music player
// opening the track through vorbisfile and mixing it buffer by buffer) against
// oggdec decoding the same file to nowhere, alternating, median of runs.
//
// usage: music_bench FILE.ogg   (44.1 kHz; a minute or more keeps oggdec's
// process start small beside its decoding)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/music_files.h"
#include "tests/bench_row.h"

using namespace vesk;

namespace {

// The one track, wherever the player looks for it.
class OneTrack final : public MusicFiles {
public:
    explicit OneTrack(const char* path) : path_(path) {}
    bool find(int32_t, const char* dir, const char*, const char*, char* out) override {
        if (std::string(dir) != "TRACKS") return false;
        std::snprintf(out, 128, "%s", path_);
        return true;
    }
    std::unique_ptr<MusicStream> open(const char* path, bool& fileOpened) override {
        return vorbisMusicFiles().open(path, fileOpened);
    }

private:
    const char* path_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: music_bench FILE.ogg\n");
        return 2;
    }
    OneTrack files(argv[1]);
    auto player = std::make_unique<MusicPlayer>();
    static int32_t frames[MUSIC_FRAMES][2];
    const std::string oggdec = "oggdec -Q -o /dev/null '" + std::string(argv[1]) + "'";
    constexpr int RUNS = 5;
    std::vector<double> ours, theirs;
    long buffers = 0;
    for (int run = 0; run < RUNS; ++run) {
        ours.push_back(bench::seconds([&] {
            player->reset();
            player->setFiles(&files);
            player->play("TRACK", 0);
            player->handleRequest(0);
            // The position starts over when the track has ended.
            buffers = 0;
            for (int32_t last = -1; player->streamOpen() && player->position() > last; ++buffers) {
                last = player->position();
                player->mix(frames, false, false, 0);
            }
        }));
        theirs.push_back(bench::seconds([&] {
            if (std::system(oggdec.c_str()) != 0) std::exit(1);
        }));
    }
    if (buffers < 2) {
        std::fprintf(stderr, "music_bench: %s did not play\n", argv[1]);
        return 1;
    }
    const double o = bench::median(ours), t = bench::median(theirs);
    bench::row("music", "a track decoded through the music player / by oggdec", RUNS, o / t,
               "%.1f s of music: %.0f ms / %.0f ms", double(buffers) * MUSIC_FRAMES / MUSIC_RATE, o * 1e3, t * 1e3);
    return 0;
}
