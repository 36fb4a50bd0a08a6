/*
 * Computes, in source-image pixels, which rectangle each panel of a set shows, and checks such
 * rectangles against an image. The arrangement works in two steps: the set is measured in
 * millimetres with its gaps, then one scale and one origin turn each panel into pixels. A wrap
 * margin shrinks that scale first and is added round each finished rectangle last, so the two uses
 * must stay in step. The validator is independent of the layout and judges whatever rectangles it
 * is given.
 */
#include "processing/multi_panel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/format.hpp"

namespace vrl::processing {

using model::PanelArrangement;
using model::PanelLayoutKind;
using model::PanelSourceRect;

namespace {

// Skips NaN sizes. The accumulators start at 0, so a row or column without a positive size
// measures 0.
double nan_max(double acc, double v) { return std::isnan(v) ? acc : std::max(acc, v); }

}  // namespace

PanelArrangement compute_panel_arrangement(const model::MultiPanelConfig& config, uint32_t image_width,
                                           uint32_t image_height, double frame_depth_mm, bool is_image_wrap) {
    const auto& panels = config.panels;
    const size_t n = panels.size();
    if (n == 0) return {};
    // The margin counts only for an image wrap with a positive depth; a NaN depth fails the
    // comparison and gives 0.
    const double m = is_image_wrap && frame_depth_mm > 0.0 ? frame_depth_mm : 0.0;
    const double g = config.gap_mm > 0.0 ? config.gap_mm : 0.0;  // negative and NaN: no gap

    double wg = 0.0, hg = 0.0;
    size_t c = 0, r = 0;
    std::vector<double> col_w, row_h;
    switch (config.layout.kind) {
        case PanelLayoutKind::Horizontal:
            for (const auto& p : panels) {
                wg += p.width_mm;
                hg = nan_max(hg, p.height_mm);
            }
            wg += static_cast<double>(n - 1) * g;
            break;
        case PanelLayoutKind::Vertical:
            for (const auto& p : panels) {
                wg = nan_max(wg, p.width_mm);
                hg += p.height_mm;
            }
            hg += static_cast<double>(n - 1) * g;
            break;
        case PanelLayoutKind::Grid:
            if (config.layout.columns == 0) return {};
            // Capping the columns at n keeps empty columns from adding gaps: 5 columns for 3
            // panels become 3. Rows round up, so 5 panels in 2 columns need (5 + 1) / 2 = 3.
            c = std::min<size_t>(config.layout.columns, n);
            r = (n + c - 1) / c;
            col_w.assign(c, 0.0);
            row_h.assign(r, 0.0);
            for (size_t i = 0; i < n; ++i) {
                // Panels fill the grid row by row; a column is as wide as its widest panel and a
                // row as high as its tallest.
                col_w[i % c] = nan_max(col_w[i % c], panels[i].width_mm);
                row_h[i / c] = nan_max(row_h[i / c], panels[i].height_mm);
            }
            for (double v : col_w) wg += v;
            for (double v : row_h) hg += v;
            wg += static_cast<double>(c - 1) * g;
            hg += static_cast<double>(r - 1) * g;
            break;
    }
    // A set of no width or height, or one no finite scale can place, is impossible.
    if (!(wg > 0.0) || !(hg > 0.0) || !std::isfinite(wg) || !std::isfinite(hg)) return {};

    // Pixels per millimetre, with the margin counted once at each outer edge. Two 100 x 100 mm
    // panels with gap 10 and margin 20 on a 1000 x 700 image: min(1000 / 250, 700 / 140) = 4, so
    // the set is 840 x 400 px and starts at (80, 150).
    const double s = std::min(image_width / (wg + 2.0 * m), image_height / (hg + 2.0 * m));
    const double set_w = wg * s, set_h = hg * s;
    const double x0 = (image_width - set_w) / 2.0, y0 = (image_height - set_h) / 2.0;
    const double gs = g * s, ms = m * s;

    PanelArrangement out;
    out.rects.reserve(n);
    switch (config.layout.kind) {
        case PanelLayoutKind::Horizontal: {
            double x = x0;
            for (const auto& p : panels) {
                const double w = p.width_mm * s, h = p.height_mm * s;
                // A panel lower than the set is centred on its height.
                out.rects.push_back({p.index, x, y0 + (set_h - h) / 2.0, w, h});
                x += w + gs;
            }
            break;
        }
        case PanelLayoutKind::Vertical: {
            double y = y0;
            for (const auto& p : panels) {
                const double w = p.width_mm * s, h = p.height_mm * s;
                out.rects.push_back({p.index, x0 + (set_w - w) / 2.0, y, w, h});
                y += h + gs;
            }
            break;
        }
        case PanelLayoutKind::Grid: {
            std::vector<double> col_x(c, 0.0), row_y(r, 0.0);
            // Offsets are relative to x0 and y0. Writing the test as k + 1 < c stops before the
            // last column, which has no successor.
            for (size_t k = 0; k + 1 < c; ++k) col_x[k + 1] = col_x[k] + col_w[k] * s + gs;
            for (size_t j = 0; j + 1 < r; ++j) row_y[j + 1] = row_y[j] + row_h[j] * s + gs;
            for (size_t i = 0; i < n; ++i) {
                const auto& p = panels[i];
                const size_t k = i % c, j = i / c;
                const double w = p.width_mm * s, h = p.height_mm * s;
                // Half the spare room of the cell goes on each side of a smaller panel.
                out.rects.push_back({p.index, x0 + col_x[k] + (col_w[k] * s - w) / 2.0,
                                     y0 + row_y[j] + (row_h[j] * s - h) / 2.0, w, h});
            }
            break;
        }
    }

    // Without a margin the group is exactly the unpadded set.
    if (!(ms > 0.0)) {
        out.group_x = x0;
        out.group_y = y0;
        out.group_width = set_w;
        out.group_height = set_h;
        return out;
    }
    // Grow each rectangle by the margin and take the group from the grown ones. In the example
    // above ms is 80: the panels become x 0 to 560 and 440 to 1000, so neighbours overlap when the
    // gap is under two margins.
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (auto& rc : out.rects) {
        rc.x -= ms;
        rc.y -= ms;
        rc.width += 2.0 * ms;
        rc.height += 2.0 * ms;
        min_x = std::min(min_x, rc.x);
        min_y = std::min(min_y, rc.y);
        max_x = std::max(max_x, rc.x + rc.width);
        max_y = std::max(max_y, rc.y + rc.height);
    }
    out.group_x = min_x;
    out.group_y = min_y;
    out.group_width = max_x - min_x;
    out.group_height = max_y - min_y;
    return out;
}

model::Status validate_panel_rects(const std::vector<PanelSourceRect>& rects, uint32_t image_width,
                                   uint32_t image_height) {
    const double iw = image_width, ih = image_height;
    for (const auto& r : rects) {
        // A rectangle with a coordinate that is not a finite number lies nowhere on the image.
        const bool finite =
            std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
        // Half a pixel of slack absorbs rounding: on a 1000 px wide image a right edge at 1000.4
        // passes and 1000.6 fails.
        if (!finite || r.x < -0.5 || r.y < -0.5 || r.x + r.width > iw + 0.5 || r.y + r.height > ih + 0.5) {
            return model::err(fmt::format("Panel {} out of image bounds: ({},{}) {}x{} in {}x{}", r.index,
                                          model::fmt_fixed(r.x, 0), model::fmt_fixed(r.y, 0), model::fmt_num(r.width),
                                          model::fmt_num(r.height), image_width, image_height));
        }
        // Tested after the bounds, so a rectangle failing both is reported as out of bounds. A
        // negative size can pass the bounds test and is caught here.
        if (r.width < 1.0 || r.height < 1.0) return model::err(fmt::format("Panel {} has zero dimensions", r.index));
    }
    return model::ok_status();
}

}  // namespace vrl::processing
