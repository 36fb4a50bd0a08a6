#!/usr/bin/env bash
# Exports a photograph once per wrap through vrl-invoke (mirror with feather 0, 3 and 40, solid
# colour, stretch, average colour) as 600 x 400 mm JPEG sheets at 100 dpi with fold lines, and
# cuts an overview and the top-left corner of each into tests/artifacts/render_wraps/
# (git-ignored) for a look with an image viewer. Usage: render_wraps.sh [PHOTO.jpg]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${VRL_BUILD_DIR:-build}"
PHOTO="${1:-/usr/share/wallpapers/Path/contents/images/2560x1600.jpg}"
OUT=tests/artifacts/render_wraps
mkdir -p "$OUT"
cmake --build "$BUILD_DIR" -j4 --target vrl-invoke >/dev/null

export_one() {  # NAME WRAP-JSON FEATHER
  local name=$1 wrap=$2 feather=$3
  local args
  args=$(python3 - "$PHOTO" "$PWD/$OUT/$name.jpg" "$wrap" "$feather" <<'PY'
import json, sys
photo, out, wrap, feather = sys.argv[1], sys.argv[2], json.loads(sys.argv[3]), int(sys.argv[4])
print(json.dumps({
    "imagePath": photo, "outputPath": out, "feather": feather,
    "config": {"widthMm": 600, "heightMm": 400, "frameDepthMm": 25, "overlapMm": 3, "backMarginMm": 25,
               "wrapMethod": wrap, "outputDpi": 100},
    "exportConfig": {"format": "jpeg", "jpegQuality": 95, "includeMarkers": True},
    "markerConfig": {"showCutLines": True, "showFoldLines": True, "showStapleMarks": False,
                     "stapleSpacingMm": 50, "lineColor": [255, 0, 255], "lineWidth": 0.2},
    "edgeLabelConfig": {"enabled": False, "fields": [], "position": "bottom", "alignment": "left",
                        "fontColor": {"type": "autoContrast"}, "customText": "", "photographerName": ""}}))
PY
)
  "$BUILD_DIR/vrl-invoke" export_canvas "$args" | tail -1 | cut -c1-80
  convert "$OUT/$name.jpg" -resize 1000x "$OUT/${name}_overview.png"
  # At 100 dpi the border starts 98 px in (back margin) and is 87 px wide (frame depth less
  # overlap). Top-left corner square with both folds, and the left fold halfway down, enlarged.
  convert "$OUT/$name.jpg" -crop 240x240+80+80 +repage -scale 300% "$OUT/${name}_corner.png"
  convert "$OUT/$name.jpg" -crop 240x240+80+680 +repage -scale 300% "$OUT/${name}_left.png"
}

export_one mirror_f0 '{"type":"mirror"}' 0
export_one mirror_f3 '{"type":"mirror"}' 3
export_one mirror_f40 '{"type":"mirror"}' 40
export_one solid '{"type":"solidColor","color":"#2a6f97"}' 0
export_one stretch '{"type":"stretch"}' 0
export_one average '{"type":"averageColor"}' 0
ls "$OUT"
