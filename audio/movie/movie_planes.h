// The staging planes the movie decoders write and the movie draw reads: a
// view of caller-owned memory, so decoders can be tested on their own planes.
//
// Luma: MOVIE_PLANE_HEIGHT rows of MOVIE_PLANE_WIDTH 8-bit samples.
// Chroma (4:2:0): half as many rows of half as many Cb,Cr byte pairs; pair
// (x, y) covers luma pixels 2x..2x+1 of rows 2y..2y+1. Both strides are 1920
// bytes. A picture occupies the top-left corner.
#pragma once

#include <cstdint>

namespace vesk {

constexpr int32_t MOVIE_PLANE_WIDTH = 1920;
constexpr int32_t MOVIE_PLANE_HEIGHT = 960;
constexpr int32_t MOVIE_LUMA_BYTES = MOVIE_PLANE_WIDTH * MOVIE_PLANE_HEIGHT;
constexpr int32_t MOVIE_CHROMA_BYTES = MOVIE_PLANE_WIDTH * (MOVIE_PLANE_HEIGHT / 2);

struct MoviePlanes {
    uint8_t* luma;    // MOVIE_LUMA_BYTES
    uint8_t* chroma;  // MOVIE_CHROMA_BYTES: Cb then Cr per pair
};

constexpr int32_t MOVIE_CHROMA_WIDTH = MOVIE_PLANE_WIDTH / 2;
constexpr int32_t MOVIE_CHROMA_HEIGHT = MOVIE_PLANE_HEIGHT / 2;

// Sample x of row y is picture pixel (x, y).
extern uint8_t movieLumaPlane[MOVIE_PLANE_HEIGHT][MOVIE_PLANE_WIDTH];
// One pair per 2 x 2 luma pixels: low byte Cb, high byte Cr.
extern uint16_t movieChromaPlane[MOVIE_CHROMA_HEIGHT][MOVIE_CHROMA_WIDTH];

// The two planes above as a view, for the decoders that take one.
MoviePlanes stagingMoviePlanes();

}  // namespace vesk
