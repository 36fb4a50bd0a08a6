/*
 * Renders the calibration sheet: a top and a left ruler in centimetres and inches, optional colour
 * areas behind them, captions, a print-direction picture and a box of instructions in German or
 * English. Lengths are given in millimetres and turned into pixels by one conversion. Later
 * drawing covers earlier drawing, so the order is background, rulers, captions, marker and box.
 * The painter holds a reference to the image, which the renderer also writes to directly.
 */
#include "processing/calibration_pattern.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "model/numeric.hpp"
#include "processing/fill_rect.hpp"
#include "processing/print_direction_marker.hpp"
#include "processing/text.hpp"

namespace vrl::processing {
namespace {

using image::RgbImage;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRulerGrey{100, 100, 100};
constexpr Rgb kFooterGrey{110, 110, 110};
// These four fill the colour patches of the realistic variant.
constexpr Rgb kCyan{0, 174, 239};
constexpr Rgb kMagenta{236, 0, 140};
constexpr Rgb kYellow{255, 222, 23};
constexpr Rgb kDark{45, 42, 42};

// Wording of one language. Both tables below fill it by position, so a new field must go to the
// same place in each. The renderer expands placeholders in the instruction and in steps[0]; other
// texts are printed as they stand.
struct Texts {
    const char* title;
    const char* instruction;
    const char* steps[4];
    const char* footer;
    const char* top_ruler;
    const char* left_ruler;
    const char* leading_edge;
};

constexpr Texts kGerman{
    "Materialkalibrierung",
    "Bitte Testbild mit Soll-Massen {H} \u00d7 {W} {U} drucken (L\u00e4nge \u00d7 Breite)",
    {"1. Mit 100 % Skalierung drucken (Soll-Mass: {H} \u00d7 {W} {U}, L\u00e4nge \u00d7 Breite)",
     "2. Trocknen lassen (mind. 24 h)", "3. L\u00e4nge (Lineal links) und Breite (Lineal oben) messen",
     "4. Gemessene Werte in Vorlumen unter Einstellungen > Materialkalibrierung eingeben"},
    "Vorlumen \u00b7 Materialkalibrierung",
    "Rollenbreite (Lineal oben)",
    "Rollenl\u00e4nge (Lineal links)",
    "OBEN \u2014 diese Kante zuerst aus dem Drucker",
};

constexpr Texts kEnglish{
    "Material Calibration",
    "Please print this test image at target size {H} \u00d7 {W} {U} (length \u00d7 width)",
    {"1. Print at 100 % scale (target: {H} \u00d7 {W} {U}, length \u00d7 width)", "2. Let dry (at least 24 h)",
     "3. Measure length (left ruler) and width (top ruler)",
     "4. Enter the measured values in Vorlumen under Settings > Material Calibration"},
    "Vorlumen \u00b7 Material Calibration",
    "Roll width (top ruler)",
    "Roll length (left ruler)",
    "TOP \u2014 leading edge of the print",
};

// Draws in pixel coordinates on an image it does not own. The image must outlive the painter and
// keep its size, because width and height are read once, in the constructor.
class Painter {
public:
    Painter(RgbImage& img, uint32_t dpi) : img_(img), dpi_(dpi), W_(img.width), H_(img.height) {}

    // Rounds to the nearest pixel; zero and negative lengths give 0. At 300 dpi, 10 mm is 118.11
    // and becomes 118. Small lengths at a low dpi can become 0, which is why text and width_of
    // accept a size of 0.
    int64_t px(double mm) const {
        double v = std::round(mm / 25.4 * dpi_);
        return v > 0 ? static_cast<int64_t>(v) : 0;
    }

    // Fills [x0, x1) x [y0, y1), clipped.
    void fill(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Rgb c) { fill_rect(img_, x0, y0, x1, y1, c); }

    // Frame along the inside of [x0, x1) x [y0, y1).
    void frame(int64_t x0, int64_t y0, int64_t x1, int64_t y1, int64_t t, Rgb c) {
        // The strips overlap in the corners, which does no harm as they share one colour.
        fill(x0, y0, x1, y0 + t, c);
        fill(x0, y1 - t, x1, y1, c);
        fill(x0, y0, x0 + t, y1, c);
        fill(x1 - t, y0, x1, y1, c);
    }

