// Renders a 600 x 400 mm sheet at 300 dpi (25 mm frame, 3 mm overlap, 25 mm back margin) with
// every marker, the edge label on each side, a logo and the print-direction marker, and
// writes it as PNG for a look by eye. Usage: render_sheet OUT.png
#include <png.h>

#include <cmath>
#include <cstdio>

#include "image/rgb_image.hpp"
#include "model/numeric.hpp"
#include "model/records.hpp"
#include "processing/backside.hpp"
#include "processing/edge_label.hpp"
#include "processing/markers.hpp"
#include "processing/print_direction_marker.hpp"
#include "processing/text.hpp"

using namespace vrl;

namespace {

uint32_t px(double mm, uint32_t dpi) { return model::round_u32(mm / 25.4 * dpi); }

// A stand-in picture: colour gradients with a few rings, over the front face and the wrap.
void paint_picture(image::RgbImage& sheet, uint32_t a) {
    const double cx = sheet.width / 2.0, cy = sheet.height / 2.0;
    // A band of a pixels on each side keeps the white fill. The bounds are unsigned, so the sheet
    // must be at least a pixels wide and high or the subtraction wraps round.
    for (uint32_t y = a; y < sheet.height - a; ++y)
        for (uint32_t x = a; x < sheet.width - a; ++x) {
            double u = static_cast<double>(x) / sheet.width, v = static_cast<double>(y) / sheet.height;
            // The cosine is shifted into 0..1, and one ring spans 2 * pi * 90, about 565 pixels.
            double ring = 0.5 + 0.5 * std::cos(std::hypot(x - cx, y - cy) / 90.0);
            uint8_t* p = sheet.at(x, y);
            // The factors keep red within 60..210, green within 80..200 and blue within 60..160,
            // so the casts to a byte cannot overflow.
            p[0] = static_cast<uint8_t>(60 + 150 * u);
            p[1] = static_cast<uint8_t>(80 + 120 * v * ring);
            p[2] = static_cast<uint8_t>(160 - 100 * u * v);
        }
}

// A logo with alpha: dark text on a transparent background.
image::DecodedImage make_logo() {
    const char* text = "Vorlumen Atelier";
    // The 40 extra pixels leave 20 on each side of the measured text, which is drawn from x = 20.
    image::RgbImage ink(processing::measure_text_width(text, 300.0f) + 40, 340, 255);
    processing::draw_text(ink, 20.0f, 20.0f, text, 300.0f, {0, 0, 0});
    image::DecodedImage logo{ink.width, ink.height, image::PixelLayout::Rgba8, {}};
    logo.data.reserve(static_cast<size_t>(ink.width) * ink.height * 4);
    // Black text on white gives equal channels, so the first byte of each pixel tells how much ink
    // it holds. Paper at 255 becomes alpha 0, full ink at 0 becomes 255, and a grey of 200 would
    // become 55. The colour is the same for all pixels.
    for (size_t i = 0; i < ink.pixels.size(); i += 3) {
        uint8_t alpha = static_cast<uint8_t>(255 - ink.pixels[i]);
        logo.data.insert(logo.data.end(), {20, 70, 90, alpha});
    }
    return logo;
}

bool write_png(const image::RgbImage& img, const char* path) {
    // libpng wants the struct zeroed apart from the version and the image fields. The 0 passed
    // below turns off conversion to 8 bits, and the last null means no colour map.
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = img.width;
    out.height = img.height;
    out.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&out, path, 0, img.pixels.data(), static_cast<png_int_32>(img.stride()), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "render_sheet.png";
    const uint32_t dpi = 300;
    const uint32_t a = px(25.0, dpi), d = px(25.0, dpi), v = px(3.0, dpi);
    // With rounding to nearest the width is 7087 + 2 * (295 + 35) + 2 * 295 = 8337 pixels. The
    // steps below all paint into this one buffer, so the picture must come first or it would cover
    // the marks.
    const uint32_t w = px(600.0, dpi) + 2 * (d + v) + 2 * a, h = px(400.0, dpi) + 2 * (d + v) + 2 * a;
    image::RgbImage sheet(w, h, 255);
    paint_picture(sheet, a);

    model::MarkerConfig markers;
    markers.show_cut_lines = markers.show_fold_lines = markers.show_staple_marks = true;
    markers.show_hanging_points = markers.show_image_border = markers.show_print_direction = true;
    processing::draw_markers(sheet, a, d, dpi, markers);

    model::LogoProfile logo;
    logo.position = model::LogoPosition::BottomCenter;
    logo.size_percent = 60;
    logo.opacity = 85;
    processing::overlay_logo(sheet, a, make_logo(), logo);

    model::EdgeLabelConfig label;
    label.enabled = true;
    label.fields = {model::EdgeLabelField::FileName, model::EdgeLabelField::Format, model::EdgeLabelField::DpiInfo,
                    model::EdgeLabelField::Date, model::EdgeLabelField::Photographer};
    label.photographer_name = "Ann Example";
    const std::pair<model::LabelPosition, model::TextAlignment> sides[] = {
        {model::LabelPosition::Top, model::TextAlignment::Left},
        {model::LabelPosition::Bottom, model::TextAlignment::Right},
        {model::LabelPosition::Left, model::TextAlignment::Center},
        {model::LabelPosition::Right, model::TextAlignment::Left},
    };
    // One config is reused for the four sides; position and alignment are the fields that change
    // between calls.
    for (auto [pos, align] : sides) {
        label.position = pos;
        label.alignment = align;
        processing::draw_edge_label(sheet, a, d, v, dpi, label, "harbour_at_dusk.jpg", "600 x 400 mm", "300 dpi");
    }

    processing::draw_print_direction_marker(sheet, a, dpi, std::make_pair(1.0, 0.9985));

    if (!write_png(sheet, out)) {
        std::fprintf(stderr, "cannot write %s\n", out);
        return 1;
    }
    std::printf("%s: %u x %u\n", out, w, h);
    return 0;
}
