#!/usr/bin/env bash
# Times our export against libvips and sharp doing the same sheet geometry, in one run, and
# prints time and peak memory of each. Run by hand:
#   bench/export.sh [runs]
# Reference job: a real progressive 5120 x 2880 JPEG to a 600 x 400 mm canvas, frame depth 25 mm,
# overlap 3 mm, back margin 25 mm, mirror wrap, markers and edge label, LZW TIFF: 180 dpi, sheet
# 4960 x 3543. Large job: the same photograph enlarged to a 20000 x 11250 baseline JPEG, to
# 1500 x 1000 mm: 284 dpi, sheet 17891 x 12300 (660 MB).
# libvips runs as its command-line chain (extract, resize lanczos3, embed mirror, embed white,
# tiffsave lzw with the horizontal predictor); sharp (npm, its own libvips) as bench/sharp_job.cjs,
# installed into a folder of the bench's own outside the build ($SHARP_DIR).
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
RUNS="${1:-3}"
REF=/usr/share/wallpapers/Flow/contents/images/5120x2880.jpg
bench_require vips libvips-tools /usr/bin/time time node nodejs "$REF" plasma-workspace-wallpapers
bench_build export_bench
BENCH="${VRL_BENCH_BIN:-$BUILD_DIR/export_bench}"
export SHARP_DIR="${SHARP_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vorlumen-bench/sharp}"
if [ ! -d "$SHARP_DIR/node_modules/sharp" ]; then
  mkdir -p "$SHARP_DIR"
  (cd "$SHARP_DIR" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install --no-audit --no-fund sharp@0.35 >/dev/null)
fi
mkdir -p "$OUT"
LARGE="$OUT/large-20000x11250.jpg"
if [ ! -f "$LARGE" ]; then
  vips resize "$REF" "$OUT/up.v" 3.90625 --kernel lanczos3
  vips copy "$OUT/up.v" "${LARGE}[Q=90,strip]"
  rm -f "$OUT/up.v"
fi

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

# vips_chain SRC OUT x y w h pw ph k m
vips_chain() {
  local src=$1 out=$2 x=$3 y=$4 w=$5 h=$6 pw=$7 ph=$8 k=$9 m=${10}
  vips extract_area "$src" "$OUT/v-crop.v" "$x" "$y" "$w" "$h"
  vips resize "$OUT/v-crop.v" "$OUT/v-pic.v" "$(awk "BEGIN{printf \"%.12f\", $pw/$w}")" \
    --vscale "$(awk "BEGIN{printf \"%.12f\", $ph/$h}")" --kernel lanczos3
  vips embed "$OUT/v-pic.v" "$OUT/v-wrap.v" "$k" "$k" $((pw + 2 * k)) $((ph + 2 * k)) --extend mirror
  vips embed "$OUT/v-wrap.v" "$OUT/v-sheet.v" "$m" "$m" $((pw + 2 * k + 2 * m)) $((ph + 2 * k + 2 * m)) \
    --extend background --background "255 255 255"
  vips tiffsave "$OUT/v-sheet.v" "$out" --compression lzw --predictor horizontal
  rm -f "$OUT"/v-*.v
}
export -f vips_chain
export OUT

# job NAME SRC [export_bench options]: ours, libvips and sharp on the same geometry.
declare -A SHEET
job() {
  local name=$1 src=$2; shift 2
  local plan
  plan=$("$BENCH" "$src" /dev/null --plan "$@")
  # crop X Y W H picture W H border K margin M sheet W H dpi D
  read -r _ x y w h _ pw ph _ k _ m _ sw sh _ dpi <<<"$plan"
  echo "$name: $plan"
  SHEET[$name]=$((sw * sh * 3))
  measure "$name ours" "$BENCH" "$src" "$OUT/$name-ours.tif" "$@"
  measure "$name vips" bash -c 'vips_chain "$@"' _ "$src" "$OUT/$name-vips.tif" "$x" "$y" "$w" "$h" "$pw" "$ph" "$k" "$m"
  measure "$name sharp" node bench/sharp_job.cjs "$src" "$OUT/$name-sharp.tif" "$x" "$y" "$w" "$h" "$pw" "$ph" "$k" "$m"
  for t in ours vips sharp; do
    printf '  %-6s %s\n' "$t" "$(vipsheader "$OUT/$name-$t.tif" 2>/dev/null || echo '?')"
  done
  echo "  timing line of one TIFF export:"
  VRL_EXPORT_TIMING=1 "$BENCH" "$src" "$OUT/$name-ours.tif" "$@" 2>&1 >/dev/null | sed 's/^/    /'
}

echo "bench: $RUNS runs each, best time, $(nproc) cores; vips $(vips --version | cut -d- -f2), sharp $(node -p "require(process.env.SHARP_DIR + '/node_modules/sharp').versions.sharp + ' (libvips ' + require(process.env.SHARP_DIR + '/node_modules/sharp').versions.vips + ')'")"
job reference "$REF"
job large "$LARGE" --size 1500 1000
measure "reference ours jpeg" "$BENCH" "$REF" "$OUT/reference-ours.jpg" --format jpeg
measure "reference ours pdf" "$BENCH" "$REF" "$OUT/reference-ours.pdf" --format pdf
measure "reference ours crosswise" "$BENCH" "$REF" "$OUT/reference-ours-cross.tif" --crosswise

printf '\n%-26s %9s %10s %12s %10s\n' "what" "time s" "peak MB" "peak/sheet" "time/ours"
for j in reference large; do
  for t in ours vips sharp; do
    awk -v k="$j $t" -v t="${TIME[$j $t]}" -v m="${MEM[$j $t]}" -v s="${SHEET[$j]}" -v o="${TIME[$j ours]}" \
      'BEGIN{printf "%-26s %9.2f %10.1f %12.2f %10.2f\n", k, t, m/1024, m*1024/s, t/o}'
  done
done
for k in "reference ours jpeg" "reference ours pdf" "reference ours crosswise"; do
  awk -v k="$k" -v t="${TIME[$k]}" -v m="${MEM[$k]}" -v s="${SHEET[reference]}" \
    'BEGIN{printf "%-26s %9.2f %10.1f %12.2f\n", k, t, m/1024, m*1024/s}'
done
for j in reference large; do
  awk -v j="$j" -v o="${TIME[$j ours]}" -v v="${TIME[$j vips]}" -v s="${TIME[$j sharp]}" \
    'BEGIN{printf "%s: ours / vips time %.2f, ours / sharp time %.2f\n", j, o/v, o/s}'
done
