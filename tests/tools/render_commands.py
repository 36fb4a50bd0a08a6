#!/usr/bin/env python3
"""Runs the print commands through build/vrl-invoke on real photographs and turns every output
into a viewable PNG under tests/artifacts/render_commands/ (git-ignored), for a look by eye.

Covers: single export with logo, back side, every edge-label side and alignment, crosswise with
the print-direction marker, HEIC, portrait, CMYK and EXIF-rotated sources; triptychs of 3 and 5
panels; multi-panel grid and irregular sets; canvas preview and assembly view; collage export
and preview; crosswise triptych (PDF), multi-panel and collage; both calibration patterns; a
batch. Usage: render_commands.py [GROUP ...], groups: single labels crosswise sources triptych
multi previews collage cross_sets calibration batch (all when none is named).
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
BUILD = os.environ.get("VRL_BUILD_DIR", os.path.join(ROOT, "build"))
OUT = os.path.join(ROOT, "tests", "artifacts", "render_commands")
WALL = "/usr/share/wallpapers"
AUTUMN = f"{WALL}/Autumn/contents/images/1920x1080.jpg"
CUPS = f"{WALL}/ColorfulCups/contents/images/2560x1600.jpg"
WATER = f"{WALL}/BytheWater/contents/images/1920x1080.jpg"
FONT = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf"

DATA_HOME = tempfile.mkdtemp(prefix="vrl-render-")
ENV = dict(os.environ, XDG_DATA_HOME=DATA_HOME)


def run(*cmd):
    subprocess.run(cmd, check=True)


def invoke(command, args):
    p = subprocess.run([os.path.join(BUILD, "vrl-invoke"), command, json.dumps(args)],
                       env=ENV, capture_output=True, text=True)
    last = p.stdout.strip().splitlines()[-1] if p.stdout.strip() else p.stderr
    kind, _, body = last.partition(" ")
    print(f"{command}: {kind} {body[:160]}")
    if kind != "ok":
        raise SystemExit(f"{command} failed: {body}")
    return json.loads(body)


def to_png(src, name, width=1400):
    """Any output file to a PNG of at most `width` pixels across."""
    dst = os.path.join(OUT, name + ".png")
    if src.endswith(".pdf"):
        base = os.path.join(OUT, name + "_pdf")
        run("pdftoppm", "-png", "-singlefile", "-scale-to", str(width), src, base)
        os.replace(base + ".png", dst)
    else:
        run("convert", src + ("[0]" if src.endswith((".tiff", ".tif")) else ""),
            "-resize", f"{width}x{width}>", dst)
    return dst


def crop_png(src, name, geometry, scale=None):
    dst = os.path.join(OUT, name + ".png")
    cmd = ["convert", src + ("[0]" if src.endswith(".tiff") else ""), "-crop", geometry, "+repage"]
    if scale:
        cmd += ["-resize", scale]
    run(*cmd, dst)
    return dst


def data_url_to_file(url, name):
    head, _, b64 = url.partition(",")
    path = os.path.join(OUT, name + ".jpg")
    with open(path, "wb") as f:
        f.write(base64.b64decode(b64))
    return path


def canvas(w=600, h=400, dpi=100, wrap=None, depth=25, overlap=3, margin=25):
    return {"widthMm": w, "heightMm": h, "frameDepthMm": depth, "overlapMm": overlap,
            "backMarginMm": margin, "wrapMethod": wrap or {"type": "mirror"}, "outputDpi": dpi}


MARKERS = {"showCutLines": True, "showFoldLines": True, "showStapleMarks": True,
           "stapleSpacingMm": 50, "lineColor": [91, 156, 245], "lineWidth": 0.2,
           "showImageBorder": False, "showHangingPoints": True, "showPrintDirection": True}


def label(position="bottom", alignment="left", fields=None, enabled=True):
    return {"enabled": enabled, "fields": fields or ["fileName", "format", "dpiInfo", "date", "customText"],
            "position": position, "alignment": alignment, "fontColor": {"type": "autoContrast"},
            "customText": f"{position}/{alignment}", "photographerName": "A. Fotograf"}


def export_cfg(fmt="jpeg"):
    return {"format": fmt, "jpegQuality": 92, "includeMarkers": True, "tiffCompression": True}


def sources():
    src = os.path.join(OUT, "src")
    os.makedirs(src, exist_ok=True)
    s = {"autumn": AUTUMN, "cups": CUPS, "water": WATER}
    s["portrait"] = os.path.join(src, "autumn_portrait.jpg")
    run("convert", AUTUMN, "-rotate", "90", s["portrait"])
    # Stored landscape, EXIF says "turn 90 clockwise to view".
    s["exif6"] = os.path.join(src, "autumn_exif6.jpg")
    shutil.copy(AUTUMN, s["exif6"])
    run("exiftool", "-q", "-overwrite_original", "-Orientation#=6", s["exif6"])
    s["cmyk"] = os.path.join(src, "cups_cmyk.jpg")
    run("convert", CUPS, "-colorspace", "CMYK", s["cmyk"])
    ppm = os.path.join(src, "cups.ppm")
    run("convert", CUPS, "-strip", "-resize", "1600x", "ppm:" + ppm)
    s["heic"] = os.path.join(src, "cups.heic")
    run("cmake", "--build", BUILD, "-j4", "--target", "make_heic")
    run(os.path.join(BUILD, "test-tools", "make_heic"), ppm, s["heic"])
    s["logo"] = os.path.join(src, "logo.png")
    run("convert", "-size", "600x200", "xc:none", "-fill", "#c03020", "-draw", "polygon 40,180 90,20 140,180",
        "-fill", "#2040c0", "-draw", "rectangle 180,40 560,160", "-fill", "white", "-font", FONT,
        "-pointsize", "80", "-gravity", "center", "-annotate", "+90+0", "LOGO", s["logo"])
    return s


def single(s, logo):
    out = os.path.join(OUT, "single_logo.tiff")
    invoke("export_canvas", {
        "imagePath": s["autumn"], "outputPath": out, "config": canvas(dpi=150),
        "exportConfig": export_cfg("tiff"), "markerConfig": MARKERS, "edgeLabelConfig": label(),
        "backsideConfig": {"enabled": True, "mirrored": False, "infoText": ["Rückseite", "Zeile 2"],
                           "logoProfileId": logo["id"]},
        "logoProfile": dict(logo, position="bottomCenter", sizePercent=80, opacity=90)})
    to_png(out, "single_logo")
    run("convert", out + "[0]", "-gravity", "South", "-crop", "100%x18%+0+0", "+repage",
        "-resize", "1400x", os.path.join(OUT, "single_logo_bottom.png"))
    run("convert", out + "[0]", "-gravity", "SouthWest", "-crop", "900x600+0+0", "+repage",
        os.path.join(OUT, "single_logo_corner.png"))


def labels(s):
    for pos in ("top", "bottom", "left", "right"):
        for al in ("left", "center", "right"):
            name = f"label_{pos}_{al}"
            out = os.path.join(OUT, name + ".jpg")
            invoke("export_canvas", {
                "imagePath": s["water"], "outputPath": out, "config": canvas(300, 200, 150),
                "exportConfig": export_cfg(), "markerConfig": dict(MARKERS, showPrintDirection=False),
                "edgeLabelConfig": label(pos, al)})
            to_png(out, name, 1200)


def crosswise(s):
    for fmt in ("jpeg", "pdf"):
        ext = "jpg" if fmt == "jpeg" else "pdf"
        out = os.path.join(OUT, f"crosswise.{ext}")
        invoke("export_canvas", {
            "imagePath": s["autumn"], "outputPath": out, "config": canvas(600, 400, 100),
            "exportConfig": export_cfg(fmt), "markerConfig": MARKERS, "edgeLabelConfig": label("bottom", "left"),
            "orientation": "crosswise"})
        to_png(out, f"crosswise_{fmt}", 1200)
    run("convert", os.path.join(OUT, "crosswise.jpg"), "-gravity", "SouthWest", "-crop", "500x400+0+0",
        "+repage", os.path.join(OUT, "crosswise_corner.png"))


def sources_export(s):
    for key, w, h in (("heic", 600, 400), ("portrait", 400, 600), ("exif6", 600, 400), ("cmyk", 600, 400)):
        out = os.path.join(OUT, f"src_{key}.jpg")
        invoke("export_canvas", {
            "imagePath": s[key], "outputPath": out, "config": canvas(w, h, 80),
            "exportConfig": export_cfg(), "markerConfig": MARKERS, "edgeLabelConfig": label()})
        to_png(out, f"src_{key}", 1000)


def triptychs(s):
    for n, gap, offsets in ((3, 20, [0, 30, 0]), (5, 15, [])):
        d = os.path.join(OUT, f"triptych{n}")
        os.makedirs(d, exist_ok=True)
        res = invoke("export_triptych", {
            "imagePath": s["autumn"], "outputDir": d, "config": canvas(1200, 400, 60),
            "triptychConfig": {"mode": "equal", "panelCount": n, "gapMm": gap, "offsetsMm": offsets},
            "exportConfig": export_cfg(), "markerConfig": MARKERS, "edgeLabelConfig": label()})
        pngs = [to_png(r["outputPath"], f"triptych{n}_p{i + 1}", 600) for i, r in enumerate(res)]
        run("montage", *pngs, "-tile", f"{n}x1", "-geometry", "+8+8", "-background", "#333",
            os.path.join(OUT, f"triptych{n}_all.png"))


def multi(s):
    ident = json.loads(subprocess.run(["identify", "-format", '{"w":%w,"h":%h}', s["cups"]],
                                      capture_output=True, text=True).stdout)
    sets = {
        "grid": {"panels": [{"index": i, "widthMm": 300, "heightMm": 200} for i in range(4)],
                 "layout": {"type": "grid", "columns": 2}, "gapMm": 20},
        "irregular": {"panels": [{"index": 0, "widthMm": 200, "heightMm": 400},
                                 {"index": 1, "widthMm": 400, "heightMm": 300},
                                 {"index": 2, "widthMm": 200, "heightMm": 200}],
                      "layout": {"type": "horizontal"}, "gapMm": 30},
    }
    for name, mp in sets.items():
        wrap = {"type": "imageWrap"} if name == "irregular" else {"type": "mirror"}
        cc = canvas(600, 400, 80, wrap)
        arr = invoke("calculate_panel_arrangement", {
            "multiPanelConfig": mp, "imageWidth": ident["w"], "imageHeight": ident["h"],
            "frameDepthMm": 25, "isImageWrap": wrap["type"] == "imageWrap"})
        d = os.path.join(OUT, f"multi_{name}")
        os.makedirs(d, exist_ok=True)
        res = invoke("export_multi_panel", {
            "imagePath": s["cups"], "outputDir": d, "multiPanelConfig": mp, "panelRects": arr["rects"],
            "canvasConfig": cc, "exportConfig": export_cfg(), "markerConfig": MARKERS,
            "edgeLabelConfig": label(fields=["fileName", "format", "panelDiagram"]),
            "logoProfile": None})
        pngs = [to_png(r["outputPath"], f"multi_{name}_p{i + 1}", 700) for i, r in enumerate(res)]
        tile = "2x2" if name == "grid" else f"{len(pngs)}x1"
        run("montage", *pngs, "-tile", tile, "-geometry", "+8+8", "-background", "#333",
            os.path.join(OUT, f"multi_{name}_all.png"))
        view = invoke("prepare_assembly_view", {
            "imagePath": s["cups"], "multiPanelConfig": mp, "panelRects": arr["rects"], "canvasConfig": cc})
        to_png(data_url_to_file(view["previewDataUrl"], f"assembly_{name}"), f"assembly_{name}")
        prep = invoke("prepare_canvas", {
            "imagePath": s["cups"], "config": cc, "multiPanelConfig": mp, "currentPanelIndex": 1,
            "crop": {k: round(arr["rects"][1][k]) for k in ("x", "y", "width", "height")},
            "edgeLabelConfig": label(fields=["fileName", "panelDiagram"]), "fileName": "cups.jpg"})
        to_png(data_url_to_file(prep["previewDataUrl"], f"prepare_panel_{name}"), f"prepare_panel_{name}")


def previews(s, logo):
    prep = invoke("prepare_canvas", {
        "imagePath": s["autumn"], "config": canvas(600, 400, 300), "markerConfig": MARKERS,
        "edgeLabelConfig": label(), "fileName": "autumn.jpg",
        "logoProfile": dict(logo, position="topCenter", sizePercent=70)})
    to_png(data_url_to_file(prep["previewDataUrl"], "prepare_canvas"), "prepare_canvas")
    prep = invoke("prepare_canvas", {"imagePath": s["heic"], "config": canvas(400, 600, 300)})
    to_png(data_url_to_file(prep["previewDataUrl"], "prepare_canvas_heic"), "prepare_canvas_heic")


def collage_config(s):
    def item(i, path, x, y, w, h, rot=0.0, z=0, border=None, shadow=None, opacity=1.0):
        return {"id": f"i{i}", "imagePath": path, "x": x, "y": y, "widthMm": w, "heightMm": h,
                "cropRect": None, "rotation": rot, "zIndex": z, "border": border, "shadow": shadow,
                "opacity": opacity, "sourcePreview": None}
    border = {"widthMm": 4, "color": "#ffffff"}
    shadow = {"color": "#000000", "blur": 6, "offsetX": 3, "offsetY": 3}
    # 2 x 2 cells of 290 x 190 mm with a 10 mm gap on a 600 x 400 mm face; the last is turned.
    items = [item(0, s["autumn"], 5, 5, 290, 190, border=border, shadow=shadow),
             item(1, s["cups"], 305, 5, 290, 190, border=border, shadow=shadow),
             item(2, s["water"], 5, 205, 290, 190, border=border, shadow=shadow),
             item(3, s["portrait"], 330, 215, 240, 170, rot=12, z=1, border=border, shadow=shadow)]
    return {"items": items, "backgroundColor": "#2b3440", "backgroundImagePath": None}


def collages(s, logo):
    out = os.path.join(OUT, "collage.tiff")
    cc = canvas(600, 400, 100)
    invoke("export_collage", {
        "collageConfig": collage_config(s), "canvasConfig": cc, "exportConfig": export_cfg("tiff"),
        "markerConfig": MARKERS, "edgeLabelConfig": label(), "logoProfile": logo, "outputPath": out})
    to_png(out, "collage", 1400)
    prev = invoke("prepare_collage_preview", {
        "collageConfig": collage_config(s), "canvasConfig": cc, "markerConfig": MARKERS,
        "edgeLabelConfig": label(), "logoProfile": logo})
    to_png(data_url_to_file(prev["previewDataUrl"], "collage_preview"), "collage_preview")


def crosswise_sets(s, logo):
    """Crosswise triptych as PDF, crosswise multi-panel, crosswise collage with image wrap."""
    d = os.path.join(OUT, "triptych_cross")
    os.makedirs(d, exist_ok=True)
    res = invoke("export_triptych", {
        "imagePath": s["cups"], "outputDir": d, "config": canvas(900, 400, 60, {"type": "averageColor"}),
        "triptychConfig": {"mode": "equal", "panelCount": 3, "gapMm": 20, "offsetsMm": []},
        "exportConfig": export_cfg("pdf"), "markerConfig": MARKERS, "edgeLabelConfig": label("top", "right"),
        "orientation": "crosswise"})
    pngs = [to_png(r["outputPath"], f"triptych_cross_p{i + 1}", 500) for i, r in enumerate(res)]
    run("montage", *pngs, "-tile", "3x1", "-geometry", "+8+8", "-background", "#333",
        os.path.join(OUT, "triptych_cross_all.png"))
    mp = {"panels": [{"index": i, "widthMm": 300, "heightMm": 300} for i in range(3)],
          "layout": {"type": "vertical"}, "gapMm": 20}
    arr = invoke("calculate_panel_arrangement", {"multiPanelConfig": mp, "imageWidth": 2560, "imageHeight": 1600,
                                                "frameDepthMm": 25, "isImageWrap": False})
    d = os.path.join(OUT, "multi_cross")
    os.makedirs(d, exist_ok=True)
    res = invoke("export_multi_panel", {
        "imagePath": s["cups"], "outputDir": d, "multiPanelConfig": mp, "panelRects": arr["rects"],
        "canvasConfig": canvas(300, 300, 80, {"type": "solidColor", "color": "#c0ffee"}),
        "exportConfig": export_cfg(), "markerConfig": MARKERS,
        "edgeLabelConfig": label("left", "center", ["fileName", "format", "panelDiagram"]),
        "logoProfile": logo, "orientation": "crosswise"})
    pngs = [to_png(r["outputPath"], f"multi_cross_p{i + 1}", 500) for i, r in enumerate(res)]
    run("montage", *pngs, "-tile", "3x1", "-geometry", "+8+8", "-background", "#333",
        os.path.join(OUT, "multi_cross_all.png"))
    out = os.path.join(OUT, "collage_cross.jpg")
    invoke("export_collage", {
        "collageConfig": dict(collage_config(s), backgroundImagePath=s["water"], backgroundPosX=0.0),
        "canvasConfig": canvas(600, 400, 80, {"type": "imageWrap"}), "exportConfig": export_cfg(),
        "markerConfig": MARKERS, "edgeLabelConfig": label(), "logoProfile": logo, "outputPath": out,
        "orientation": "crosswise"})
    to_png(out, "collage_cross", 1200)


def calibration():
    for variant, lang, unit in (("realistic", "de", "metric"), ("sparse", "en", "imperial"),
                                ("realistic", "en", "imperial"), ("sparse", "de", "metric")):
        name = f"calib_{variant}_{lang}_{unit}"
        out = os.path.join(OUT, name + ".jpg")
        invoke("export_calibration_pattern", {"widthMm": 305, "heightMm": 381, "variant": variant,
                                              "lang": lang, "unit": unit, "outputPath": out})
        to_png(out, name, 1200)
        run("convert", out, "-crop", "700x500+0+0", "+repage", os.path.join(OUT, name + "_corner.png"))


def batch(s):
    d = os.path.join(OUT, "batch")
    os.makedirs(d, exist_ok=True)
    res = invoke("batch_process", {
        "jobs": [{"inputPath": s["autumn"], "outputDir": d},
                 {"inputPath": s["cups"], "outputDir": d, "orientation": "crosswise"},
                 {"inputPath": s["portrait"], "outputDir": d, "config": canvas(300, 450, 60)},
                 {"inputPath": "/nonexistent/x.jpg", "outputDir": d}],
        "config": canvas(500, 300, 60), "exportConfig": export_cfg(), "markerConfig": MARKERS,
        "edgeLabelConfig": label()})
    print(json.dumps(res))
    for f in sorted(os.listdir(d)):
        to_png(os.path.join(d, f), "batch_" + os.path.splitext(f)[0], 900)


def main():
    os.makedirs(OUT, exist_ok=True)
    run("cmake", "--build", BUILD, "-j4", "--target", "vrl-invoke")
    only = set(sys.argv[1:])
    s = sources()
    logo = invoke("upload_logo", {"sourcePath": s["logo"], "name": "Atelier"})
    groups = [("single", lambda: single(s, logo)), ("labels", lambda: labels(s)),
              ("crosswise", lambda: crosswise(s)), ("sources", lambda: sources_export(s)),
              ("triptych", lambda: triptychs(s)), ("multi", lambda: multi(s)),
              ("previews", lambda: previews(s, logo)), ("collage", lambda: collages(s, logo)),
              ("cross_sets", lambda: crosswise_sets(s, logo)),
              ("calibration", calibration), ("batch", lambda: batch(s))]
    for name, fn in groups:
        if not only or name in only:
            fn()
    shutil.rmtree(DATA_HOME, ignore_errors=True)
    print("PNGs in", OUT)


if __name__ == "__main__":
    main()
