/*
 * Blends a logo, turned by 180 degrees, into the top or bottom back margin of a sheet. Its size is
 * settled first, then its place, then the part that lies over the sheet; just that window is
 * resampled, upright, and the blending loop reads it backwards to turn it. The sheet is changed in
 * place, and the early returns leave it untouched.
 */
#include "processing/backside.hpp"

#include <algorithm>
#include <cmath>

#include "model/numeric.hpp"
#include "processing/rgba.hpp"

namespace vrl::processing {

using model::LogoPosition;

void overlay_logo(image::RgbImage& sheet, uint32_t back_margin_px, const image::DecodedImage& logo,
                  const model::LogoProfile& profile) {
    const uint32_t A = back_margin_px;
    if (A < 4 || logo.width == 0 || logo.height == 0) return;
    // Opacity above 100 counts as 100; zero or less draws nothing.
    const double alpha_scale = std::min(1.0, profile.opacity / 100.0);
    if (!(alpha_scale > 0.0)) return;

    // T is the height limit in pixels. The lower bound goes first and A is at least 4 here, so T
    // ends between 4 and A.
    uint32_t T = model::round_u32(static_cast<double>(profile.size_percent) * A / 100.0);
    if (T < 5) T = 4;
    if (T > A) T = A;

    const int64_t W = sheet.width, H = sheet.height;
    const double w0 = logo.width, h0 = logo.height;
    // The tighter limit wins, which keeps the proportions: a 400 x 200 logo with W = 1000 and T =
    // 50 gets min(2.5, 0.25) = 0.25 and becomes 100 x 50.
    const double scale = std::min(static_cast<double>(W) / w0, static_cast<double>(T) / h0);
    const int64_t w = std::max<uint32_t>(model::round_u32(w0 * scale), 1);
    const int64_t h = std::max<uint32_t>(model::round_u32(h0 * scale), 1);

    const int64_t x0 = std::max<int64_t>(W - w, 0) / 2;
    const bool top = profile.position == LogoPosition::TopLeft || profile.position == LogoPosition::TopRight ||
                     profile.position == LogoPosition::TopCenter;
    const int64_t in_margin = std::max<int64_t>(int64_t{A} - h, 0) / 2;
    // On a sheet lower than the margin, H - A is negative and the bottom margin starts at row 0.
    const int64_t y0 = top ? in_margin : std::max<int64_t>(H - A, 0) + in_margin;

    // Only the part over the sheet is resampled. The turned logo's pixel (i, j) is the
    // upright logo's (w - 1 - i, h - 1 - j).
    const int64_t vx0 = std::max<int64_t>(x0, 0), vy0 = std::max<int64_t>(y0, 0);
    const int64_t vx1 = std::min<int64_t>(x0 + w, W), vy1 = std::min<int64_t>(y0 + h, H);
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // The turn swaps the ends: the last visible column, vx1 - 1, reads the smallest upright
    // column, so the window's origin follows from vx1 and vy1.
    const int64_t ui0 = w - (vx1 - x0), uj0 = h - (vy1 - y0);
    const RgbaImage up = resize_rgba_window(to_rgba8(logo), static_cast<uint32_t>(w), static_cast<uint32_t>(h),
                                            static_cast<uint32_t>(ui0), static_cast<uint32_t>(uj0),
                                            static_cast<uint32_t>(vx1 - vx0), static_cast<uint32_t>(vy1 - vy0));

    for (int64_t y = vy0; y < vy1; ++y) {
        uint8_t* d = sheet.at(static_cast<uint32_t>(vx0), static_cast<uint32_t>(y));
        for (int64_t x = vx0; x < vx1; ++x, d += 3) {
            const int64_t ui = w - 1 - (x - x0), uj = h - 1 - (y - y0);
            const uint8_t* s = up.at(static_cast<uint32_t>(ui - ui0), static_cast<uint32_t>(uj - uj0));
            // With alpha 128 and opacity 50 this is about 0.25, so the sheet keeps three quarters
            // of its colour.
            const double a = s[3] / 255.0 * alpha_scale;
            if (a < 0.01) continue;
            for (int c = 0; c < 3; ++c) {
                const double v = d[c] * (1.0 - a) + s[c] * a;
                d[c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
}

}  // namespace vrl::processing
