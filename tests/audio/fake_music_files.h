// Music tracks for tests: scripted streams of known samples, found by name,
// and subtitle texts as files.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/music.h"

namespace vesk::test {

struct FakeTrack {
    std::vector<int16_t> samples;  // interleaved as the channel count says
    int32_t channels = 2;
    int32_t rate = 44100;
    int opens = 0;
};

class FakeStream final : public MusicStream {
public:
    explicit FakeStream(const FakeTrack& t) : track_(t) {}
    int32_t channels() const override { return track_.channels; }
    int32_t rate() const override { return track_.rate; }
    long read(char* buffer, int bytes) override {
        // Uneven pieces, as a decoder gives them.
        size_t n = std::min<size_t>({size_t(bytes) / 2, track_.samples.size() - at_, 777});
        if (n) std::memcpy(buffer, track_.samples.data() + at_, n * 2);
        at_ += n;
        return long(n * 2);
    }
    void rewind() override { at_ = 0; }

private:
    const FakeTrack& track_;
    size_t at_ = 0;
};

class FakeFiles final : public MusicFiles {
public:
    bool find(int32_t game, const char* dir, const char* name, const char* ext, char* out) override {
        lastGame = game;
        if (std::string(dir) == "TEXT") {
            if (!texts.count(name)) return false;
            std::snprintf(out, 128, "%s", texts[name].c_str());
            ++textsFound;
            return true;
        }
        if (!tracks.count(name)) return false;
        std::snprintf(out, 128, "%s.%s", name, ext);
        return true;
    }
    std::unique_ptr<MusicStream> open(const char* path, bool& fileOpened) override {
        std::string name(path);
        name = name.substr(0, name.size() - 4);
        fileOpened = !unreadable.count(name);
        if (!fileOpened || notAStream.count(name)) return nullptr;
        FakeTrack& t = tracks.at(name);
        ++t.opens;
        return std::make_unique<FakeStream>(t);
    }
    std::map<std::string, FakeTrack> tracks;
    std::set<std::string> unreadable, notAStream;  // found, but not playable
    std::map<std::string, std::string> texts;
    int32_t lastGame = -1;
    int textsFound = 0;  // on the audio thread, under the audio lock

    // A subtitle text for track `name`, in a file of this process's own,
    // removed with this object.
    void text(const std::string& name, const std::string& content) {
        auto path = std::filesystem::temp_directory_path() /
                    ("vesk_subtitles_" + std::to_string(::getpid()) + "_" + name + ".txt");
        std::ofstream(path, std::ios::binary) << content;
        texts[name] = path.string();
    }
    ~FakeFiles() override {
        for (auto& [name, path] : texts) std::filesystem::remove(path);
    }
};

// A stereo track whose left samples count up from `first` and right ones down.
inline FakeTrack ramp(size_t frames, int16_t first = 1) {
    FakeTrack t;
    for (size_t i = 0; i < frames; ++i) {
        t.samples.push_back(int16_t(first + i));
        t.samples.push_back(int16_t(-first - int(i)));
    }
    return t;
}

inline FakeTrack constant(size_t frames, int16_t value) {
    FakeTrack t;
    t.samples.assign(frames * 2, value);
    return t;
}

}  // namespace vesk::test
