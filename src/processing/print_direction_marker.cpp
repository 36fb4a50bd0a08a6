/*
 * Places an embedded picture and two optional captions near the lower left corner of a sheet. One
 * layout routine computes all positions from sheet size, margin and resolution, and both the
 * drawing and the area query use it, so they agree on where ink goes. Drawing works in sheet
 * coordinates through a window that may hold only part of the sheet. The turned variant relies on
 * this: it asks for the area, copies those pixels into a small turned image, draws there and
 * copies them back.
 */
#include "processing/print_direction_marker.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "model/format.hpp"
#include "model/numeric.hpp"
#include "processing/text.hpp"

// The picture's first byte and the position just past its last; their difference is the PNG's
// size.
extern "C" const unsigned char vrl_res_print_direction_marker_png[];
extern "C" const unsigned char vrl_res_print_direction_marker_png_end[];

namespace vrl::processing {
namespace {

// Millimetres to pixels at 25.4 mm per inch. At 254 dpi a millimetre is 10 px, so 18 mm gives 180.
uint32_t px(uint32_t dpi, double mm) { return model::round_u32(static_cast<double>(dpi) * mm / 25.4); }

constexpr Rgb kCaptionGrey{55, 55, 55};

std::string caption(double v) { return "< x " + model::fmt_fixed(v, 4) + " >"; }

}  // namespace

const RgbaImage& decode_print_direction_marker() {
    // Initialised once, even with concurrent first calls. A failed or empty decode ends the
    // process, so callers can divide by the picture's width without a check.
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

namespace {

// Keeps the picture's proportions, with at least one row. The drawing and the area query must
// share this height.
uint32_t marker_height(uint32_t target_width) {
    const RgbaImage& pic = decode_print_direction_marker();
    float hf = static_cast<float>(target_width) * static_cast<float>(pic.height) / static_cast<float>(pic.width);
    return std::max<uint32_t>(model::sat_u32(std::round(static_cast<double>(hf))), 1);
}

// The part of a sheet held by `t`: [x0, x1) x [y0, y1), inside the sheet.
struct Window {
    // A reference: the target image must outlive the window.
    image::RgbImage& img;
    int64_t x0, y0, x1, y1;
    Window(const TextTarget& t, int64_t sheet_w, int64_t sheet_h)
        : img(*t.img),
          x0(std::max<int64_t>(t.ox, 0)),
          y0(std::max<int64_t>(t.oy, 0)),
          x1(std::min<int64_t>(t.ox + t.img->width, sheet_w)),
          y1(std::min<int64_t>(t.oy + t.img->height, sheet_h)),
          ox(t.ox),
          oy(t.oy) {}
    // Takes sheet coordinates and subtracts the position of the held part. There is no bounds
    // check, so callers clip to x0..x1 and y0..y1 first.
    uint8_t* at(int64_t x, int64_t y) const {
        return img.at(static_cast<uint32_t>(x - ox), static_cast<uint32_t>(y - oy));
    }

private:
    // Declared last and so initialised last, which is why the constructor computes the bounds from
    // t.ox and t.oy instead of these.
    int64_t ox, oy;
};

void draw_marker_image_into(const Window& win, int64_t x, int64_t y, uint32_t target_width) {
    if (target_width == 0) return;
    const RgbaImage& pic = decode_print_direction_marker();
    const uint32_t target_height = marker_height(target_width);
    // The part of the scaled picture that lands in the window.
    const int64_t vx0 = std::max<int64_t>(x, win.x0), vy0 = std::max<int64_t>(y, win.y0);
    const int64_t vx1 = std::min<int64_t>(x + target_width, win.x1);
    const int64_t vy1 = std::min<int64_t>(y + target_height, win.y1);
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // Offset of the visible part inside the scaled picture: drawn at x = -10 on a full sheet, the
    // first visible column is 10.
    const auto wx = static_cast<uint32_t>(vx0 - x), wy = static_cast<uint32_t>(vy0 - y);
    // The full target size is passed along with the window, so a clipped picture keeps the scale
    // and sampling positions of the whole one.
    const RgbaImage part = resize_rgba_window(pic, target_width, target_height, wx, wy,
                                              static_cast<uint32_t>(vx1 - vx0), static_cast<uint32_t>(vy1 - vy0));
    for (uint32_t j = 0; j < part.height; ++j) {
        uint8_t* d = win.at(vx0, vy0 + j);
        for (uint32_t i = 0; i < part.width; ++i, d += 3) {
            const uint8_t* s = part.at(i, j);
            const float a = static_cast<float>(s[3]) / 255.0f;
            // Almost transparent pixels leave the sheet untouched.
            if (a < 0.02f) continue;
            if (a > 0.95f && s[0] >= 245 && s[1] >= 245 && s[2] >= 245) continue;  // opaque near-white
            for (int c = 0; c < 3; ++c) {
                // Ordinary alpha blending over what is already there: black at alpha 0.5 over 200
                // gives 100. The sheet's pixels must therefore be in place before drawing.
                float v = static_cast<float>(d[c]) * (1.0f - a) + static_cast<float>(s[c]) * a;
                d[c] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
            }
        }
    }
}

// Where the marker and its captions go on a W x H sheet.
struct MarkerLayout {
    int64_t S = 0, g = 0, o = 0;  // marker size, gap to the edges, marker top
    int64_t t = 0, q = 0;         // caption height and gap
    int64_t hx = 0, hy = 0;       // the caption beside the marker
    bool beside = false;          // ... fits the sheet
    uint32_t w = 0, ch = 0;       // the upward caption's length and thickness
    int64_t top = 0, left = 0;    // ... and its place
    std::string second, first;
};

std::optional<MarkerLayout> marker_layout(int64_t W, int64_t H, uint32_t back_margin_px, uint32_t dpi,
                                          const std::optional<std::pair<double, double>>& captions) {
    MarkerLayout L;
    L.S = px(dpi, 18.0);
    const int64_t need = L.S + px(dpi, 8.0);
    // At 254 dpi the marker is 180 px and the sheet must measure at least 260 px both ways;
    // otherwise nothing is drawn, captions included.
    if (back_margin_px < L.S || W < need || H < need) return std::nullopt;
    L.g = std::max<uint32_t>(px(dpi, 3.0), 2);
    // Distance from the sheet top to the marker. With H = 1000, S = 180 and g = 30 it is 790.
    L.o = std::max<int64_t>(H - L.S - L.g, 0);
    if (!captions) return L;
    // The lower limits keep the caption height and gap from shrinking to nothing at low
    // resolutions.
    L.t = std::max<uint32_t>(px(dpi, 3.5), 10);
    L.q = std::max<uint32_t>(px(dpi, 1.5), 2);
    const float th = static_cast<float>(L.t);
    // Beside the marker, its lower edge q above the marker's lower edge.
    L.second = caption(captions->second);
    L.hx = L.S + L.g + std::max<uint32_t>(px(dpi, 2.0), 3);
    // Continuing at 254 dpi: 180 + 790 - 35 - 15 = 920, so the caption ends at 955, which is q =
    // 15 above the marker's edge at 970.
    L.hy = L.S + L.o - L.t - L.q;
    // A caption too long for the sheet is left out, not cut short.
    L.beside = int64_t{measure_text_width(L.second, th)} + L.hx < W && L.hy >= 0;
    // Above the marker, reading upwards: turned a quarter counter-clockwise it is ch wide and w high.
    if (L.o > 0) {
        L.first = caption(captions->first);
        L.w = std::max<uint32_t>(measure_text_width(L.first, th), 1);
        // A quarter more than the text height leaves room for descenders: 35 + 8 = 43.
        L.ch = static_cast<uint32_t>(L.t + L.t / 4);
        // Ends q above the marker: a 200 px caption starts at 790 - 200 - 15 = 575. One too long
        // for that space starts at row 0.
        L.top = std::max<int64_t>(L.o - L.w - L.q, 0);
        // Centred over the marker, 30 + 90 - 21 = 99 in the example, or flush with its left edge
        // when thicker than the marker.
        L.left = int64_t{L.ch} > L.S ? L.g : L.g + L.S / 2 - int64_t{L.ch} / 2;
    }
    return L;
}

// W and H describe the whole sheet even when the target holds only part of it; positions must not
// depend on the part.
void draw_marker_into(const TextTarget& target, int64_t W, int64_t H, uint32_t back_margin_px, uint32_t dpi,
                      const std::optional<std::pair<double, double>>& captions) {
    const auto L = marker_layout(W, H, back_margin_px, dpi, captions);
    if (!L) return;
    const Window win(target, W, H);
    draw_marker_image_into(win, L->g, L->o, static_cast<uint32_t>(L->S));
    if (!captions) return;
    const float th = static_cast<float>(L->t);
    if (L->beside) draw_text(target, static_cast<float>(L->hx), static_cast<float>(L->hy), L->second, th, kCaptionGrey);
    if (L->o > 0) {
        // The text is drawn level on white first, then copied turned. The label's last column goes
        // to the top row, so the text reads from bottom to top.
        image::RgbImage label(L->w, L->ch, 255);
        draw_text(label, 0.0f, 0.0f, L->first, th, kCaptionGrey);
        for (int64_t j = 0; j < L->w; ++j) {
            const int64_t sy = L->top + j;
            if (sy < win.y0 || sy >= win.y1) continue;
            for (int64_t i = 0; i < L->ch; ++i) {
                const int64_t sx = L->left + i;
                if (sx < win.x0 || sx >= win.x1) continue;
                // turned(i, j) = label(w - 1 - j, i)
                const uint8_t* p = label.at(static_cast<uint32_t>(L->w - 1 - j), static_cast<uint32_t>(i));
                // Near-white counts as background and leaves the sheet visible. Other pixels are
                // copied as they are, so soft glyph edges keep their blend with white.
                if (p[0] >= 250 && p[1] >= 250 && p[2] >= 250) continue;
                uint8_t* d = win.at(sx, sy);
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
    }
}

}  // namespace

void draw_marker_image(image::RgbImage& sheet, int64_t x, int64_t y, uint32_t target_width) {
    draw_marker_image_into(Window(TextTarget{&sheet, 0, 0}, sheet.width, sheet.height), x, y, target_width);
}

void draw_print_direction_marker(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t dpi,
                                 std::optional<std::pair<double, double>> captions) {
    draw_marker_into(TextTarget{&sheet, 0, 0}, sheet.width, sheet.height, back_margin_px, dpi, captions);
}

std::optional<MarkerArea> print_direction_marker_area(uint32_t sheet_w, uint32_t sheet_h, uint32_t back_margin_px,
                                                      uint32_t dpi, std::optional<std::pair<double, double>> captions) {
    const auto L = marker_layout(sheet_w, sheet_h, back_margin_px, dpi, captions);
    if (!L) return std::nullopt;
    // The bottom comes from the scaled picture's real height, which differs from S when the
    // picture is not square.
    int64_t x0 = L->g, y0 = L->o, x1 = L->g + L->S, y1 = L->o + marker_height(static_cast<uint32_t>(L->S));
    auto add = [&](int64_t ax0, int64_t ay0, int64_t ax1, int64_t ay1) {
        x0 = std::min(x0, ax0), y0 = std::min(y0, ay0), x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
    };
    if (captions) {
        // Ink can stray a little beyond the pen's travel and the ascender and descender lines: a
        // caption's height around it holds every glyph.
        const float th = static_cast<float>(L->t);
        if (L->beside)
            add(L->hx - L->t, L->hy - L->t, L->hx + measure_text_width(L->second, th) + L->t, L->hy + 2 * L->t);
        // No extra border here: this caption is copied from a label of exactly this size, so
        // nothing can stray outside it.
        if (L->o > 0) add(L->left, L->top, L->left + L->ch, L->top + L->w);
    }
    // Drawing is clipped to the sheet, so the area is too; this also makes the unsigned casts
    // below valid.
    x0 = std::clamp<int64_t>(x0, 0, sheet_w), x1 = std::clamp<int64_t>(x1, 0, sheet_w);
    y0 = std::clamp<int64_t>(y0, 0, sheet_h), y1 = std::clamp<int64_t>(y1, 0, sheet_h);
    if (x0 >= x1 || y0 >= y1) return std::nullopt;
    return MarkerArea{static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1 - x0),
                      static_cast<uint32_t>(y1 - y0)};
}

void draw_print_direction_marker_turned(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t dpi,
                                        std::optional<std::pair<double, double>> captions) {
    // The turned sheet is sheet.height wide; its pixel (x, y) is the sheet's (y, sheet.height - 1 - x).
    const auto a = print_direction_marker_area(sheet.height, sheet.width, back_margin_px, dpi, captions);
    if (!a) return;
    const uint32_t last = sheet.height - 1;
    // On a sheet 2000 px high, turned pixel (30, 2790) is sheet pixel (2790, 1969). The existing
    // pixels are fetched first because the marker blends with them, and they go back through the
    // same mapping.
    image::RgbImage win(a->width, a->height);
    for (uint32_t j = 0; j < a->height; ++j)
        for (uint32_t i = 0; i < a->width; ++i) std::memcpy(win.at(i, j), sheet.at(a->y + j, last - (a->x + i)), 3);
    // Margin, resolution and captions must match the area query above; ink outside that area would
    // be clipped away.
    draw_marker_into(TextTarget{&win, a->x, a->y}, sheet.height, sheet.width, back_margin_px, dpi, captions);
    for (uint32_t j = 0; j < a->height; ++j)
        for (uint32_t i = 0; i < a->width; ++i) std::memcpy(sheet.at(a->y + j, last - (a->x + i)), win.at(i, j), 3);
}

}  // namespace vrl::processing