    void text(int64_t x, int64_t y, const std::string& s, int64_t size, Rgb c, bool halo) {
        if (size <= 0 || s.empty()) return;
        // The halo has to come first, or its white squares would cover the glyphs.
        if (halo) draw_halo(x, y, s, size);
        draw_text(img_, float(x), float(y), s, float(size), c);
    }

    // x is the centre here but the left edge in text; y is passed on unchanged.
    void text_centred(int64_t cx, int64_t y, const std::string& s, int64_t size, Rgb c, bool halo) {
        int64_t w = measure_text_width(s, float(size));
        text(cx - w / 2, y, s, size, c, halo);
    }

    int64_t width_of(const std::string& s, int64_t size) const {
        return size > 0 ? int64_t(measure_text_width(s, float(size))) : 0;
    }

    int64_t W() const { return W_; }
    int64_t H() const { return H_; }
    RgbImage& img() { return img_; }

private:
    // Whitens every pixel within 2 pixels of a glyph pixel with coverage above 0.05, so the
    // text stays readable on the coloured background.
    void draw_halo(int64_t x, int64_t y, const std::string& s, int64_t size) {
        int64_t w = width_of(s, size);
        // Glyphs may reach a little outside the advance box and below the descender.
        int64_t pad = size / 2 + 4;
        int64_t sw = w + 2 * pad, sh = size + 2 * pad;
        if (sw <= 0 || sh <= 0) return;
        // The text is first drawn black on white, away from the picture, so that a pixel's
        // darkness gives its coverage whatever colour the real text has.
        RgbImage scratch(uint32_t(sw), uint32_t(sh), 255);
        draw_text(scratch, float(pad), float(pad), s, float(size), kBlack);
        // One flag per scratch pixel, row by row. With the 0.05 threshold, a red value of 242
        // counts as covered and 243 does not.
        std::vector<uint8_t> covered(size_t(sw) * sh, 0);
        for (int64_t j = 0; j < sh; ++j)
            for (int64_t i = 0; i < sw; ++i)
                covered[size_t(j * sw + i)] = (1.0f - scratch.at(uint32_t(i), uint32_t(j))[0] / 255.0f) > 0.05f;
        for (int64_t j = 0; j < sh; ++j) {
            for (int64_t i = 0; i < sw; ++i) {
                if (!covered[size_t(j * sw + i)]) continue;
                // Takes the padding off again, so that scratch pixel (pad, pad) falls on (x, y),
                // where the text itself will be drawn.
                int64_t gx = x - pad + i, gy = y - pad + j;
                // A 5 x 5 square, as the upper bounds are exclusive. Clipping in fill takes care
                // of glyphs near the edge of the image.
                fill(gx - 2, gy - 2, gx + 3, gy + 3, {255, 255, 255});
            }
        }
    }

