#include "processing/print_direction_marker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "model/format.hpp"
#include "model/numeric.hpp"
#include "processing/text.hpp"

extern "C" const unsigned char vrl_res_print_direction_marker_png[];
extern "C" const unsigned char vrl_res_print_direction_marker_png_end[];

namespace vrl::processing {
namespace {

uint32_t px(uint32_t dpi, double mm) { return model::round_u32(static_cast<double>(dpi) * mm / 25.4); }

constexpr Rgb kCaptionGrey{55, 55, 55};

std::string caption(double v) { return "< x " + model::fmt_fixed(v, 4) + " >"; }

}  // namespace

const RgbaImage& decode_print_direction_marker() {
    static const RgbaImage picture = [] {
        std::span<const uint8_t> png(
            vrl_res_print_direction_marker_png,
            static_cast<size_t>(vrl_res_print_direction_marker_png_end - vrl_res_print_direction_marker_png));
        auto decoded = decode_png_rgba(png);
        if (!decoded || decoded->width == 0 || decoded->height == 0) {
            std::fputs("embedded print-direction marker PNG must decode\n", stderr);
            std::abort();
        }
        return std::move(decoded).value();
    }();
    return picture;
}

void draw_marker_image(image::RgbImage& sheet, int64_t x, int64_t y, uint32_t target_width) {
    if (target_width == 0) return;
    const RgbaImage& pic = decode_print_direction_marker();
    float hf = static_cast<float>(target_width) * static_cast<float>(pic.height) / static_cast<float>(pic.width);
    const uint32_t target_height = std::max<uint32_t>(model::sat_u32(std::round(static_cast<double>(hf))), 1);
    // The part of the scaled picture that lands on the sheet.
    const int64_t vx0 = std::max<int64_t>(x, 0), vy0 = std::max<int64_t>(y, 0);
    const int64_t vx1 = std::min<int64_t>(x + target_width, sheet.width);
    const int64_t vy1 = std::min<int64_t>(y + target_height, sheet.height);
    if (vx0 >= vx1 || vy0 >= vy1) return;
    const auto wx = static_cast<uint32_t>(vx0 - x), wy = static_cast<uint32_t>(vy0 - y);
    const RgbaImage part = resize_rgba_window(pic, target_width, target_height, wx, wy,
                                              static_cast<uint32_t>(vx1 - vx0), static_cast<uint32_t>(vy1 - vy0));
    for (uint32_t j = 0; j < part.height; ++j) {
        uint8_t* d = sheet.at(static_cast<uint32_t>(vx0), static_cast<uint32_t>(vy0) + j);
        for (uint32_t i = 0; i < part.width; ++i, d += 3) {
            const uint8_t* s = part.at(i, j);
            const float a = static_cast<float>(s[3]) / 255.0f;
            if (a < 0.02f) continue;
            if (a > 0.95f && s[0] >= 245 && s[1] >= 245 && s[2] >= 245) continue;  // opaque near-white
            for (int c = 0; c < 3; ++c) {
                float v = static_cast<float>(d[c]) * (1.0f - a) + static_cast<float>(s[c]) * a;
                d[c] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
}

void draw_print_direction_marker(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t dpi,
                                 std::optional<std::pair<double, double>> captions) {
    const int64_t W = sheet.width, H = sheet.height;
    const int64_t S = px(dpi, 18.0);
    const int64_t need = S + px(dpi, 8.0);
    if (back_margin_px < S || W < need || H < need) return;
    const int64_t g = std::max<uint32_t>(px(dpi, 3.0), 2);
    const int64_t o = std::max<int64_t>(H - S - g, 0);
    draw_marker_image(sheet, g, o, static_cast<uint32_t>(S));
    if (!captions) return;

    const uint32_t t = std::max<uint32_t>(px(dpi, 3.5), 10);
    const int64_t q = std::max<uint32_t>(px(dpi, 1.5), 2);
    const float th = static_cast<float>(t);

    // Beside the marker, its lower edge q above the marker's lower edge.
    const std::string second = caption(captions->second);
    const int64_t hx = S + g + std::max<uint32_t>(px(dpi, 2.0), 3);
    const int64_t hy = S + o - t - q;
    if (int64_t{measure_text_width(second, th)} + hx < W && hy >= 0) {
        draw_text(sheet, static_cast<float>(hx), static_cast<float>(hy), second, th, kCaptionGrey);
    }

    // Above the marker, reading upwards.
    if (o > 0) {
        const std::string first = caption(captions->first);
        const uint32_t w = std::max<uint32_t>(measure_text_width(first, th), 1);
        const uint32_t ch = t + t / 4;
        image::RgbImage label(w, ch, 255);
        draw_text(label, 0.0f, 0.0f, first, th, kCaptionGrey);
        // Turned a quarter counter-clockwise it is ch wide and w high.
        const int64_t top = std::max<int64_t>(o - w - q, 0);
        const int64_t left = int64_t{ch} > S ? g : g + S / 2 - int64_t{ch} / 2;
        for (int64_t j = 0; j < w; ++j) {
            const int64_t sy = top + j;
            if (sy < 0 || sy >= H) continue;
            for (int64_t i = 0; i < ch; ++i) {
                const int64_t sx = left + i;
                if (sx < 0 || sx >= W) continue;
                // turned(i, j) = label(w - 1 - j, i)
                const uint8_t* p = label.at(static_cast<uint32_t>(w - 1 - j), static_cast<uint32_t>(i));
                if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) continue;
                uint8_t* d = sheet.at(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy));
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
    }
}

}  // namespace vrl::processing
