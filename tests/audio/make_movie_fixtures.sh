#!/bin/sh
# Ogg Theora fixtures for the movie tests, each with ffmpeg's own decode of
# its (first) Theora stream as raw frames beside it, in the stream's own
# chroma layout.
set -e
out="$1"
here="$(cd "$(dirname "$0")" && pwd)"
mkdir -p "$out"
cd "$out"
ff() { ffmpeg -v error -y "$@"; }
# name [pix_fmt]: ffmpeg crops to the picture the header names, wherever it sits.
decode() { ff -flags unaligned -i "$1.ogv" -map 0:v:0 -fps_mode passthrough -pix_fmt "${2:-yuv420p}" -f rawvideo "$1.yuv"; }

# Not a multiple of 16: the decoder pads the frame, the picture is cut from it.
# (testsrc alone would give 4:4:4: the 4:2:0 movies ask for it.)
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
# The other chroma layouts.
ff -f lavfi -i testsrc=size=160x96:rate=15:duration=0.5 -pix_fmt yuv422p -c:v libtheora -q:v 6 chroma422.ogv
decode chroma422 yuv422p
ff -f lavfi -i testsrc=size=160x96:rate=15:duration=0.5 -pix_fmt yuv444p -c:v libtheora -q:v 6 chroma444.ogv
decode chroma444 yuv444p
# Pictures placed inside their frame, as libtheora's encoder centres them.
ff -f lavfi -i testsrc=size=192x128:rate=15:duration=0.5 -pix_fmt yuv420p -c:v libtheora -q:v 6 frame420.ogv
python3 "$here/theora_picture.py" frame420.ogv centred.ogv 176 112 6 12
decode centred
ff -f lavfi -i testsrc=size=192x128:rate=15:duration=0.5 -pix_fmt yuv444p -c:v libtheora -q:v 6 frame444.ogv
python3 "$here/theora_picture.py" frame444.ogv centred444.ogv 170 110 11 9
decode centred444 yuv444p
# Faster and slower than the tick clock, with their sound.
for rate in 60 24; do
  ff -f lavfi -i testsrc=size=64x48:rate=$rate:duration=1 -f lavfi -i sine=frequency=440:duration=1 \
     -map 0:v -map 1:a -pix_fmt yuv420p -c:v libtheora -c:a libvorbis rate$rate.ogv
  decode rate$rate
done
# No Theora stream at all.
ff -f lavfi -i sine=frequency=440:duration=0.3 -c:a libvorbis sound_only.ogv
