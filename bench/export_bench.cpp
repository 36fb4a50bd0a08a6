// Runs the reference export once through export_impl and prints what it wrote.
//   export_bench SOURCE OUTPUT [--format tiff|jpeg|pdf] [--crosswise] [--uncompressed]
//                [--wrap mirror|stretch|averageColor|solidColor|imageWrap] [--no-label]
//                [--direction] [--factors LENGTH WIDTH] [--size WIDTH_MM HEIGHT_MM]
//                [--crop X Y W H] [--plan]
// --plan prints the job's geometry instead of exporting, for the reference tools:
//   crop X Y W H picture W H border K margin M sheet W H dpi D
// Reference job: 600 x 400 mm, frame depth 25 mm, overlap 3 mm, back margin 25 mm, mirror wrap,
// markers and edge label, outputDpi 300.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/export.hpp"
#include "image/decode.hpp"

// Fills one ExportRequest with the reference job, lets the options overwrite single fields in the
// order given, then either prints the plan or runs the export. When an option is repeated, the
// later one wins. The exit code is 2 for bad arguments, 1 when the source cannot be opened for the
// plan or the export fails, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SOURCE OUTPUT [--format tiff|jpeg|pdf] [--crosswise] [--uncompressed] [--wrap KIND] [--no-label]\n", argv[0]);
        return 2;
    }
    vrl::commands::ExportRequest r;
    r.image_path = argv[1];
    r.output_path = argv[2];
    r.canvas = vrl::model::CanvasConfig{};  // 600 x 400, 25, 3, 25, mirror, 300
    r.export_config.format = vrl::model::ExportFormat::Tiff;
    r.export_config.include_markers = true;
    r.edge_label.enabled = true;
    r.edge_label.fields = {vrl::model::EdgeLabelField::FileName, vrl::model::EdgeLabelField::Format,
                           vrl::model::EdgeLabelField::DpiInfo, vrl::model::EdgeLabelField::Date};
    // The request carries the bare file name, so "/a/b/photo.jpg" becomes "photo.jpg"; a path
    // without a slash is used whole.
    const char* slash = std::strrchr(argv[1], '/');
    r.file_name = slash ? slash + 1 : argv[1];
    bool plan = false;
    for (int i = 3; i < argc; ++i) {
        std::string a = argv[i];
        // An option that takes values first checks that enough arguments are left. When they are
        // not, the condition is false and the word falls through to the last branch: --crop
        // followed by three numbers at the end of the line is reported as unknown and ends with 2.
        if (a == "--format" && i + 1 < argc) {
            std::string f = argv[++i];
            r.export_config.format = f == "jpeg" ? vrl::model::ExportFormat::Jpeg
                                     : f == "pdf" ? vrl::model::ExportFormat::Pdf
                                                  : vrl::model::ExportFormat::Tiff;
        } else if (a == "--crosswise") {
            r.crosswise = true;
        } else if (a == "--uncompressed") {
            r.export_config.tiff_compression = false;
        } else if (a == "--direction") {
            r.markers.show_print_direction = true;
        } else if (a == "--factors" && i + 2 < argc) {
            // The values are read in separate statements because each read moves i; the first is
            // the length factor, the second the width factor. atof gives 0 for text that is not a
            // number.
            r.factor_length = std::atof(argv[++i]);
            r.factor_width = std::atof(argv[++i]);
        } else if (a == "--size" && i + 2 < argc) {
            r.canvas.width_mm = std::atof(argv[++i]);
            r.canvas.height_mm = std::atof(argv[++i]);
        } else if (a == "--crop" && i + 4 < argc) {
            vrl::model::CropRect c;
            c.x = static_cast<uint32_t>(std::atol(argv[++i]));
            c.y = static_cast<uint32_t>(std::atol(argv[++i]));
            c.width = static_cast<uint32_t>(std::atol(argv[++i]));
            c.height = static_cast<uint32_t>(std::atol(argv[++i]));
            r.crop = c;
        } else if (a == "--plan") {
            plan = true;
        } else if (a == "--no-label") {
            r.edge_label.enabled = false;
        } else if (a == "--wrap" && i + 1 < argc) {
            std::string w = argv[++i];
            using K = vrl::model::WrapKind;
            // solidColor comes with a fixed test colour, and a word that matches none of the four
            // names means mirror.
            r.canvas.wrap_method = w == "stretch"        ? vrl::model::WrapMethod::of(K::Stretch)
                                   : w == "averageColor" ? vrl::model::WrapMethod::of(K::AverageColor)
                                   : w == "solidColor"   ? vrl::model::WrapMethod::solid_color("#2a6f97")
                                   : w == "imageWrap"    ? vrl::model::WrapMethod::of(K::ImageWrap)
                                                         : vrl::model::WrapMethod::mirror();
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (plan) {
        namespace c = vrl::commands;
        auto rows = vrl::image::open_rgb_rows(r.image_path);
        if (!rows) {
            std::fprintf(stderr, "%s\n", rows.error().c_str());
            return 1;
        }
        const vrl::model::CropRect crop = r.crop ? *r.crop : c::centred_crop((*rows)->width(), (*rows)->height(), r.canvas);
        // The resolution is worked out from the pixels the crop holds, so the crop has to be
        // settled first. Geometry and picture size must both use this same dpi, or border and
        // picture would not fit together.
        const uint32_t dpi = c::export_resolution(crop.width, crop.height, r.canvas);
        const c::ExportGeometry g = c::export_geometry(r.canvas, dpi, r.factor_length, r.factor_width);
        const c::PixelSize pic = c::export_target_size(r.canvas, dpi, r.factor_length, r.factor_width, r.crosswise);
        const uint32_t k = c::sheet_wrap_px(pic, r.canvas.wrap_method, g.wrap_px);
        const uint32_t m = g.back_margin_px;
        // Border and margin lie on both sides, so each counts twice: a picture 1000 wide with
        // border 50 and margin 30 gives a sheet of 1000 + 100 + 60 = 1160.
        std::printf("crop %u %u %u %u picture %u %u border %u margin %u sheet %u %u dpi %u\n", crop.x, crop.y,
                    crop.width, crop.height, pic.width, pic.height, k, m, pic.width + 2 * k + 2 * m,
                    pic.height + 2 * k + 2 * m, dpi);
        return 0;
    }
    // The time covers the whole export_impl call and nothing of the argument parsing; steady_clock
    // does not jump when the system time is set.
    auto t0 = std::chrono::steady_clock::now();
    auto out = vrl::commands::export_impl(r);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!out.ok()) {
        std::fprintf(stderr, "export failed: %s\n", out.error->message().c_str());
        return 1;
    }
    std::printf("%s %ux%u %llu bytes %.1f ms\n", out.result->format.c_str(), out.result->width_px,
                out.result->height_px, static_cast<unsigned long long>(out.result->file_size_bytes), ms);
    return 0;
}
