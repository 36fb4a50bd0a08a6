#!/usr/bin/env bash
# Times a size change to the new print preview painted, for a 24 MP photograph in the real window
# under Xvfb: p50 and p95 over 20 changes, reported beyond the 400 ms the refresh waits on purpose.
# Run by hand:
#   bench/preview-latency.sh [changes]
# Target: p50 under 100 ms beyond the delay.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
CHANGES="${1:-20}"
bench_require vips libvips-tools "$PHOTO" plasma-workspace-wallpapers
bench_build vorlumen
bench_source  # the 6000 x 4000 JPEG

export VRL_BUILD_DIR="$BUILD_DIR" WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
timeout -k 10 600 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  node bench/preview-latency.mjs "$CHANGES" "$SRC"
