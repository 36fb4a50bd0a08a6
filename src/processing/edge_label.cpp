/*
 * Builds one line of text from the configured fields, sizes and places it in the back margin, and
 * copies its dark pixels onto the sheet after a turn. draw_edge_label runs the steps in order: the
 * line, the text height, the turned size, the origin, the clipped part, and a small white window
 * that holds the upright text. The origin is worked out for the turned size, so width and height
 * are swapped for the left and right sides before edge_label_origin is called. Positions are
 * signed 64-bit, so a label that does not fit gives a coordinate to clip and not a wrapped one.
 */
#include "processing/edge_label.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "model/numeric.hpp"
#include "processing/text.hpp"

namespace vrl::processing {

using model::EdgeLabelField;
using model::LabelPosition;
using model::TextAlignment;

namespace {

// Widened to signed so that the subtractions in edge_label_origin can go below zero and be clamped
// there.
int64_t px_round(double v) { return static_cast<int64_t>(model::round_u32(v)); }

}  // namespace

std::string local_date_today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // The reentrant form fills the caller's own tm, so parallel exports do not share a static
    // buffer.
    localtime_r(&now, &tm);
    char buf[32];
    // strftime returns the length without the terminator, or 0 if the text does not fit, which
    // would give an empty string.
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return std::string(buf, n);
}

std::optional<std::string> edge_label_line(const model::EdgeLabelConfig& config, std::string_view file_name,
                                           std::string_view size_text, std::string_view resolution_text,
                                           std::string_view date) {
    if (!config.enabled || config.fields.empty()) return std::nullopt;
    // The views point into the arguments and the config; the text is copied into an owned string
    // before returning, so no view outlives the call.
    std::vector<std::string_view> parts;
    // The order of config.fields is the print order, and a field listed twice is printed twice.
    for (EdgeLabelField f : config.fields) {
        switch (f) {
            case EdgeLabelField::FileName: parts.push_back(file_name); break;
            case EdgeLabelField::Date: parts.push_back(date); break;
            case EdgeLabelField::Format: parts.push_back(size_text); break;
            case EdgeLabelField::DpiInfo: parts.push_back(resolution_text); break;
            case EdgeLabelField::Photographer:
                // An empty name or custom text is left out here, before joining, so it leaves no
                // stray separator behind.
                if (!config.photographer_name.empty()) parts.push_back(config.photographer_name);
                break;
            case EdgeLabelField::CustomText:
                if (!config.custom_text.empty()) parts.push_back(config.custom_text);
                break;
            case EdgeLabelField::PanelDiagram: break;  // drawn by the multi-panel export
        }
    }
    // Reached when the configured fields added nothing, for example just a photographer field with
    // an empty name.
    if (parts.empty()) return std::nullopt;
    // The separator goes in front of every item but the first: "a.jpg" and "40x60" give "a.jpg  |
    // 40x60".
    std::string line(parts.front());
    for (size_t i = 1; i < parts.size(); ++i) {
        line += "  |  ";
        line += parts[i];
    }
    return line;
}

uint32_t edge_label_text_height(uint32_t back_margin_px, uint32_t dpi) {
    // At 300 dpi this is 11 * 300 / 72 = 45.8, so 46 pixels. With a 50 pixel margin the limit
    // below is 40 and wins. Both sides have a floor of 2, so a zero margin still gives a height of
    // 2.
    const uint32_t k = model::round_u32(11.0 * dpi / 72.0);
    const uint32_t m = model::round_u32(0.8 * back_margin_px);
    return std::min(std::max<uint32_t>(k, 2), std::max<uint32_t>(m, 2));
}

LabelOrigin edge_label_origin(uint32_t sheet_w, uint32_t sheet_h, uint32_t back_margin_px, uint32_t frame_depth_px,
                              uint32_t overlap_px, uint32_t dpi, LabelPosition position, TextAlignment alignment,
                              int64_t label_w, int64_t label_h) {
    const int64_t W = sheet_w, H = sheet_h, A = back_margin_px;
    // At 300 dpi m1, m3 and m5 are 12, 35 and 59 pixels, so the label starts e = 47 pixels from
    // the sheet edge.
    const int64_t m1 = std::max<int64_t>(px_round(dpi / 25.4), 1);
    const int64_t m3 = px_round(3.0 * dpi / 25.4);
    const int64_t m5 = px_round(5.0 * dpi / 25.4);
    const int64_t e = m1 + m3;             // from the sheet edge
    const int64_t b = A + frame_depth_px;  // sheet edge to the fold onto the front
    // The far folds, counted from the sheet's left and top; a sheet smaller than b gives 0, not a
    // negative position.
    const int64_t rx = std::max<int64_t>(W - b, 0), ry = std::max<int64_t>(H - b, 0);
    const int64_t K = int64_t{overlap_px} + A + m3;
    // Free length between the folds after 5 mm at both ends; used for centring alone.
    const int64_t fx = std::max<int64_t>(rx - b - 2 * m5, 0), fy = std::max<int64_t>(ry - b - 2 * m5, 0);

    // Along the side: the same rule for x on top/bottom and for y on left/right.
    auto along = [&](int64_t end, int64_t free_len, int64_t len) -> int64_t {
        // Take W = 3000, b = 500, A = 300, no overlap, 300 dpi and a label 882 long: K is 335 and
        // fx is 1882. Left gives 500 + 59 + 335 = 894, Center 559 + 500 = 1059, and Right 2500 -
        // 1276 = 1224, which ends 394 before the far fold just as Left starts 394 after the near
        // one.
        switch (alignment) {
            case TextAlignment::Left: return b + m5 + K;
            // A label longer than the free length starts at b + m5 and runs on past the far end.
            case TextAlignment::Center: return b + m5 + std::max<int64_t>(free_len - len, 0) / 2;
            case TextAlignment::Right: return std::max<int64_t>(end - (K + m5 + len), 0);
        }
        return b + m5 + K;
    };
    switch (position) {
        case LabelPosition::Top: return {along(rx, fx, label_w), e};
        case LabelPosition::Bottom: return {along(rx, fx, label_w), std::max<int64_t>(H - e - label_h, 0)};
        case LabelPosition::Left: return {e, along(ry, fy, label_h)};
        case LabelPosition::Right: return {std::max<int64_t>(W - e - label_w, 0), along(ry, fy, label_h)};
    }
    return {0, 0};
}

