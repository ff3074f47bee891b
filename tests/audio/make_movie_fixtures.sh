#!/bin/sh
# Ogg Theora fixtures for the movie tests, each with ffmpeg's own decode of
# its (first) Theora stream as raw 4:2:0 frames beside it.
set -e
out="$1"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -v error -y "$@"; }
decode() { ff -i "$1.ogv" -map 0:v:0 -pix_fmt yuv420p -f rawvideo "$1.yuv"; }

# The movies are 4:2:0 (testsrc alone would give 4:4:4).
# Not a multiple of 16: the decoder pads the frame, the picture is cut from it.
ff -f lavfi -i testsrc=size=200x120:rate=15:duration=0.8 -pix_fmt yuv420p -c:v libtheora -q:v 6 odd.ogv
decode odd
# The sound's beginning-of-stream page comes first.
ff -f lavfi -i sine=frequency=440:duration=0.5 -f lavfi -i testsrc=size=320x240:rate=30:duration=0.5 \
   -map 0:a -map 1:v -c:a libvorbis -pix_fmt yuv420p -c:v libtheora vorbis_first.ogv
decode vorbis_first
# Two Theora streams: the first one is the movie.
ff -f lavfi -i testsrc=size=160x96:rate=10:duration=0.5 -f lavfi -i smptebars=size=320x240:rate=30:duration=0.5 \
   -map 0:v -map 1:v -pix_fmt yuv420p -c:v libtheora two_streams.ogv
decode two_streams
# Wider than the staging planes.
ff -f lavfi -i testsrc=size=2048x64:rate=24:duration=0.25 -pix_fmt yuv420p -c:v libtheora wide.ogv
decode wide
# Faster than the tick clock.
ff -f lavfi -i testsrc=size=64x48:rate=60:duration=0.2 -pix_fmt yuv420p -c:v libtheora fast.ogv
# No Theora stream at all.
ff -f lavfi -i sine=frequency=440:duration=0.3 -c:a libvorbis sound_only.ogv
