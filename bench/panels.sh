#!/usr/bin/env bash
# Time and peak memory of the exports that cut several pictures from one large source: multi-panel
# (3 and 8 panels side by side), triptych (3 parts), collage (two items and the background) and
# the magnifier's full-size preview, for the source as a baseline JPEG, a progressive JPEG, a PNG
# and a TIFF. Run by hand, before and after a change, and compare (VRL_INVOKE_BIN runs another
# build's vrl-invoke, e.g. one of the commit before):
#   bench/panels.sh [runs]
# Source: the bench photograph enlarged to 12240 x 7650 (94 MP, 281 MB decoded). Panels are
# 300 x 600 mm faces at up to 300 dpi (3 panels: sheets of 4370 x 7913).
set -euo pipefail
# shellcheck source=bench/common.sh
source "$(dirname "$0")/common.sh"
RUNS="${1:-1}"
bench_require vips libvips-tools /usr/bin/time time "$PHOTO" plasma-workspace-wallpapers
bench_build vrl-invoke
INVOKE="${VRL_INVOKE_BIN:-$BUILD_DIR/vrl-invoke}"
SRC_DIR="$OUT/panels-in"
mkdir -p "$SRC_DIR"
if [ ! -f "$SRC_DIR/big.tif" ]; then
  vips resize "$PHOTO" "$SRC_DIR/up.v" 4.78125 --kernel lanczos3
  vips copy "$SRC_DIR/up.v" "$SRC_DIR/big.jpg[Q=92,strip]"
  vips copy "$SRC_DIR/up.v" "$SRC_DIR/big-progressive.jpg[Q=92,strip,interlace]"
  vips copy "$SRC_DIR/up.v" "$SRC_DIR/big.png[compression=6]"
  vips copy "$SRC_DIR/up.v" "$SRC_DIR/big.tif"
  rm -f "$SRC_DIR/up.v"
fi
W=12240
H=7650
RUN_DIR=$(mktemp -d)
trap 'rm -rf "$RUN_DIR"' EXIT
export XDG_DATA_HOME="$RUN_DIR/xdg"
mkdir -p "$XDG_DATA_HOME"

CAN='{"widthMm":900,"heightMm":600,"frameDepthMm":20,"overlapMm":3,"backMarginMm":15,"wrapMethod":{"type":"mirror"},"outputDpi":300}'
MK='{"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[91,156,245],"lineWidth":0.2,"showHangingPoints":true}'
EL='{"enabled":true,"fields":["fileName","panelDiagram"],"position":"bottom","alignment":"right","fontColor":{"type":"autoContrast"},"customText":"","photographerName":""}'
EC='{"format":"tiff","jpegQuality":95,"includeMarkers":true,"tiffCompression":true}'

# multi_args SRC N: N panels side by side over the whole height.
multi_args() {
  local src=$1 n=$2 pw=$((W / $2)) panels="" rects=""
  for ((i = 0; i < n; i++)); do
    [ "$i" -gt 0 ] && panels+="," && rects+=","
    panels+="{\"index\":$i,\"widthMm\":300,\"heightMm\":600}"
    rects+="{\"index\":$i,\"x\":$((i * pw)),\"y\":0,\"width\":$((pw - 20)),\"height\":$H}"
  done
  echo "{\"imagePath\":\"$src\",\"outputDir\":\"$RUN_DIR\",\"multiPanelConfig\":{\"panels\":[$panels],\"layout\":{\"type\":\"horizontal\"},\"gapMm\":10},\"panelRects\":[$rects],\"canvasConfig\":$CAN,\"exportConfig\":$EC,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL}"
}
trip_args() {
  echo "{\"imagePath\":\"$1\",\"outputDir\":\"$RUN_DIR\",\"config\":$CAN,\"triptychConfig\":{\"mode\":\"equal\",\"panelCount\":3,\"gapMm\":10,\"offsetsMm\":[]},\"exportConfig\":$EC,\"markerConfig\":$MK}"
}
collage_args() {
  local items="{\"id\":\"a\",\"imagePath\":\"$1\",\"x\":10,\"y\":10,\"widthMm\":280,\"heightMm\":380,\"rotation\":0,\"zIndex\":0,\"opacity\":1,\"cropRect\":{\"x\":100,\"y\":50,\"width\":5000,\"height\":7000}},{\"id\":\"b\",\"imagePath\":\"$1\",\"x\":300,\"y\":10,\"widthMm\":290,\"heightMm\":190,\"rotation\":3,\"zIndex\":1,\"opacity\":1}"
  echo "{\"collageConfig\":{\"items\":[$items],\"backgroundColor\":\"#336699\",\"backgroundImagePath\":\"$1\",\"backgroundScale\":1.2},\"canvasConfig\":${CAN/900/600},\"exportConfig\":$EC,\"markerConfig\":$MK,\"outputPath\":\"$RUN_DIR/collage.tif\"}"
}
magnifier_args() {
  echo "{\"imagePath\":\"$1\",\"config\":$CAN,\"fileName\":\"big\",\"previewLongEdge\":8000,\"fullSource\":true}"
}

# measure CMD ARGS: best wall time of $RUNS runs and the peak resident size of that run.
measure() {
  local best="" mem=""
  for _ in $(seq "$RUNS"); do
    sync
    local line t m
    line=$(/usr/bin/time -f "%e %M" "$INVOKE" "$1" "$2" 2>&1 >/dev/null | tail -1)
    t=${line% *} m=${line#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; mem=$m; fi
  done
  printf "%8.2f s %8d MB" "$best" $((mem / 1024))
}

printf "%-22s %-24s %s\n" "job" "source" "best time, peak memory"
for f in big.jpg big-progressive.jpg big.png big.tif; do
  s="$SRC_DIR/$f"
  printf "%-22s %-24s %s\n" "multi-panel 3" "$f" "$(measure export_multi_panel "$(multi_args "$s" 3)")"
  printf "%-22s %-24s %s\n" "multi-panel 8" "$f" "$(measure export_multi_panel "$(multi_args "$s" 8)")"
  printf "%-22s %-24s %s\n" "triptych 3" "$f" "$(measure export_triptych "$(trip_args "$s")")"
  printf "%-22s %-24s %s\n" "collage" "$f" "$(measure export_collage "$(collage_args "$s")")"
  printf "%-22s %-24s %s\n" "magnifier preview" "$f" "$(measure prepare_canvas "$(magnifier_args "$s")")"
done
