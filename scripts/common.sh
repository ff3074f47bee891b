# Shared set-up for scripts/run and scripts/test: packages, codec libraries, builds.
# Sourced, not run. Everything here is idempotent and quick when already done.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE_DIR="${VESK_CACHE:-/var/cache/vesk123}"
BUILD_WIN="$ROOT/build/windows"
BUILD_NATIVE="$ROOT/build/native"

APT_PACKAGES=(
  g++-mingw-w64-x86-64 wine wine64 xvfb libgl1-mesa-dri googletest cmake ninja-build
  clang x11-utils xdotool python3 python3-numpy python3-pil dpkg-dev locales-all glslang-tools imagemagick
  sox vorbis-tools ffmpeg libtheora-dev libogg-dev libavcodec-dev libavformat-dev
  autoconf automake libtool pkg-config
)

log() { printf '== %s\n' "$*" >&2; }

installPackages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q >/dev/null
  apt-get install -y -q "${missing[@]}" >/dev/null
}

# libogg, libvorbis and libtheora are not packaged for MinGW: build them from
# Debian's source packages, static, into a cache keyed by their versions.
ensureDebSrc() {
  local f=/etc/apt/sources.list.d/debian-src.sources
  [ -f "$f" ] && return 0
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$f"
  apt-get update -q >/dev/null
}

codecVersion() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/{print $2; exit}'; }

buildCodecs() {
  ensureDebSrc
  local key="ogg-$(codecVersion libogg)_vorbis-$(codecVersion libvorbis)_theora-$(codecVersion libtheora)"
  CODEC_PREFIX="$CACHE_DIR/codecs/$key"
  export CODEC_PREFIX
  [ -f "$CODEC_PREFIX/.done" ] && return 0
  log "building codecs into $CODEC_PREFIX"
  local work; work=$(mktemp -d)
  mkdir -p "$CODEC_PREFIX"
  (
    set -e
    cd "$work"
    apt-get source -q libogg libvorbis libtheora >/dev/null 2>&1
    local host=x86_64-w64-mingw32
    local cfg=(--host=$host --prefix="$CODEC_PREFIX" --disable-shared --enable-static)
    export CC=$host-gcc-posix AR=$host-ar RANLIB=$host-ranlib
    export PKG_CONFIG_PATH="$CODEC_PREFIX/lib/pkgconfig" PKG_CONFIG_LIBDIR="$CODEC_PREFIX/lib/pkgconfig"
    (cd libogg-*/ && ./configure "${cfg[@]}" >/dev/null && make -j"$(nproc)" >/dev/null && make install >/dev/null)
    (cd libvorbis-*/ && ./configure "${cfg[@]}" --with-ogg="$CODEC_PREFIX" >/dev/null \
      && make -j"$(nproc)" -C lib >/dev/null && make -C lib install >/dev/null \
      && make -C include install >/dev/null && make install-pkgconfigDATA >/dev/null)
    (cd libtheora-*/ && ./configure "${cfg[@]}" --with-ogg="$CODEC_PREFIX" --disable-examples \
      --disable-oggtest --disable-vorbistest --disable-sdltest --disable-spec >/dev/null \
      && make -j"$(nproc)" -C lib >/dev/null && make -C lib install >/dev/null \
      && make -C include install >/dev/null)
  ) || { rm -rf "$work"; log "codec build failed"; return 1; }
  rm -rf "$work"
  touch "$CODEC_PREFIX/.done"
}

buildWindows() {
  cmake --preset windows -DCODEC_PREFIX="$CODEC_PREFIX" >/dev/null
  cmake --build --preset windows
}

buildNative() {
  cmake --preset native >/dev/null
  cmake --build --preset native
}

# Only the tests that run real threads, under ThreadSanitizer.
buildTsan() {
  cmake --preset tsan >/dev/null
  cmake --build --preset tsan
}

# A private Wine prefix for one run of the tests or the program, with a
# persistent wineserver so each process starts in a fraction of a second.
# "unmanaged" is for Xvfb, which has no window manager: managed windows would
# make every hide and destroy wait two seconds for a withdrawal that never comes.
startWine() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX="${1:?wine prefix}"
  "$ROOT/scripts/make-wineprefix" "$WINEPREFIX"
  wineserver -p
  local managed=Y
  [ "${2:-managed}" = unmanaged ] && managed=N
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d $managed /f >/dev/null 2>&1
}

stopWine() { [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null; true; }

# Xvfb on a free display; sets DISPLAY and XVFB_PID.
startXvfb() {
  local geometry="${1:-1920x1080x24}" n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$n"
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && return 0; sleep 0.1; done
  log "Xvfb did not start"; return 1
}

stopXvfb() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null; wait "${XVFB_PID:-}" 2>/dev/null; true; }