    RgbImage& img_;
    uint32_t dpi_;
    int64_t W_, H_;
};

// Length in millimetres of the tick at millimetre m. The tests go from coarse to fine because a
// multiple of 50 also passes the later ones: 100 gives 7, 30 gives 5, 15 gives 3 and 7 gives 1.5.
double tick_length(uint32_t m) {
    if (m % 50 == 0) return 7;
    if (m % 10 == 0) return 5;
    if (m % 5 == 0) return 3;
    return 1.5;
}

// Length in millimetres of the tick at k eighths of an inch: whole inches 7, halves 5, quarters 3,
// the odd eighths 1.5. So k = 8, 12, 10 and 9 give 7, 5, 3 and 1.5.
double inch_tick_length(uint32_t k) {
    if (k % 8 == 0) return 7;
    if (k % 8 == 4) return 5;
    if (k % 8 == 2 || k % 8 == 6) return 3;
    return 1.5;
}

// Splits at whitespace; runs of it count as one gap, and blank text gives no words.
std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

}  // namespace

// Works on its own copy of the text. The three passes run one after the other, so a width label
// that itself contained {H} or {U} would be expanded by a later pass.
std::string fill_placeholders(std::string text, const std::string& width_label, const std::string& height_label,
                              const std::string& unit_label) {
    auto replace_all = [&](const std::string& what, const std::string& with) {
        size_t pos = 0;
        while ((pos = text.find(what, pos)) != std::string::npos) {
            text.replace(pos, what.size(), with);
            // Skips the inserted label, so a label that contains its own placeholder cannot make
            // the loop run forever.
            pos += with.size();
        }
    };
    replace_all("{W}", width_label);
    replace_all("{H}", height_label);
    replace_all("{U}", unit_label);
    return text;
}

RgbImage render_calibration_pattern(uint32_t width_mm, uint32_t height_mm, uint32_t dpi, bool realistic, bool english,
                                    const std::string& width_label, const std::string& height_label,
                                    const std::string& unit_label) {
    const Texts& tx = english ? kEnglish : kGerman;
    // The same rounding of millimetres to pixels as for the ticks, but on the full side lengths;
    // they set the image size.
    const uint32_t Wu = model::round_u32(width_mm / 25.4 * dpi), Hu = model::round_u32(height_mm / 25.4 * dpi);
    RgbImage img(Wu, Hu, 255);
    Painter p(img, dpi);
    const int64_t W = Wu, H = Hu;
    auto px = [&](double mm) { return p.px(mm); };

    if (realistic) {
        // The weight t grows along the diagonal from 0 in the top left corner to just under 1 in
        // the bottom right, so the colour runs from (220, 195, 160) to nearly (130, 165, 175).
        const float denom = float(W + H);
        for (int64_t y = 0; y < H; ++y) {
            uint8_t* row = img.row(uint32_t(y));
            for (int64_t x = 0; x < W; ++x) {
                float t = float(x + y) / denom;
                float r = (1 - t) * 220 + t * 130, g = (1 - t) * 195 + t * 165, b = (1 - t) * 160 + t * 175;
                row[x * 3] = uint8_t(std::clamp(r, 0.0f, 255.0f));
                row[x * 3 + 1] = uint8_t(std::clamp(g, 0.0f, 255.0f));
                row[x * 3 + 2] = uint8_t(std::clamp(b, 0.0f, 255.0f));
            }
        }
        // Each patch is 60 x 40 mm.
        const int64_t pw = px(60), ph = px(40);
        auto patch = [&](int64_t x0, int64_t y0, Rgb c) {
            // A patch whose left or top edge would lie off the sheet is dropped whole; one that
            // runs over the right or bottom edge is clipped.
            if (x0 < 0 || y0 < 0) return;
            p.fill(x0, y0, x0 + pw, y0 + ph, c);
        };
        // The right column ends 35 mm before the right edge: on a sheet 90 mm wide its left edge
        // would be at about -5 mm, so both right patches are left out.
        const int64_t left = px(50), right = W - px(60) - px(35);
        const int64_t top = px(40), bottom = H - px(40) - px(35);
        patch(left, top, kCyan);
        patch(right, top, kMagenta);
        patch(left, bottom, kYellow);
        patch(right, bottom, kDark);
    }

    p.frame(0, 0, W, H, 2, kBlack);

    // Top ruler: millimetre ticks below the line, eighth-inch ticks above it.
    const int64_t r22 = px(22);
    p.fill(0, r22, W, r22 + 2, kBlack);
    const int64_t y0 = r22 + 2;
    // Distances count from the sheet's edge, not from the crossing of the two lines. The two ends
    // get no tick, since the frame already runs there.
    for (uint32_t m = 1; m < width_mm; ++m) {
        // Each position is converted from its own millimetre value, so rounding errors do not add
        // up along the ruler.
        int64_t x = px(m);
        int64_t end = y0 + px(tick_length(m));
        // Two pixels wide, one on either side of x; the clamp matters when x rounds to 0.
        p.fill(std::max<int64_t>(x - 1, 0), y0, x + 1, end, kBlack);
        if (m % 10 == 0) {
            // Figures are in centimetres and larger at each fifth one: m = 50 prints a large 5, m
            // = 60 a smaller 6.
            int64_t size = m % 50 == 0 ? px(5.5) : px(3.5);
            p.text_centred(x, end + px(0.8), std::to_string(m / 10), size, kBlack, realistic);
        }
    }
    // Placed below the longest tick and the largest figure, so that the unit does not run into
    // them.
    p.text(px(1), y0 + px(7) + px(5.5) + px(0.8) + 2, "cm", px(3.5), kRulerGrey, realistic);
    if (width_mm >= 4) {
        // Steps of an eighth of an inch, 3.175 mm; k = 16 lies at 50.8 mm and is labelled 2.
        for (uint32_t k = 1; k * 3.175 < width_mm; ++k) {
            int64_t x = px(k * 3.175);
            p.fill(std::max<int64_t>(x - 1, 0), r22 - px(inch_tick_length(k)), x + 1, r22, kBlack);
            if (k % 8 == 0)
                p.text_centred(x, r22 - px(7) - (px(0.8) + px(4.5)), std::to_string(k / 8), px(4.5), kBlack, realistic);
        }
    }
    // Going up from the line, this clears the longest tick, the gap and the inch figure before its
    // own height.
    p.text(px(1), r22 - px(0.8) - px(3.5) - px(4.5) - px(7) - 2, "in", px(3.5), kRulerGrey, realistic);

    // Left ruler: millimetre ticks right of the line, eighth-inch ticks left of it.
    p.fill(r22, 0, r22 + 2, H, kBlack);
    const int64_t x0 = r22 + 2;
    // The same scale as on the top ruler, turned: y carries the distance and the tick grows to the
    // right.
    for (uint32_t m = 1; m < height_mm; ++m) {
        int64_t y = px(m);
        int64_t end = x0 + px(tick_length(m));
        p.fill(x0, std::max<int64_t>(y - 1, 0), end, y + 1, kBlack);
        if (m % 10 == 0) {
            int64_t size = m % 50 == 0 ? px(5.5) : px(3.5);
            // Text is placed by its top edge, so half the size is taken off to centre the figure
            // on its tick.
            p.text(end + px(1), y - size / 2, std::to_string(m / 10), size, kBlack, realistic);
        }
    }
    if (height_mm >= 4) {
        for (uint32_t k = 1; k * 3.175 < height_mm; ++k) {
            int64_t y = px(k * 3.175);
            int64_t len = px(inch_tick_length(k));
            p.fill(r22 - len, std::max<int64_t>(y - 1, 0), r22, y + 1, kBlack);
            if (k % 8 == 0) {
                std::string n = std::to_string(k / 8);
                // Text is placed by its left edge; subtracting the measured width makes figures of
                // one or two digits end 1 mm before the tick.
                p.text(r22 - len - px(1) - p.width_of(n, px(4.5)), y - px(4.5) / 2, n, px(4.5), kBlack, realistic);
            }
        }
    }

    // Captions along the top edge.
    {
        // Both captions sit above the ruler line, the second half a millimetre below the first. On
        // a narrow sheet the start can become negative.
        int64_t w = p.width_of(tx.leading_edge, px(3.5));
        p.text((W - w) / 2, px(2), tx.leading_edge, px(3.5), kRulerGrey, realistic);
        int64_t w2 = p.width_of(tx.top_ruler, px(4.5));
        p.text((W - w2) / 2, px(2) + px(3.5) + px(0.5), tx.top_ruler, px(4.5), kBlack, realistic);
    }

    // Left ruler caption, reading bottom to top.
    {
        const int64_t size = px(4.5);
        // At least 1, so that the strip has a column even when the size rounds to 0.
        const int64_t width = std::max<int64_t>(p.width_of(tx.left_ruler, size), 1);
        const int64_t sh = size + px(2);
        if (sh > 0) {
            // The caption is drawn level into a strip of its own and then copied turned a quarter
            // to the left. The strip is 2 mm higher than the font size, which gives room below the
            // letters.
            RgbImage strip(uint32_t(width), uint32_t(sh), 255);
            if (size > 0) draw_text(strip, 0.0f, 0.0f, tx.left_ruler, float(size), kBlack);
            // A caption longer than the sheet starts at the top edge, and the range check on Y
            // cuts off the rest.
            const int64_t top = width > H ? 0 : (H - width) / 2;
            for (int64_t r = 0; r < sh; ++r) {
                // Strip rows become sheet columns, so the tops of the letters face left.
                int64_t X = px(2) + r;
                if (X < 0 || X >= W) continue;
                for (int64_t c = 0; c < width; ++c) {
                    const uint8_t* s = strip.at(uint32_t(c), uint32_t(r));
                    // Nearly white pixels are the strip's background; skipping them keeps whatever
                    // is already on the sheet.
                    if (s[0] >= 250 && s[1] >= 250 && s[2] >= 250) continue;
                    // Strip columns run upwards: with width = 100, column 0 lands on top + 99 and
                    // column 99 on top.
                    int64_t Y = top + (width - 1 - c);
                    if (Y < 0 || Y >= H) continue;
                    uint8_t* d = img.at(uint32_t(X), uint32_t(Y));
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        }
    }

    // The print-direction picture in the lower left corner.
    {
        // 18 % of the shorter side, at most 24 mm: 100 x 200 mm gives 18 mm, while a shorter side
        // of 150 mm would give 27 and is held to 24.
        int64_t s = px(std::min({0.18 * height_mm, 0.18 * width_mm, 24.0}));
        // Drawn if it fits with 8 mm to spare on both sides in each direction; otherwise left out.
        if (s > 0 && s + 2 * px(8) < W && s + 2 * px(8) < H) draw_marker_image(img, px(8), H - px(8) - s, uint32_t(s));
    }

    // Instruction box.
    const int64_t bw = px(std::max(170.0, std::min(0.78 * width_mm, 220.0)));
    const int64_t bh = px(110);
    // A box larger than the sheet starts at 0, and fill clips what runs over.
    const int64_t bx = W > bw ? (W - bw) / 2 : 0;
    const int64_t by = H > bh ? (H - bh) / 2 : 0;
    // The opaque white hides rulers and patches underneath, so the texts in the box need no halo.
    p.fill(bx, by, bx + bw, by + bh, {255, 255, 255});
    // 0.3 mm can round to 0 at a low dpi; the frame keeps at least one pixel.
    p.frame(bx, by, bx + bw, by + bh, std::max<int64_t>(1, px(0.3)), kBlack);
    const int64_t cx = bx + bw / 2;

    p.text_centred(cx, by + px(5.5), tx.title, px(6.5), kBlack, false);
    // Each line starts from the one above: its top, plus its size, plus a gap.
    const int64_t instruction_top = by + px(5.5) + px(6.5) + px(3);
    p.text_centred(cx, instruction_top, fill_placeholders(tx.instruction, width_label, height_label, unit_label),
                   px(5.2), kBlack, false);

    const int64_t step_size = px(4.2);
    // The box width less a 5.5 mm margin on either side.
    const int64_t max_line = bw - 2 * px(5.5);
    // Continuation lines start under the words rather than under the step's number; the width of
    // one sample number serves all four steps.
    const int64_t indent = p.width_of("4. ", step_size);
    int64_t line_top = instruction_top + px(5.2) + px(4.5);
    for (int i = 0; i < 4; ++i) {
        std::string step = i == 0 ? fill_placeholders(tx.steps[0], width_label, height_label, unit_label) : tx.steps[i];
        std::vector<std::string> lines;
        std::string current;
        for (const std::string& word : split_words(step)) {
            std::string candidate = current.empty() ? word : current + " " + word;
            // Greedy wrapping: a word that no longer fits starts the next line. The test for an
            // empty line lets a word wider than the box stand alone instead of adding a blank line
            // before it.
            if (!current.empty() && p.width_of(candidate, step_size) > max_line) {
                lines.push_back(current);
                current = word;
            } else {
                current = candidate;
            }
        }
        // The last line is still pending when the words run out.
        if (!current.empty()) lines.push_back(current);
        for (size_t l = 0; l < lines.size(); ++l) {
            int64_t x = bx + px(5.5) + (l == 0 ? 0 : indent);
            p.text(x, line_top, lines[l], step_size, kBlack, false);
            // Carried on from step to step, so a wrapped step pushes the later ones down.
            line_top += px(5.6);
        }
    }

    // Measured up from the bottom of the box, so its place does not depend on how many lines the
    // steps took.
    p.text_centred(cx, by + bh - px(5.5) - px(4.2), tx.footer, px(4.2), kFooterGrey, false);
    return img;
}

}  // namespace vrl::processing
