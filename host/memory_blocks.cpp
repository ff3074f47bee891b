#include "host/memory_blocks.h"

#include <cstdlib>

namespace vesk {

// Zero-initialised statics: the loader maps them without touching them, so
// they take no memory until a game writes into them.
alignas(64) static uint8_t memoryBlock32M[MEMORY_BLOCK_32M_SIZE];
alignas(64) static uint8_t scratchBuffer[SCRATCH_BUFFER_SIZE];
alignas(64) static uint8_t memoryBlock64M[MEMORY_BLOCK_64M_SIZE];
alignas(64) static uint8_t memoryBlock34M[MEMORY_BLOCK_34M_SIZE];
static void* onceBlock;

void* getMemoryBlock32M() { return memoryBlock32M; }
void* getScratchBuffer() { return scratchBuffer; }
void* getMemoryBlock64M() { return memoryBlock64M; }
void* getMemoryBlock34M() { return memoryBlock34M; }

void* allocOnce(uint64_t size) {
    if (!onceBlock && size <= SIZE_MAX) onceBlock = std::malloc(static_cast<size_t>(size));
    return onceBlock;
}

}  // namespace vesk
