# shellcheck shell=bash
# Set-up shared by the bench scripts; sourced after `set -euo pipefail`. Leaves the shell in the
# repository root with OUT, BUILD_DIR and PHOTO set.
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
OUT=bench/out
BUILD_DIR="${VRL_BUILD_DIR:-build}"
# A real photograph to start from (a forest path, 2560 x 1600).
PHOTO=/usr/share/wallpapers/Path/contents/images/2560x1600.jpg
export VIPS_WARNING=0

# bench_require CHECK PACKAGE [CHECK PACKAGE]...: installs each PACKAGE whose CHECK (a command, or
# an absolute path) is missing. Reference tools are the bench's own business, not the build's.
bench_require() {
  local need=()
  while [ $# -ge 2 ]; do
    case "$1" in
      /*) [ -e "$1" ] || need+=("$2") ;;
      *) command -v "$1" >/dev/null 2>&1 || need+=("$2") ;;
    esac
    shift 2
  done
  [ ${#need[@]} -gt 0 ] || return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
}

# bench_build TARGET: configures the release build and builds TARGET into $BUILD_DIR.
bench_build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" -j8 --target "$1" >/dev/null
}

# bench_source: SRC, the 6000 x 4000 JPEG at 250 dpi of the batch and page benches, made once from $PHOTO: enlarged to
# 6000 wide, the missing rows mirrored in, so it has a photograph's content at that size. Needs vips.
bench_source() {
  mkdir -p "$OUT"
  SRC="$OUT/source-6000x4000.jpg"
  [ -f "$SRC" ] && return 0
  vips resize "$PHOTO" "$OUT/up.v" 2.34375 --kernel lanczos3
  vips extract_area "$OUT/up.v" "$OUT/crop.v" 0 0 6000 3750
  vips embed "$OUT/crop.v" "$OUT/big.v" 0 0 6000 4000 --extend mirror
  vips copy "$OUT/big.v" "${SRC}[Q=92,strip]" --xres 9.84252 --yres 9.84252
  rm -f "$OUT/up.v" "$OUT/crop.v" "$OUT/big.v"
}
