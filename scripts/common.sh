# Shared set-up for scripts/run and scripts/test: packages, codec libraries, builds.
# Sourced, not run. Everything here is idempotent and quick when already done.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CACHE_DIR="${VESK_CACHE:-/var/cache/vesk123}"
BUILD_WIN="$ROOT/build/windows"
BUILD_NATIVE="$ROOT/build/native"

APT_PACKAGES=(
  g++-mingw-w64-x86-64 wine wine64 xvfb libgl1-mesa-dri googletest cmake ninja-build
  clang x11-utils xdotool python3 python3-numpy python3-pil dpkg-dev locales-all glslang-tools imagemagick
  sox vorbis-tools ffmpeg libtheora-dev libogg-dev libavcodec-dev libavformat-dev libvorbis-dev
  libasound2-dev autoconf automake libtool pkg-config
)

LOG_DIR="$ROOT/build/logs"

log() { printf '== %s\n' "$*" >&2; }

# step TITLE LOGNAME COMMAND...: runs COMMAND with its output in
# build/logs/LOGNAME.log and prints one line with the time it took; when it
# fails, names the log and shows its tail. The command runs in a subshell:
# what it sets does not reach the caller.
step() {
  local title="$1" name="$2" rc=0 start=$SECONDS
  shift 2
  mkdir -p "$LOG_DIR"
  local file="$LOG_DIR/$name.log"
  "$@" >"$file" 2>&1 &
  wait $! || rc=$?
  if [ $rc -eq 0 ]; then
    printf '== %-44s %4ss\n' "$title" $((SECONDS - start)) >&2
  else
    printf '== %s FAILED (exit %s after %ss); last lines of %s:\n' "$title" $rc $((SECONDS - start)) "$file" >&2
    tail -n 30 "$file" | sed 's/^/   /' >&2
  fi
  return $rc
}

installPackages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && { echo "all packages present"; return 0; }
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${missing[@]}"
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

# Sets CODEC_PREFIX: the cache folder for the codecs' current versions.
codecPrefix() {
  ensureDebSrc >/dev/null
  local key="ogg-$(codecVersion libogg)_vorbis-$(codecVersion libvorbis)_theora-$(codecVersion libtheora)"
  CODEC_PREFIX="$CACHE_DIR/codecs/$key"
  export CODEC_PREFIX
}

buildCodecs() {
  [ -n "${CODEC_PREFIX:-}" ] || codecPrefix
  [ -f "$CODEC_PREFIX/.done" ] && { echo "cached in $CODEC_PREFIX"; return 0; }
  echo "building codecs into $CODEC_PREFIX"
  local work; work=$(mktemp -d)
  mkdir -p "$CODEC_PREFIX"
  (
    set -e
    cd "$work"
    apt-get source -q libogg libvorbis libtheora
    local host=x86_64-w64-mingw32
    local cfg=(--host=$host --prefix="$CODEC_PREFIX" --disable-shared --enable-static)
    export CC=$host-gcc-posix AR=$host-ar RANLIB=$host-ranlib
    export PKG_CONFIG_PATH="$CODEC_PREFIX/lib/pkgconfig" PKG_CONFIG_LIBDIR="$CODEC_PREFIX/lib/pkgconfig"
    (cd libogg-*/ && ./configure "${cfg[@]}" && make -j"$(nproc)" && make install)
    (cd libvorbis-*/ && ./configure "${cfg[@]}" --with-ogg="$CODEC_PREFIX" \
      && make -j"$(nproc)" -C lib && make -C lib install \
      && make -C include install && make install-pkgconfigDATA)
    (cd libtheora-*/ && ./configure "${cfg[@]}" --with-ogg="$CODEC_PREFIX" --disable-examples \
      --disable-oggtest --disable-vorbistest --disable-sdltest \
      && make -j"$(nproc)" -C lib && make -C lib install \
      && make -C include install)
  ) || { rm -rf "$work"; echo "codec build failed"; return 1; }
  rm -rf "$work"
  touch "$CODEC_PREFIX/.done"
}

buildWindows() {
  cmake --preset windows -DCODEC_PREFIX="$CODEC_PREFIX"
  cmake --build --preset windows
}

# PRESET: the native ones (native, tsan, bench) need no codec prefix. The
# tsan preset builds only the tests that run real threads.
buildPreset() {
  cmake --preset "$1"
  cmake --build --preset "$1"
}

# The usual start of every script: packages, codec libraries, then the
# presets named, each a step with its own log.
prepare() {
  step "packages" packages installPackages
  codecPrefix
  step "codec libraries (MinGW, cached)" codecs buildCodecs
  local p
  for p in "$@"; do
    case $p in
      windows) step "build: windows (vesk123.exe, modules, tests)" build-windows buildWindows ;;
      *) step "build: $p" "build-$p" buildPreset "$p" ;;
    esac
  done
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

# Keeps the prefix's desktop up until stopWine: Wine closes an idle desktop
# a moment after its last program ends, and a program started while it
# closes dies of an X error before its first line (see vesk_launch.c). The
# holder can take seconds to start on a busy machine, so this returns once it
# holds the desktop.
holdDesktop() {
  local ready="$WINEPREFIX/desktop-held" holder _
  rm -f "$ready"
  wine "$ROOT/build/windows/modules/vesk_launch.exe" --hold-desktop "Z:${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  holder=$!
  for _ in $(seq 1200); do
    [ -e "$ready" ] && return 0
    kill -0 "$holder" 2>/dev/null || break
    sleep 0.1
  done
  log "the desktop holder did not start"
  return 1
}

stopWine() { [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null; true; }

# Xvfb on a free display; sets DISPLAY and XVFB_PID. The display is ours
# once Xvfb's lock file holds our server's pid: of two servers started on one
# number at once, one loses and exits, and a script that took the socket for
# proof would run on the other's screen until that one went away.
startXvfb() {
  local geometry="${1:-1920x1080x24}" n=90
  while :; do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 200); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if [ "$(tr -d ' \n' 2>/dev/null < "/tmp/.X$n-lock")" = "$XVFB_PID" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null; then kill "$XVFB_PID"; log "Xvfb did not start"; return 1; fi
    n=$((n + 1))
  done
}

stopXvfb() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null; wait "${XVFB_PID:-}" 2>/dev/null; true; }
