// Arbitrary sample images through playSample and the mixer. The first bytes
// choose the pitch, the pan (any 32-bit value a module may pass) and the loop
// flag; the rest is the image. Its RIFF size is
// all that bounds it in module memory, so it is made to lie within the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/mixer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t HEAD = 9;
    if (size < HEAD + 8) return 0;
    int32_t pitch, pan;
    std::memcpy(&pitch, data, 4);
    std::memcpy(&pan, data + 4, 4);
    const int32_t loop = data[8] & 1;
    // Exactly the image's bytes on the heap, so any read past them is caught.
    std::vector<uint8_t> image(data + HEAD, data + size);
    uint32_t riffSize;
    std::memcpy(&riffSize, image.data() + 4, 4);
    if (uint64_t(riffSize) + 8 > image.size()) {
        riffSize = uint32_t(image.size() - 8);
        std::memcpy(image.data() + 4, &riffSize, 4);
    }
    static auto mixer = std::make_unique<vesk::Mixer>();
    int32_t voice = mixer->playSample(image.data(), 32767, pitch, pan, loop);
    if (mixer->isSamplePlaying(voice)) {
        mixer->setSamplePanVolume(voice, ~pan, 32767);
        std::vector<int16_t> out(vesk::MIX_FRAMES * 2);
        mixer->mixBuffer(out.data(), false);
    }
    mixer->stopSample(-1);
    return 0;
}
