// Arbitrary bytes as a DDS file in the scratch buffer, through the
// classification and every loader step that follows it. The stand-in upload
// reads each layer whole, so the sanitizers see any read past the buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/host_context.h"
#include "render/dds_loaders.h"
#include "render/texture_slots.h"

namespace {

std::vector<uint8_t> scratch(vesk::SCRATCH_BUFFER_BYTES);
volatile uint8_t sink;

void touchUpload(int32_t slot, int32_t, int32_t level, const void* data) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint64_t n = vesk::slotLayerBytes(slot, level);
    uint8_t x = 0;
    for (uint64_t i = 0; i < n; i += 61) x ^= p[i];
    if (n) x ^= p[n - 1];
    sink = x;
}

void putU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// Half the inputs are files as they come; the other half get a header of an
// accepted variant with fuzzed sides, so the loaders are reached at once.
size_t layOutFile(const uint8_t* data, size_t size, uint8_t shape) {
    if (!(shape & 0x80) || size < 4) {
        std::memcpy(scratch.data(), data, size);
        return size;
    }
    std::memset(scratch.data(), 0, 148);
    const uint32_t width = data[0] | (data[1] & 0x0F) << 8, height = data[2] | (data[3] & 0x0F) << 8;
    putU32(&scratch[12], height);
    putU32(&scratch[16], width);
    size_t header = 148;
    switch (shape % 3) {
        case 0: putU32(&scratch[88], 32); header = 128; break;
        case 1: putU32(&scratch[80], 4); putU32(&scratch[84], 0x30315844); putU32(&scratch[128], 28); break;
        default: putU32(&scratch[80], 4); putU32(&scratch[84], 0x30315844); putU32(&scratch[128], 98); break;
    }
    std::memcpy(scratch.data() + header, data + 4, size - 4);
    return header + size - 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vesk;
    if (size < 2) return 0;
    // Byte 0 picks the slot and slot 4's size, byte 1 the file's shape.
    const uint8_t pick = data[0], shape = data[1];
    size = layOutFile(data + 2, size - 2, shape);
    HostContext c{};
    c.getScratchBuffer = [] { return static_cast<void*>(scratch.data()); };
    c.uploadTextureLayer = touchUpload;
    DdsImage image;
    if (!parseDds(scratch.data(), size, image)) return 0;
    if (image.data < scratch.data() || image.data + image.dataBytes > scratch.data() + size) __builtin_trap();
    const int32_t slot = pick % 16 == 14 ? 3 : pick % 16;  // the volume slot takes no layers
    sizeHdPageSlot(pick / 16 % 3);
    uploadDdsPicture(c, image, slot);
    uploadDdsEnlarged(c, image, 1);
    uploadDdsLevels(c, image, slot, 1);  // last: it may change the data in place
    return 0;
}
