// The memory the host lends to the game modules for the whole run: four
// static blocks and one heap block handed out once. Never freed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vesk {

constexpr size_t MEMORY_BLOCK_32M_SIZE = 33'554'432;
constexpr size_t SCRATCH_BUFFER_SIZE = 67'108'864;
constexpr size_t MEMORY_BLOCK_64M_SIZE = 67'108'864;
constexpr size_t MEMORY_BLOCK_34M_SIZE = 36'175'872;

// Slots 3-6.
void* getMemoryBlock32M();
// The host also keeps whole files and conversions here while it loads.
void* getScratchBuffer();
void* getMemoryBlock64M();
void* getMemoryBlock34M();
// Slot 7: the first successful call allocates `size`; every later call
// answers that block whatever it asks for.
void* allocOnce(uint64_t size);

}  // namespace vesk
