// The music tracks of the collection: Ogg Vorbis files in the game folders.
#pragma once

#include "audio/music.h"

namespace vesk {

MusicFiles& vorbisMusicFiles();

}  // namespace vesk