void draw_edge_label(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t frame_depth_px, uint32_t overlap_px,
                     uint32_t dpi, const model::EdgeLabelConfig& config, std::string_view file_name,
                     std::string_view size_text, std::string_view resolution_text) {
    if (!config.enabled || config.fields.empty()) return;
    const auto line = edge_label_line(config, file_name, size_text, resolution_text, local_date_today());
    if (!line) return;

    // The height depends on margin and dpi, not on the text, so a long line is never shrunk; it is
    // cut at the sheet edge.
    const uint32_t h = edge_label_text_height(back_margin_px, dpi);
    const float hf = static_cast<float>(h);
    // The upright label: text at (2, 2) on white, 2 pixels of white round it.
    const int64_t lw = static_cast<int64_t>(std::ceil(static_cast<double>(text_advance(*line, hf)))) + 4;
    const int64_t lh = int64_t{h} + 4;

    // Turned: 180 degrees on top and bottom, a quarter counter-clockwise on the left (reading
    // upwards), a quarter clockwise on the right (reading downwards).
    const bool upright_sides = config.position == LabelPosition::Top || config.position == LabelPosition::Bottom;
    const int64_t tw = upright_sides ? lw : lh, th = upright_sides ? lh : lw;
    const LabelOrigin o = edge_label_origin(sheet.width, sheet.height, back_margin_px, frame_depth_px, overlap_px, dpi,
                                            config.position, config.alignment, tw, th);

    // Only the part that lands on the sheet is rendered.
    const int64_t vx0 = std::max<int64_t>(o.x, 0), vy0 = std::max<int64_t>(o.y, 0);
    const int64_t vx1 = std::min<int64_t>(o.x + tw, sheet.width), vy1 = std::min<int64_t>(o.y + th, sheet.height);
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // The visible part in the turned label's own coordinates, half open like the sheet range.
    const int64_t ti0 = vx0 - o.x, ti1 = vx1 - o.x, tj0 = vy0 - o.y, tj1 = vy1 - o.y;

    // turned (i, j) -> upright (u, v)
    auto upright = [&](int64_t i, int64_t j) -> std::pair<int64_t, int64_t> {
        switch (config.position) {
            case LabelPosition::Left: return {lw - 1 - j, i};
            case LabelPosition::Right: return {j, lh - 1 - i};
            default: return {lw - 1 - i, lh - 1 - j};
        }
    };
    // The same visible part in upright coordinates. It must agree with upright(), because the copy
    // loop subtracts u0 and v0 to index the window. On the left u = lw - 1 - j, so rows [tj0, tj1)
    // become columns [lw - tj1, lw - tj0): with lw = 100, rows 0 to 29 are columns 70 to 99.
    int64_t u0, u1, v0, v1;
    switch (config.position) {
        case LabelPosition::Left:
            u0 = lw - tj1;
            u1 = lw - tj0;
            v0 = ti0;
            v1 = ti1;
            break;
        case LabelPosition::Right:
            u0 = tj0;
            u1 = tj1;
            v0 = lh - ti1;
            v1 = lh - ti0;
            break;
        default:
            u0 = lw - ti1;
            u1 = lw - ti0;
            v0 = lh - tj1;
            v1 = lh - tj0;
            break;
    }
    // The empty case has returned above, so both sides are at least 1. The window starts white,
    // which the copy loop treats as transparent.
    image::RgbImage window(static_cast<uint32_t>(u1 - u0), static_cast<uint32_t>(v1 - v0), 255);
    draw_text(TextTarget{&window, u0, v0}, 2.0f, 2.0f, *line, hf, {0, 0, 0});

    for (int64_t y = vy0; y < vy1; ++y) {
        uint8_t* d = sheet.at(static_cast<uint32_t>(vx0), static_cast<uint32_t>(y));
        for (int64_t x = vx0; x < vx1; ++x, d += 3) {
            auto [u, v] = upright(x - o.x, y - o.y);
            const uint8_t* p = window.at(static_cast<uint32_t>(u - u0), static_cast<uint32_t>(v - v0));
            // Near-white pixels leave the sheet as it is, so the label has no white box. The grey
            // edge pixels of the glyphs replace the sheet's pixels without blending.
            if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) continue;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
}

}  // namespace vrl::processing
