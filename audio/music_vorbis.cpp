// Music tracks as Ogg Vorbis files through vorbisfile, found in a game's
// TRACKS and TEXT folders.
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <memory>

#include "audio/music.h"
#include "audio/music_files.h"
#include "host/game_paths.h"
#include "host/host_context.h"

namespace vesk {

namespace {

// Plays one Ogg Vorbis file through vorbisfile as 16-bit little-endian signed PCM.
class VorbisStream final : public MusicStream {
public:
    ~VorbisStream() override { ov_clear(&file_); }  // also closes the FILE
    bool open(FILE* f) {
        if (ov_open_callbacks(f, &file_, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) return false;
        // Index -1 asks for the current logical stream's info; a null result leaves channels and
        // rate at 0.
        const vorbis_info* info = ov_info(&file_, -1);
        channels_ = info ? info->channels : 0;
        rate_ = info ? int32_t(info->rate) : 0;
        return true;
    }
    int32_t channels() const override { return channels_; }
    int32_t rate() const override { return rate_; }
    long read(char* buffer, int bytes) override {
        int section;
        // Arguments 0, 2, 1 ask for little-endian, 16-bit, signed samples, the layout MusicStream
        // promises; the result is bytes read, 0 at the end, negative on an error.
        return ov_read(&file_, buffer, bytes, 0, 2, 1, &section);
    }
    void rewind() override { ov_time_seek(&file_, 0.0); }

private:
    OggVorbis_File file_{};
    int32_t channels_ = 0, rate_ = 0;
};

class VorbisFiles final : public MusicFiles {
public:
    bool find(int32_t game, const char* dir, const char* name, const char* ext, char* out) override {
        // A null result from findLocalizedFile means there is no file; out must hold
        // LOCALIZED_PATH_SIZE bytes.
        return findLocalizedFile(game, currentLanguage(), dir, name, ext, out, LOCALIZED_PATH_SIZE) != nullptr;
    }
    std::unique_ptr<MusicStream> open(const char* path, bool& fileOpened) override {
        FILE* f = std::fopen(path, "rb");
        // Set before either failure, so the caller can tell a missing file from one vorbisfile
        // rejects.
        fileOpened = f != nullptr;
        if (!f) return nullptr;
        auto stream = std::make_unique<VorbisStream>();
        if (!stream->open(f)) {
            std::fclose(f);  // vorbisfile leaves the file to us when it fails
            return nullptr;
        }
        return stream;
    }
};

}  // namespace

MusicFiles& vorbisMusicFiles() {
    // One instance, built on the first call and shared by every caller.
    static VorbisFiles files;
    return files;
}

}  // namespace vesk
