#!/usr/bin/env bash
# Times the reference export against libvips and ImageMagick doing the same sheet geometry,
# in one run, and prints time and peak memory of each with the ratios. Run by hand:
#   bench/export.sh [runs]
# Reference job: a 6000 x 4000 JPEG to a 600 x 400 mm canvas, frame depth 25 mm, overlap 3 mm,
# back margin 25 mm, mirror wrap, markers and edge label, LZW TIFF. The source carries 250 dpi,
# so the export runs at 250 dpi: picture 5965 x 3996, border 217, margin 246, sheet 6891 x 4922.
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
RUNS="${1:-3}"
bench_require vips libvips-tools /usr/bin/convert imagemagick /usr/bin/time time "$PHOTO" plasma-workspace-wallpapers
bench_build export_bench
BENCH="$BUILD_DIR/export_bench"
bench_source

SHEET_BYTES=$((6891 * 4922 * 3))

# measure NAME CMD...: best wall time of $RUNS runs and the peak resident size of that run.
declare -A TIME MEM
measure() {
  local name=$1; shift
  local best="" mem=""
  for _ in $(seq "$RUNS"); do
    sync
    local line
    line=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >/dev/null | tail -1)
    local t=${line% *} m=${line#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; mem=$m; fi
  done
  TIME[$name]=$best
  MEM[$name]=$mem
}

vips_chain() {
  vips resize "$SRC" "$OUT/v-pic.v" 0.99416666666667 --vscale 0.999 --kernel lanczos3
  vips embed "$OUT/v-pic.v" "$OUT/v-wrap.v" 217 217 6399 4430 --extend mirror
  vips embed "$OUT/v-wrap.v" "$OUT/v-sheet.v" 246 246 6891 4922 --extend background --background "255 255 255"
  vips tiffsave "$OUT/v-sheet.v" "$OUT/vips.tif" --compression lzw --predictor horizontal
  rm -f "$OUT"/v-*.v
}
export -f vips_chain
export SRC OUT

im_chain() {
  /usr/bin/convert "$SRC" -filter Lanczos -resize '5965x3996!' \
    -virtual-pixel mirror -set option:distort:viewport 6399x4430-217-217 -distort SRT 0 +repage \
    -bordercolor white -border 246 \
    -compress lzw -define tiff:predictor=2 "$OUT/im.tif"
}
export -f im_chain

echo "bench: $RUNS runs each, best time, $(nproc) cores"
measure ours      "$BENCH" "$SRC" "$OUT/ours.tif"
measure vips      bash -c vips_chain
measure magick    bash -c im_chain
measure ours_jpeg "$BENCH" "$SRC" "$OUT/ours.jpg" --format jpeg
measure ours_pdf  "$BENCH" "$SRC" "$OUT/ours.pdf" --format pdf
measure ours_cross "$BENCH" "$SRC" "$OUT/ours-cross.tif" --crosswise

for f in ours.tif vips.tif im.tif; do
  printf '  %-10s %s\n' "$f" "$(identify -format '%wx%h %[tiff:rows-per-strip] rows/strip' "$OUT/$f" 2>/dev/null || true)"
done
printf '\n%-18s %9s %10s %12s\n' "what" "time s" "peak MB" "peak/sheet"
for k in ours vips magick ours_jpeg ours_pdf ours_cross; do
  awk -v k="$k" -v t="${TIME[$k]}" -v m="${MEM[$k]}" -v s="$SHEET_BYTES" \
    'BEGIN{printf "%-18s %9.2f %10.1f %12.2f\n", k, t, m/1024, m*1024/s}'
done
awk -v o="${TIME[ours]}" -v v="${TIME[vips]}" -v i="${TIME[magick]}" \
  'BEGIN{printf "\nours / vips time: %.2f   ours / magick time: %.2f\n", o/v, o/i}'
awk -v o="${MEM[ours]}" -v v="${MEM[vips]}" -v i="${MEM[magick]}" \
  'BEGIN{printf "ours / vips peak: %.2f   ours / magick peak: %.2f\n", o/v, o/i}'
echo "timing line of one TIFF export:"
VRL_EXPORT_TIMING=1 "$BENCH" "$SRC" "$OUT/ours.tif" 2>&1 >/dev/null | sed 's/^/  /'
