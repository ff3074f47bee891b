// Arbitrary bytes as a music track: opened through vorbisfile as the program
// opens its tracks, then streamed by the music player for a few buffers, with
// a loop so the end of a short stream rewinds it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "audio/music.h"
#include "audio/music_files.h"

using namespace vesk;

namespace {

// The input sits in an in-memory file, reached by path like a track on disk.
class InputFiles final : public MusicFiles {
public:
    InputFiles() : fd_(memfd_create("track", 0)) { std::snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_); }
    void hold(const uint8_t* data, size_t size) {
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size)) __builtin_trap();
    }
    bool find(int32_t, const char* dir, const char*, const char*, char* out) override {
        if (std::strcmp(dir, "TRACKS")) return false;
        std::snprintf(out, 128, "%s", path_);
        return true;
    }
    std::unique_ptr<MusicStream> open(const char* path, bool& fileOpened) override {
        return vorbisMusicFiles().open(path, fileOpened);
    }

private:
    int fd_;
    char path_[64];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static InputFiles files;
    static auto player = std::make_unique<MusicPlayer>();
    static int32_t frames[MUSIC_FRAMES][2];
    files.hold(data, size);
    player->reset();
    player->setFiles(&files);
    player->play("TRACK", 1);
    uint32_t now = 0;
    player->handleRequest(now);
    for (int i = 0; i < 6; ++i, now += 66) player->mix(frames, false, false, now);
    player->closeStream();
    return 0;
}

// libvorbisfile 1.3.7 itself leaks a few bytes when ov_open_callbacks turns
// down some malformed streams (reproduced with the library alone); that is
// not this program's to fix.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so.3\n"; }
