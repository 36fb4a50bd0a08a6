#!/usr/bin/env bash
# Runs a fixed set of exports through build/export_bench and build/vrl-invoke (every format and
# wrap, crosswise, calibration factors, direction marker, triptych, multi-panel with the panel
# diagram, batch, collage, calibration pattern, previews) and prints the sha256 of every output.
# For refactors that must not move a byte: run it on a build from before and from after, diff.
#   tools/output_hashes.sh BUILD_DIR OUT_DIR > hashes.txt
# Needs vips (libvips-tools) and the wallpaper photographs (plasma-workspace-wallpapers), as the
# benchmarks do; the reference source is made once by bench/common.sh's bench_source.
# Logs are compared with the run's folder and timings taken out and their lines sorted (batch
# events arrive in the order the jobs finish).
set -uo pipefail
B=$(realpath "$1"); O=$(realpath -m "$2")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
if [ ! -f "$ROOT/bench/out/source-6000x4000.jpg" ]; then
  (cd "$ROOT" && set -e && source bench/common.sh && bench_source)
fi
rm -rf "$O"; mkdir -p "$O/src"
REF=$ROOT/bench/out/source-6000x4000.jpg
cp /usr/share/wallpapers/Path/contents/images/1280x800.jpg "$O/src/w.jpg"
vips copy "$O/src/w.jpg" "$O/src/w.png" 2>/dev/null; vips copy "$O/src/w.jpg" "$O/src/v.png" 2>/dev/null
vips copy "$O/src/w.jpg" "$O/src/w.tif" 2>/dev/null
EB=$B/export_bench
# reference jobs
for f in tiff jpeg pdf; do $EB $REF "$O/ref.$f" --format $f >/dev/null || echo "FAIL ref $f"; done
$EB $REF "$O/ref-cross.tif" --crosswise >/dev/null || echo FAIL cross
# wrap matrix on a smaller source
for s in w.jpg w.png w.tif; do
 for f in tiff jpeg pdf; do
  for w in mirror stretch averageColor solidColor imageWrap; do
   $EB "$O/src/$s" "$O/m-$s-$w.$f" --format $f --wrap $w >/dev/null || echo "FAIL $s $f $w"
  done
 done
done
$EB "$O/src/w.jpg" "$O/x-unc.tif" --uncompressed >/dev/null
$EB "$O/src/w.jpg" "$O/x-dir.tif" --direction --factors 1.02 0.97 >/dev/null
$EB "$O/src/w.jpg" "$O/x-dircross.jpg" --format jpeg --direction --crosswise --factors 1.02 0.97 >/dev/null
$EB "$O/src/w.jpg" "$O/x-nolabel.pdf" --format pdf --no-label >/dev/null
# whole commands through the table
I=$B/vrl-invoke
export XDG_DATA_HOME=$O/xdg; mkdir -p $XDG_DATA_HOME
CAN='{"widthMm":400,"heightMm":300,"frameDepthMm":20,"overlapMm":3,"backMarginMm":15,"wrapMethod":{"type":"mirror"},"outputDpi":150}'
MK='{"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[91,156,245],"lineWidth":0.2,"showHangingPoints":true}'
EL='{"enabled":true,"fields":["fileName","format","dpiInfo"],"position":"bottom","alignment":"left","fontColor":{"type":"autoContrast"},"customText":"","photographerName":""}'
for f in tiff jpeg pdf; do
 EC="{\"format\":\"$f\",\"jpegQuality\":95,\"includeMarkers\":true,\"tiffCompression\":true}"
 $I export_canvas "{\"imagePath\":\"$O/src/w.jpg\",\"outputPath\":\"$O/c-canvas.$f\",\"config\":$CAN,\"exportConfig\":$EC,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL}" > "$O/c-canvas-$f.log"
 mkdir -p $O/trip-$f $O/multi-$f $O/batch-$f
 $I export_triptych "{\"imagePath\":\"$O/src/w.jpg\",\"outputDir\":\"$O/trip-$f\",\"config\":$CAN,\"triptychConfig\":{\"mode\":\"equal\",\"panelCount\":3,\"gapMm\":10,\"offsetsMm\":[]},\"exportConfig\":$EC,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL}" > "$O/c-trip-$f.log"
 $I export_multi_panel "{\"imagePath\":\"$O/src/w.jpg\",\"outputDir\":\"$O/multi-$f\",\"multiPanelConfig\":{\"panels\":[{\"index\":0,\"widthMm\":200,\"heightMm\":300},{\"index\":1,\"widthMm\":200,\"heightMm\":300}],\"layout\":{\"type\":\"horizontal\"},\"gapMm\":10},\"panelRects\":[{\"index\":0,\"x\":0,\"y\":0,\"width\":600,\"height\":800},{\"index\":1,\"x\":640,\"y\":0,\"width\":600,\"height\":800}],\"canvasConfig\":$CAN,\"exportConfig\":$EC,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL}" > "$O/c-multi-$f.log"
 $I batch_process "{\"jobs\":[{\"inputPath\":\"$O/src/w.jpg\",\"outputDir\":\"$O/batch-$f\"},{\"inputPath\":\"$O/src/v.png\",\"outputDir\":\"$O/batch-$f\"}],\"config\":$CAN,\"exportConfig\":$EC,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL}" > "$O/c-batch-$f.log"
 $I export_collage "{\"collageConfig\":{\"items\":[{\"id\":\"a\",\"imagePath\":\"$O/src/w.jpg\",\"x\":10,\"y\":10,\"widthMm\":150,\"heightMm\":100,\"rotation\":5,\"zIndex\":0,\"opacity\":1,\"border\":{\"widthMm\":2,\"color\":\"#ff8800\"}}],\"backgroundColor\":\"#336699\"},\"canvasConfig\":$CAN,\"exportConfig\":$EC,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL,\"outputPath\":\"$O/c-collage.$f\"}" > "$O/c-collage-$f.log"
