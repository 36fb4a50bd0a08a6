/*
 * Draws a small plan of a panel set into the back margin at the canvas bottom, turned by 180
 * degrees. The set is measured in millimetres, scaled to fit a box derived from the margin and the
 * canvas width, and turned into integer pixel rectangles. These are painted upright into a
 * separate white box, which is then copied in reverse with white treated as transparent. The
 * conversion from a configuration only carries over sizes, layout, columns and gap, leaving all
 * checks to the drawing.
 */
#include "processing/panel_diagram.hpp"

#include <algorithm>
#include <cmath>

#include "model/numeric.hpp"

namespace vrl::processing {
namespace {

// Maxima start at 0 and skip NaN.
void take_max(double& m, double v) {
    if (v > m) m = v;
}

// Non-finite values become 0. The limit of 1e15 keeps the cast defined and leaves room to add a
// few such results without overflowing int64_t.
int64_t round_i64(double v) {
    if (!std::isfinite(v)) return 0;
    double r = std::round(v);
    if (r > 1e15) return static_cast<int64_t>(1e15);
    if (r < -1e15) return static_cast<int64_t>(-1e15);
    return static_cast<int64_t>(r);
}

struct Rect {
    int64_t x, y, w, h;
};

// None of these colours is pure white, because the final copy skips white pixels.
constexpr uint8_t kOutline[3] = {180, 180, 180};
constexpr uint8_t kCurrent[3] = {196, 154, 92};
constexpr uint8_t kOther[3] = {230, 230, 230};

}  // namespace

PanelDiagram panel_diagram_of(const model::MultiPanelConfig& config) {
    PanelDiagram set;
    for (const auto& p : config.panels) set.panels.push_back({p.width_mm, p.height_mm});
    switch (config.layout.kind) {
        case model::PanelLayoutKind::Horizontal: set.layout = PanelDiagramLayout::Horizontal; break;
        case model::PanelLayoutKind::Vertical: set.layout = PanelDiagramLayout::Vertical; break;
        case model::PanelLayoutKind::Grid: set.layout = PanelDiagramLayout::Grid; break;
    }
    set.columns = config.layout.columns;
    set.gap_mm = config.gap_mm;
    return set;
}

void draw_panel_diagram(image::RgbImage& canvas, const PanelDiagram& set, size_t current, uint32_t back_margin_px,
                        uint32_t offset_x, bool align_right) {
    const size_t n = set.panels.size();
    // The 30 px minimum also keeps the box height (margin - 8) and the drawing height (margin -
    // 16) positive below.
    if (n < 2 || back_margin_px < 30) return;
    const double gap = set.gap_mm;  // taken as it is, even negative

    // Columns of a grid: at least one, so the row count never divides by zero.
    const size_t cols = set.layout == PanelDiagramLayout::Grid ? std::max<size_t>(set.columns, 1) : 0;
    // Zero columns marks a layout that is not a grid; the column and row tables are then empty and
    // must not be indexed.
    const size_t rows = cols ? (n + cols - 1) / cols : 0;
    std::vector<double> col_w(cols, 0.0), row_h(rows, 0.0);
    double wg = 0, hg = 0, tallest = 0, widest = 0;
    for (size_t i = 0; i < n; ++i) {
        const auto& p = set.panels[i];
        take_max(tallest, p.height_mm);
        take_max(widest, p.width_mm);
        if (cols) {
            take_max(col_w[i % cols], p.width_mm);
            take_max(row_h[i / cols], p.height_mm);
        }
    }
    switch (set.layout) {
        case PanelDiagramLayout::Horizontal:
            for (const auto& p : set.panels) wg += p.width_mm;
            wg += static_cast<double>(n - 1) * gap;
            hg = tallest;
            break;
        case PanelDiagramLayout::Vertical:
            for (const auto& p : set.panels) hg += p.height_mm;
            hg += static_cast<double>(n - 1) * gap;
            wg = widest;
            break;
        case PanelDiagramLayout::Grid:
            for (double w : col_w) wg += w;
            for (double h : row_h) hg += h;
            wg += static_cast<double>(cols - 1) * gap;
            hg += static_cast<double>(rows - 1) * gap;
            break;
    }
    // Negated so that NaN also stops here. A negative gap can bring a total to zero or below,
    // which would break the scale.
    if (!(wg > 0) || !(hg > 0)) return;

    const double bm = back_margin_px;
    // The box is 2.5 margins wide but at most 15 % of the canvas. A 100 px margin on a 2000 px
    // canvas gives min(250, 300) = 250 by 92.
    const int64_t box_w = model::sat_u32(std::max(0.0, std::min(bm * 2.5, canvas.width * 0.15)));
    const int64_t box_h = std::max<int64_t>(0, static_cast<int64_t>(back_margin_px) - 8);
    if (box_w - 8 < 20) return;
    // The box keeps 4 px free on every side, hence -8 in width and -16 from the margin in height.
    // With the 250 px box and a 210 x 100 mm set: min(242 / 210, 84 / 100) = 0.84 px per mm.
    const double t = std::min(static_cast<double>(box_w - 8) / wg, (bm - 16) / hg);

    // Panel rectangles inside the box.
    std::vector<Rect> rects;
    rects.reserve(n);
    double run = 0;
    std::vector<double> col_x(cols, 0.0), row_y(rows, 0.0);
    // These offsets hold widths and heights only; the gaps are added per cell when the panel is
    // placed.
    for (size_t k = 1; k < cols; ++k) col_x[k] = col_x[k - 1] + col_w[k - 1];
    for (size_t j = 1; j < rows; ++j) row_y[j] = row_y[j - 1] + row_h[j - 1];
    for (size_t i = 0; i < n; ++i) {
        const auto& p = set.panels[i];
        Rect r{};
        // At least 2 px, so a tiny panel does not vanish.
        r.w = std::max<int64_t>(2, round_i64(p.width_mm * t));
        r.h = std::max<int64_t>(2, round_i64(p.height_mm * t));
        int64_t ox = 0, oy = 0;
        switch (set.layout) {
            case PanelDiagramLayout::Horizontal:
                // The running position stays unrounded and only its use is rounded, so rounding
                // errors do not add up along the set.
                ox = round_i64(run);
                oy = round_i64((tallest - p.height_mm) * t / 2);
                run += p.width_mm * t + gap * t;
                break;
            case PanelDiagramLayout::Vertical:
                oy = round_i64(run);
                ox = round_i64((widest - p.width_mm) * t / 2);
                run += p.height_mm * t + gap * t;
                break;
            case PanelDiagramLayout::Grid: {
                size_t k = i % cols, j = i / cols;
                ox = round_i64((col_w[k] - p.width_mm) * t / 2) +
                     round_i64(static_cast<double>(k) * gap * t + col_x[k] * t);
                oy = round_i64((row_h[j] - p.height_mm) * t / 2) +
                     round_i64(static_cast<double>(j) * gap * t + row_y[j] * t);
                break;
            }
        }
        r.x = 4 + ox;
        r.y = 4 + oy;
        rects.push_back(r);
    }

    // Draw into a white box, then copy it turned by 180 degrees, skipping white. Turned, the
    // box ends 4 px above the canvas bottom, so only its first (height - 4) rows can show.
    const int64_t ch = canvas.height, cw = canvas.width;
    const int64_t kept_h = std::min<int64_t>(box_h, std::max<int64_t>(ch - 4, 0));
    image::RgbImage box(static_cast<uint32_t>(box_w), static_cast<uint32_t>(kept_h), 255);
    for (size_t i = 0; i < n; ++i) {
        const Rect& r = rects[i];
        // An index outside the set highlights nothing.
        const uint8_t* fill = i == current ? kCurrent : kOther;
        // The minimum size, rounding or an unusual gap can push a rectangle past the box, so it is
        // clipped before any pixel is addressed.
        const int64_t x0 = std::max<int64_t>(r.x, 0), x1 = std::min<int64_t>(r.x + r.w, box_w);
        const int64_t y0 = std::max<int64_t>(r.y, 0), y1 = std::min<int64_t>(r.y + r.h, kept_h);
        for (int64_t y = y0; y < y1; ++y) {
            for (int64_t x = x0; x < x1; ++x) {
                // Edges are tested against the unclipped rectangle, so a cut side gets no false
                // outline. Where panels overlap, the later one covers the earlier.
                bool edge = x == r.x || x == r.x + r.w - 1 || y == r.y || y == r.y + r.h - 1;
                const uint8_t* c = edge ? kOutline : fill;
                uint8_t* px = box.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                px[0] = c[0];
                px[1] = c[1];
                px[2] = c[2];
            }
        }
    }

    const int64_t inset = static_cast<int64_t>(back_margin_px) + offset_x + 4;
    // The inset counts from the chosen side. For a 2000 px canvas, a 100 px margin, no offset and
    // a 250 px box it is 104, so right alignment starts at 2000 - 104 - 250 = 1646.
    const int64_t left = align_right ? std::max<int64_t>(0, cw - inset - box_w) : inset;
    const int64_t top = ch - 4 - box_h;
    for (int64_t sy = 0; sy < kept_h; ++sy) {
        // Rows run upwards: with a 1000 px high canvas and box_h 92, top is 904 and box row 0
        // lands on row 995.
        const int64_t cy = top + (box_h - 1 - sy);
        if (cy < 0 || cy >= ch) continue;
        const uint8_t* src_row = box.row(static_cast<uint32_t>(sy));
        for (int64_t bx = 0; bx < box_w; ++bx) {
            const int64_t cx = left + bx;
            if (cx < 0 || cx >= cw) continue;
            // Reading columns from the right as well completes the half turn; mirroring only the
            // rows would give a reflection.
            const uint8_t* s = src_row + (box_w - 1 - bx) * 3;
            if (s[0] == 255 && s[1] == 255 && s[2] == 255) continue;
            uint8_t* d = canvas.at(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

}  // namespace vrl::processing
