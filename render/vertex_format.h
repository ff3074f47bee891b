// The five vertex layouts shared with the game modules.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t VERTEX_FORMAT_STRIDES[5] = {40, 20, 28, 40, 36};

// Enables and describes the attributes of `format` on the bound vertex array
// and array buffer; any value other than 1..4 gives format 0's layout.
void setVertexLayout(int32_t format);

}  // namespace vesk
