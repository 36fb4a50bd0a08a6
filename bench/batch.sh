#!/usr/bin/env bash
# Times a batch of 15 reference exports through batch_process (via build/vrl-invoke) against the
# same 15 jobs done with libvips as parallel processes, in one run. Prints wall time, CPU use
# and peak memory of both. Run by hand:
#   bench/batch.sh [jobs]
# Each job: the 6000 x 4000 reference JPEG (250 dpi) to 600 x 400 mm, frame depth 25 mm,
# overlap 3 mm, back margin 25 mm, mirror wrap, markers and edge label, LZW TIFF: a sheet of
# 6891 x 4922 pixels. Peak memory is the summed resident size of the run's processes (vrl-invoke,
# or every vips process at once), sampled every 20 ms: the libvips run is many processes.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
JOBS="${1:-15}"
bench_require vips libvips-tools /usr/bin/time time "$PHOTO" plasma-workspace-wallpapers
bench_build vrl-invoke
INVOKE="$BUILD_DIR/vrl-invoke"
bench_source  # the 6000 x 4000 baseline JPEG (bench/export.sh has its own two jobs)

IN="$OUT/batch-in"; OURS="$OUT/batch-ours"; VIPS="$OUT/batch-vips"
rm -rf "$IN" "$OURS" "$VIPS"
mkdir -p "$IN" "$OURS" "$VIPS"
for i in $(seq -w 1 "$JOBS"); do cp "$SRC" "$IN/photo$i.jpg"; done

JOBS_JSON=$(for f in "$IN"/*.jpg; do printf '{"inputPath":"%s","outputDir":"%s"},' "$f" "$OURS"; done)
ARGS=$(cat <<EOF
{"jobs":[${JOBS_JSON%,}],
 "config":{"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300},
 "exportConfig":{"format":"tiff","jpegQuality":98,"includeMarkers":true,"tiffCompression":true},
 "markerConfig":{"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[91,156,245],"lineWidth":0.2,"showHangingPoints":true},
 "edgeLabelConfig":{"enabled":true,"fields":["fileName","format","dpiInfo"],"position":"bottom","alignment":"left","fontColor":{"type":"autoContrast"},"customText":"","photographerName":""}}
EOF
)

vips_job() {  # one job: the same geometry as bench/export.sh's libvips chain
  local in=$1 name
  name=$(basename "$in" .jpg)
  local t="$VIPS/$name"
  vips resize "$in" "$t-pic.v" 0.99416666666667 --vscale 0.999 --kernel lanczos3
  vips embed "$t-pic.v" "$t-wrap.v" 217 217 6399 4430 --extend mirror
  rm -f "$t-pic.v"
  vips embed "$t-wrap.v" "$t-sheet.v" 246 246 6891 4922 --extend background --background "255 255 255"
  rm -f "$t-wrap.v"
  vips tiffsave "$t-sheet.v" "$VIPS/$name.tif" --compression lzw --predictor horizontal
  rm -f "$t-sheet.v"
}
export -f vips_job
export VIPS

rss_kb() { { ps -C "$1" -o rss= 2>/dev/null || true; } | awk '{s+=$1} END{print s+0}'; }

# run NAME PROCESS CMD...: wall, user and system seconds from /usr/bin/time, and the sampled
# peak of the summed resident size of the processes called PROCESS.
declare -A WALL CPU PEAK
run() {
  local name=$1 proc=$2; shift 2
  sync
  local peak_file; peak_file=$(mktemp)
  echo 0 > "$peak_file"
  ( peak=0; while :; do u=$(rss_kb "$proc"); [ "$u" -gt "$peak" ] && peak=$u && echo "$peak" > "$peak_file"; sleep 0.02; done ) &
  local sampler=$!
  local line
  line=$(/usr/bin/time -f "%e %U %S" "$@" 2>&1 >/dev/null | tail -1)
  kill "$sampler" 2>/dev/null || true; wait "$sampler" 2>/dev/null || true
  local peak; peak=$(cat "$peak_file"); rm -f "$peak_file"
  read -r wall user sys <<<"$line"
  WALL[$name]=$wall
  CPU[$name]=$(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN{printf "%.0f", (u+s)/w*100}')
  PEAK[$name]=$(( peak / 1024 ))
}

echo "bench: $JOBS jobs, $(nproc) logical processors"
run ours vrl-invoke "$INVOKE" batch_process "$ARGS"
run vips vips bash -c "ls '$IN'/*.jpg | xargs -P $(nproc) -n 1 bash -c 'vips_job \"\$0\"'"

ok=$(ls "$OURS"/*.tiff 2>/dev/null | wc -l); vok=$(ls "$VIPS"/*.tif 2>/dev/null | wc -l)
printf '\n%-6s %8s %8s %10s %7s\n' what "wall s" "CPU %" "peak MB" files
printf '%-6s %8s %8s %10s %7s\n' ours "${WALL[ours]}" "${CPU[ours]}" "${PEAK[ours]}" "$ok"
printf '%-6s %8s %8s %10s %7s\n' vips "${WALL[vips]}" "${CPU[vips]}" "${PEAK[vips]}" "$vok"
awk -v o="${WALL[ours]}" -v v="${WALL[vips]}" 'BEGIN{printf "\nours / vips wall time: %.2f\n", o/v}'
awk -v o="${PEAK[ours]}" -v v="${PEAK[vips]}" 'BEGIN{printf "ours / vips peak memory: %.2f\n", o/v}'
echo "one sheet: $((6891 * 4922 * 3 / 1048576)) MB"
