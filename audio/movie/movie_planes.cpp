/*
 * Defines the global luma and chroma staging arrays and hands them out as one MoviePlanes view.
 */
#include "audio/movie/movie_planes.h"

namespace vesk {

uint8_t movieLumaPlane[MOVIE_PLANE_HEIGHT][MOVIE_PLANE_WIDTH];
uint16_t movieChromaPlane[MOVIE_CHROMA_HEIGHT][MOVIE_CHROMA_WIDTH];

// Chroma is viewed as bytes, two per uint16 pair.
MoviePlanes stagingMoviePlanes() { return {&movieLumaPlane[0][0], reinterpret_cast<uint8_t*>(&movieChromaPlane[0][0])}; }

}  // namespace vesk
