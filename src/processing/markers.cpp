/*
 * Paints the enabled groups of marks straight onto the sheet as small filled rectangles.
 * Millimetre sizes are first turned into pixels with lower limits, then the fold positions are
 * derived from margin and frame depth, and the groups follow in a fixed order in which later marks
 * cover earlier ones. Positions are signed and may lie partly off the sheet, since fill_rect cuts
 * them.
 */
#include "processing/markers.hpp"

#include <algorithm>

#include "model/numeric.hpp"
#include "processing/fill_rect.hpp"

namespace vrl::processing {
namespace {

using Rgb = model::Rgb;
constexpr Rgb kBlack{0, 0, 0};

// [x, x + w) x [y, y + h): the marks are laid out by corner and size.
void fill(image::RgbImage& img, int64_t x, int64_t y, int64_t w, int64_t h, const Rgb& c) {
    fill_rect(img, x, y, x + w, y + h, c);
}

}  // namespace

void draw_markers(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t frame_depth_px, uint32_t dpi,
                  const model::MarkerConfig& config) {
    const int64_t a = back_margin_px;
    if (a < 2) return;
    const int64_t W = sheet.width, H = sheet.height;
    auto px = [dpi](double mm) -> int64_t { return model::round_u32(static_cast<double>(dpi) * mm / 25.4); };
    // NaN line widths count as 0 and so take the 0.1 mm floor.
    const double line_mm = config.line_width >= 0.1 ? config.line_width : 0.1;
    // The floors keep marks visible at low resolution: at 72 dpi 0.1 mm is 0.28 pixels and would
    // round to nothing.
    const int64_t I = std::max<int64_t>(px(line_mm), 1);
    const int64_t o = std::max<int64_t>(px(0.2), 1);
    const int64_t r = std::max<int64_t>(px(5.0), 2);
    // The floor of 10 also makes the stepping loop for the staple dashes advance and end.
    const int64_t S = std::max<int64_t>(px(config.staple_spacing_mm), 10);
    const int64_t L = std::max<int64_t>(px(7.0), 1);
    const int64_t T = std::max<int64_t>(px(0.5), 1);
    const int64_t s = std::max<int64_t>(px(4.0), 2);

    const int64_t b = a + frame_depth_px;            // sheet edge to the fold onto the front
    const int64_t R = std::max<int64_t>(W - b, 0);   // right fold
    const int64_t R2 = std::max<int64_t>(H - b, 0);  // bottom fold
    const Rgb& lc = config.line_color;

    if (config.show_cut_lines) {
        // Starts half a line above the sheet; the part at negative coordinates is clipped.
        fill(sheet, 0, -o / 2, W, o, kBlack);
        fill(sheet, 0, H - std::min(o, H) - o / 2, W, o, kBlack);
        fill(sheet, -o / 2, 0, o, H, kBlack);
        fill(sheet, W - std::min(o, W) - o / 2, 0, o, H, kBlack);
    }

    if (config.show_fold_lines) {
        // The ticks are r long, 59 pixels at 300 dpi, and run inward from the sheet edges, centred
        // on the two folds.
        for (int64_t x : {b, W - std::min(b, W)}) {
            fill(sheet, x - I / 2, 0, I, r, lc);
            fill(sheet, x - I / 2, std::max<int64_t>(H - r, 0), I, r, lc);
        }
        for (int64_t y : {b, H - std::min(b, H)}) {
            fill(sheet, 0, y - I / 2, r, I, lc);
            fill(sheet, std::max<int64_t>(W - r, 0), y - I / 2, r, I, lc);
        }
    }

    if (config.show_staple_marks) {
        const int64_t half = L / 2;
        // Dash centres between two folds: the middle first, then stepping out by S both ways.
        auto centres = [&](int64_t lo, int64_t hi, auto&& dash) {
            // With folds at 500 and 2500, S = 600 and L = 83, the dashes are centred at 1500, 2100
            // and 900; the next step, 2700 and 300, falls outside. The middle dash is drawn even
            // if it is longer than the gap.
            const int64_t p = lo + (hi - lo) / 2;
            dash(p);
            for (int64_t k = S;; k += S) {
                // Tested separately because an odd gap puts the middle one pixel nearer to lo, so
                // the right dash can fit when the left one does not.
                const bool right = p + k + half <= hi, left = p - k - half >= lo;
                if (!right && !left) break;
                if (right) dash(p + k);
                if (left) dash(p - k);
            }
        };
        if (R > b) {
            // The dashes sit in the middle of the back margin, half of it in from each edge.
            const int64_t top = a / 2, bottom = H - std::min(a / 2, H);
            centres(b, R, [&](int64_t x) {
                const int64_t x0 = std::max<int64_t>(x - half, 0);
                fill(sheet, x0, top - T / 2, L, T, lc);
                fill(sheet, x0, bottom - T / 2, L, T, lc);
            });
        }
        if (R2 > b) {
            const int64_t left = a / 2, right = W - std::min(a / 2, W);
            centres(b, R2, [&](int64_t y) {
                const int64_t y0 = std::max<int64_t>(y - half, 0);
                fill(sheet, left - T / 2, y0, T, L, lc);
                fill(sheet, right - T / 2, y0, T, L, lc);
            });
        }
    }

    if (config.show_hanging_points) {
        const int64_t y = a / 2;
        const int64_t F = std::max<int64_t>(R - b, 0);
        // One fifth and four fifths of the way between the folds: folds at 500 and 2500 give
        // crosses at 900 and 2100.
        for (int64_t x : {b + F / 5, b + 4 * F / 5}) {
            fill(sheet, std::max<int64_t>(x - s, 0), y, 2 * s, 1, kBlack);
            // In a margin too narrow for the upper arm the line starts at the sheet edge and keeps
            // its full length.
            fill(sheet, x, std::max<int64_t>(y - s, 0), 1, 2 * s, kBlack);
        }
    }

    if (config.show_image_border) {
        // The frame is one pixel wide and lies just inside the printed area: W = 1000 and a = 100
        // give columns 100 and 899. Margins that meet or overlap leave no width to draw.
        if (W > 2 * a) {
            fill(sheet, a, a, W - 2 * a, 1, kBlack);
            fill(sheet, a, H - a - 1, W - 2 * a, 1, kBlack);
        }
        if (H > 2 * a) {
            fill(sheet, a, a, 1, H - 2 * a, kBlack);
            fill(sheet, W - a - 1, a, 1, H - 2 * a, kBlack);
        }
    }
}

}  // namespace vrl::processing
