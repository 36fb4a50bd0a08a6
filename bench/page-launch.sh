#!/usr/bin/env bash
# Times the page's launch in the real window under Xvfb: launch to the first painted frame (empty
# start), and launch with 50 photographs on the command line to all their strip thumbnails painted,
# with the share of the native commands. Run by hand:
#   bench/page-launch.sh [runs]
# Targets: first frame within 0.5 s; 50 baseline 24 MP JPEGs within 2.5 s.
set -euo pipefail
if [ "${1:-}" = "--paint-poll" ]; then
  cd "$(dirname "$0")/.."
  tmp=$(mktemp -d)
  export XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" XDG_CACHE_HOME="$tmp/cache" VRL_APP_ID="org.vorlumen.bench$$"
  export WEBKIT_DISABLE_DMABUF_RENDERER=1 NO_AT_BRIDGE=1 VRL_UPDATE_FEED_URL=https://127.0.0.1:9/version.json
  start=$(date +%s%N)
  "${VRL_BUILD_DIR:-build}/vorlumen" & pid=$!
  for _ in $(seq 1 400); do
    c=$(import -window root -crop 1x1+700+150 -depth 8 txt:- 2>/dev/null | tail -1 | grep -o '#[0-9A-F]\{6\}' || true)
    if [ "$c" = "#1C1E26" ]; then echo "first frame after $(( ($(date +%s%N) - start) / 1000000 )) ms"; break; fi
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true; rm -rf "$tmp"
  exit 0
fi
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
# Other work on the machine moves these numbers by hundreds of milliseconds: say how busy it was.
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"
timeout -k 10 900 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" \
  node bench/page-launch.mjs "$RUNS" "$IN"

# The same first frame without the driver: the program started as a person starts it, one screen
# pixel of the canvas area watched until it shows the page's background (#1c1e26). Each look at
# the screen takes some 30 ms, so this is the upper bound of that window.
if [ "${1:-}" != "--paint-poll" ]; then
  polls=$(for _ in $(seq 1 "$RUNS"); do
    timeout 60 dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" --paint-poll 2>/dev/null
  done | grep -o '[0-9]* ms' | sort -n)
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "launch to first painted frame without the driver: median $(echo "$polls" | sed -n "$(( ($(echo "$polls" | wc -l) + 1) / 2 ))p") (runs: $(echo $polls | sed 's/ ms/ ms,/g; s/,$//'))"
fi