done
$I export_calibration_pattern "{\"widthMm\":300,\"heightMm\":200,\"variant\":\"sparse\",\"lang\":\"en\",\"unit\":\"metric\",\"outputPath\":\"$O/c-calib.jpg\"}" > "$O/c-calib.log"
$I prepare_canvas "{\"imagePath\":\"$O/src/w.jpg\",\"config\":$CAN,\"markerConfig\":$MK,\"edgeLabelConfig\":$EL,\"fileName\":\"w.jpg\"}" > "$O/c-prepare.log"
ELD='{"enabled":true,"fields":["fileName","panelDiagram"],"position":"bottom","alignment":"right","fontColor":{"type":"autoContrast"},"customText":"","photographerName":""}'
MPC='{"panels":[{"index":0,"widthMm":200,"heightMm":300},{"index":1,"widthMm":200,"heightMm":300},{"index":2,"widthMm":150,"heightMm":200}],"layout":{"type":"grid","columns":2},"gapMm":10}'
mkdir -p $O/multi-diag
$I export_multi_panel "{\"imagePath\":\"$O/src/w.jpg\",\"outputDir\":\"$O/multi-diag\",\"multiPanelConfig\":$MPC,\"panelRects\":[{\"index\":0,\"x\":0,\"y\":0,\"width\":400,\"height\":600},{\"index\":1,\"x\":420,\"y\":0,\"width\":400,\"height\":600},{\"index\":2,\"x\":0,\"y\":610,\"width\":150,\"height\":180}],\"canvasConfig\":$CAN,\"exportConfig\":{\"format\":\"tiff\",\"jpegQuality\":95,\"includeMarkers\":true},\"markerConfig\":$MK,\"edgeLabelConfig\":$ELD}" > "$O/c-multi-diag.log"
$I prepare_canvas "{\"imagePath\":\"$O/src/w.jpg\",\"config\":$CAN,\"markerConfig\":$MK,\"edgeLabelConfig\":$ELD,\"fileName\":\"w.jpg\",\"multiPanelConfig\":$MPC,\"currentPanelIndex\":1}" > "$O/c-prepare-diag.log"
$I generate_thumbnail "{\"path\":\"$O/src/w.jpg\"}" > "$O/c-thumb.log"
$I generate_source_preview "{\"path\":\"$O/src/w.png\"}" > "$O/c-srcprev.log"
$I load_image "{\"path\":\"$O/src/w.tif\"}" > "$O/c-load.log"
rm -rf "$XDG_DATA_HOME"
cd "$O" && find . -type f ! -path './src/*' | sort | while read -r f; do
  # replace the run's folder in logs so they compare across runs
  if [[ $f == *.log ]]; then sed "s#$O#OUT#g; s#\"elapsedMs\":[0-9.]*#E#g" "$f" | sort | sha256sum | sed "s#-#$f#"; else sha256sum "$f"; fi
done
