#!/usr/bin/env bash
# Builds render_sheet, renders the check sheet and cuts an overview and detail views from it
# into tests/artifacts/render_sheet/ (git-ignored) for a look with an image viewer.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${VRL_BUILD_DIR:-build}"
OUT=tests/artifacts/render_sheet
mkdir -p "$OUT"
cmake --build "$BUILD_DIR" -j8 --target render_sheet >/dev/null
"$BUILD_DIR"/test-tools/render_sheet "$OUT/sheet.png"
convert "$OUT/sheet.png" -resize 1600x "$OUT/overview.png"
# Lower left corner: print-direction marker, captions, cut and fold lines, staple marks.
convert "$OUT/sheet.png" -gravity SouthWest -crop 1100x800+0+0 +repage "$OUT/corner_lower_left.png"
# Top margin at the left fold: fold ticks, hanging point, the top label's start.
convert "$OUT/sheet.png" -crop 1400x700+500+0 +repage "$OUT/top_left_margin.png"
# Bottom margin in the middle: the logo.
convert "$OUT/sheet.png" -gravity South -crop 2400x700+0+0 +repage "$OUT/bottom_middle.png"
# Left margin in the middle: the upward label.
convert "$OUT/sheet.png" -gravity West -crop 700x2600+0+0 +repage -resize 50% "$OUT/left_middle.png"
ls "$OUT"
