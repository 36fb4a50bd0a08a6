#!/usr/bin/env bash
# Times the page's launch in the real window under Xvfb: launch to the first painted frame (empty
# start), and launch with 50 photographs on the command line to all their strip thumbnails painted,
# with the share of the native commands. Run by hand:
#   bench/page-launch.sh [runs]
# Targets: first frame within 0.5 s; 50 baseline 24 MP JPEGs within 2.5 s.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
RUNS="${1:-5}"
bench_require vips libvips-tools "$PHOTO" plasma-workspace-wallpapers
bench_build vorlumen
bench_source  # the 6000 x 4000 baseline JPEG

IN="$OUT/launch-in"
rm -rf "$IN"
mkdir -p "$IN"
for i in $(seq -w 1 50); do cp "$SRC" "$IN/photo$i.jpg"; done

export VRL_BUILD_DIR="$BUILD_DIR" WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1
timeout -k 10 900 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  node bench/page-launch.mjs "$RUNS" "$IN"
