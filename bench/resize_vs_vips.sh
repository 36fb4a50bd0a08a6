#!/usr/bin/env bash
# Resize benchmark, ours against `vips resize`, in one run on the same 6000 x 4000 picture:
# Lanczos3 to 5965 x 3996 (the reference export at 250 dpi) and to 1000 x 667, on all cores and
# on one thread. Installs libvips-tools when it is missing. Run by hand: bench/resize_vs_vips.sh
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
bench_require vips libvips-tools
bench_build bench_resize

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
REPS=${REPS:-5}

"$BUILD_DIR/bench_resize" --write-source "$WORK/src.ppm" --reps "$REPS" | tee "$WORK/ours.txt"
# vips' own format is memory-mapped, so load and save cost little; a plain copy is timed as the
# I/O baseline and subtracted.
vips copy "$WORK/src.ppm" "$WORK/src.v"

best_of() {  # best wall time in seconds of REPS runs of the command
  local best=""
  for _ in $(seq "$REPS"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(python3 -c "t=$t1-$t0; b='$best'; print(t if not b else min(t, float(b)))")
  done
  echo "$best"
}

CORES=$(nproc)
for threads in "$CORES" 1; do
  export VIPS_CONCURRENCY=$threads
  base=$(best_of vips copy "$WORK/src.v" "$WORK/copy.v")
  for target in 5965x3996 1000x667; do
    w=${target%x*}; h=${target#*x}
    hs=$(python3 -c "print($w/6000)"); vs=$(python3 -c "print($h/4000)")
    t=$(best_of vips resize "$WORK/src.v" "$WORK/out.v" "$hs" --vscale "$vs" --kernel lanczos3)
    size=$(vipsheader -f width "$WORK/out.v")x$(vipsheader -f height "$WORK/out.v")
    ours=$(awk -v th="$threads" -v tg="$target" '$2==th && $3==tg {print $4}' "$WORK/ours.txt")
    python3 - "$threads" "$target" "$size" "$t" "$base" "$ours" <<'PY'
import sys
threads, target, size, t, base, ours = sys.argv[1], sys.argv[2], sys.argv[3], *map(float, sys.argv[4:])
vips = max(t - base, 1e-6)
print(f"vips {threads} {size} {vips:.4f} {24.0 / vips:.1f}   (raw {t:.4f}, copy {base:.4f})")
print(f"ratio threads={threads} {target}: vips/ours = {vips / ours:.2f}  (>1: ours faster)")
PY
  done
done
