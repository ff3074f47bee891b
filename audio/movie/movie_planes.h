// The staging planes both movie decoders write into and drawMovie uploads:
// fixed 4:2:0 planes big enough for the largest picture, the picture in the
// top-left corner. They keep the last picture until the next one lands.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t MOVIE_PLANE_WIDTH = 1920;
constexpr int32_t MOVIE_PLANE_HEIGHT = 960;
constexpr int32_t MOVIE_CHROMA_WIDTH = MOVIE_PLANE_WIDTH / 2;
constexpr int32_t MOVIE_CHROMA_HEIGHT = MOVIE_PLANE_HEIGHT / 2;

// Sample x of row y is picture pixel (x, y).
extern uint8_t movieLumaPlane[MOVIE_PLANE_HEIGHT][MOVIE_PLANE_WIDTH];
// One pair per 2 x 2 luma pixels: low byte Cb, high byte Cr.
extern uint16_t movieChromaPlane[MOVIE_CHROMA_HEIGHT][MOVIE_CHROMA_WIDTH];

}  // namespace vesk
