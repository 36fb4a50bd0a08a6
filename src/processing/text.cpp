/*
 * Sets one line of text glyph by glyph and blends the glyph shapes into an RGB image. Drawing and
 * measuring share one pen loop, set_glyphs, so a measured width agrees with what is drawn. Glyph
 * data stays in font units until blend_glyph scales it to pixels, rasterises it to a coverage map
 * and mixes the colour in. Drawing and measuring calls open a font of their own, so no state
 * passes from one call to the next.
 */
#include "processing/text.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "model/numeric.hpp"
#include "model/utf8.hpp"
#include "processing/font_kerning.hpp"

// The two symbols mark the first byte of the font and the place just past its last, so their
// difference is the size.
extern "C" const unsigned char vrl_res_roboto_regular_ttf[];
extern "C" const unsigned char vrl_res_roboto_regular_ttf_end[];

namespace vrl::processing {
namespace {

[[noreturn]] void font_broken() {
    std::fputs("embedded font is valid\n", stderr);
    std::abort();
}

std::span<const uint8_t> font_bytes() {
    return {vrl_res_roboto_regular_ttf,
            static_cast<size_t>(vrl_res_roboto_regular_ttf_end - vrl_res_roboto_regular_ttf)};
}

// The linked-in font, opened for one call (FreeType objects are not shared between threads).
class Font {
public:
    Font() : kerning_(font_bytes()) {
        auto bytes = font_bytes();
        if (FT_Init_FreeType(&lib_) != 0) font_broken();
        // FreeType reads from this memory for as long as the face is open and makes no copy; the
        // linked-in array outlives every Font.
        if (FT_New_Memory_Face(lib_, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face_) != 0) {
            FT_Done_FreeType(lib_);
            font_broken();
        }
    }
    ~Font() {
        // The face belongs to the library, so it is closed first.
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    FT_Library lib() const { return lib_; }

    uint32_t glyph(char32_t c) const { return FT_Get_Char_Index(face_, c); }

    float advance(uint32_t g) const {
        FT_Fixed adv = 0;
        // FT_LOAD_NO_SCALE gives the advance in font units. If it can't be read, the pen simply
        // stays where it is.
        if (FT_Get_Advance(face_, g, FT_LOAD_NO_SCALE, &adv) != 0) return 0.0f;
        return static_cast<float>(adv);
    }

    float kerning(uint32_t left, uint32_t right) const { return static_cast<float>(kerning_.get(left, right)); }

    // The glyph's outline in font units, or nullptr for a glyph without one (a space).
    FT_Outline* outline(uint32_t g) const {
        // The outline lives in the face's single glyph slot, and the next load overwrites it. Use
        // it up before asking for another; blend_glyph may rewrite its points because each glyph
        // is loaded anew.
        if (FT_Load_Glyph(face_, g, FT_LOAD_NO_SCALE) != 0) return nullptr;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points <= 0) return nullptr;
        return &slot->outline;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    PairKerning kerning_;
};

// UTF-8 to code points; each byte that starts no valid sequence reads as U+FFFD.
std::vector<char32_t> decode_utf8(std::string_view s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        int32_t cp;
        const size_t n = model::decode_utf8(s, i, cp);
        if (cp < 0) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so text after a bad byte survives: 'A', 0xFF, 'B' gives
            // 'A', U+FFFD, 'B'.
            ++i;
        } else {
            out.push_back(static_cast<char32_t>(cp));
            i += n;
        }
    }
    return out;
}

// Sets the glyphs of `text` from `pen` on at scale `s`: at(glyph, pen) is called with each
// glyph's kerned origin. Returns where the pen ends.
template <class At>
float set_glyphs(const Font& font, std::string_view text, float s, float pen, At&& at) {
    uint32_t prev = 0;
    // A separate flag is needed because 0 is itself a glyph index (the missing glyph) and can't
    // mean "no left neighbour".
    bool first = true;
    for (char32_t c : decode_utf8(text)) {
        uint32_t g = font.glyph(c);
        if (!first) pen += s * font.kerning(prev, g);
        at(g, pen);
        pen += s * font.advance(g);
        prev = g;
        first = false;
    }
    return pen;
}

// Rasterises one glyph whose outline (font units) sits with its origin at (pen_x, baseline)
// and blends it into the part of the target it covers.
void blend_glyph(const Font& font, FT_Outline& ol, float pen_x, float baseline, float s, const TextTarget& t,
                 const Rgb& color) {
    const auto n = static_cast<size_t>(ol.n_points);
    std::vector<float> xs(n), ys(n);
    float minx = std::numeric_limits<float>::infinity(), miny = minx;
    float maxx = -minx, maxy = -minx;
    for (size_t i = 0; i < n; ++i) {
        xs[i] = pen_x + s * static_cast<float>(ol.points[i].x);
        // Font units count y upwards and image rows count downwards, hence the minus.
        ys[i] = baseline - s * static_cast<float>(ol.points[i].y);
        minx = std::min(minx, xs[i]);
        maxx = std::max(maxx, xs[i]);
        miny = std::min(miny, ys[i]);
        maxy = std::max(maxy, ys[i]);
    }
    if (!std::isfinite(minx) || !std::isfinite(maxx) || !std::isfinite(miny) || !std::isfinite(maxy)) return;
    // Glyph pixel bounds, cut down to the window before anything is allocated.
    constexpr double kLimit = 9.0e15;
    double bx0 = std::floor(static_cast<double>(minx)), by0 = std::floor(static_cast<double>(miny));
    double bx1 = std::ceil(static_cast<double>(maxx)), by1 = std::ceil(static_cast<double>(maxy));
    // Converting a double outside the int64 range is undefined, so bounds are limited before the
    // casts. The limit is also below 2^53, where doubles still hold whole numbers exactly.
    if (bx1 < -kLimit || by1 < -kLimit || bx0 > kLimit || by0 > kLimit) return;
    const auto gx0 = static_cast<int64_t>(std::max(bx0, -kLimit)), gy0 = static_cast<int64_t>(std::max(by0, -kLimit));
    const auto gx1 = static_cast<int64_t>(std::min(bx1, kLimit)), gy1 = static_cast<int64_t>(std::min(by1, kLimit));
    const int64_t vx0 = std::max(gx0, t.ox), vy0 = std::max(gy0, t.oy);
    const int64_t vx1 = std::min(gx1, t.ox + int64_t{t.img->width}), vy1 = std::min(gy1, t.oy + int64_t{t.img->height});
    if (vx0 >= vx1 || vy0 >= vy1) return;
    // Normal glyphs are rasterised whole so that clipping never changes an edge pixel; only a
    // huge one is rasterised over its visible part alone.
    constexpr int64_t kWholeArea = int64_t{4096} * 4096;
    // Dividing instead of multiplying avoids overflow on huge bounds. A glyph 5000 high may be
    // 16777216 / 5000 = 3355 wide; at 4000 wide only its visible part is rasterised.
    const bool whole = (gx1 - gx0) <= kWholeArea / std::max<int64_t>(gy1 - gy0, 1);
    const int64_t wx0 = whole ? gx0 : vx0, wy0 = whole ? gy0 : vy0;
    const int64_t wx1 = whole ? gx1 : vx1, wy1 = whole ? gy1 : vy1;

    // Outline in 26.6 pixels relative to the raster, y up from its bottom edge.
    for (size_t i = 0; i < n; ++i) {
        // One pixel is 64 units: x = 10.5 with wx0 = 10 becomes 32.
        ol.points[i].x = std::lround((static_cast<double>(xs[i]) - static_cast<double>(wx0)) * 64.0);
        ol.points[i].y = std::lround((static_cast<double>(wy1) - static_cast<double>(ys[i])) * 64.0);
    }
    const auto bw = static_cast<unsigned>(wx1 - wx0), bh = static_cast<unsigned>(wy1 - wy0);
    // FreeType draws into the buffer it is given without clearing it, so it must start at zero.
    std::vector<uint8_t> cover(static_cast<size_t>(bw) * bh, 0);
    FT_Bitmap bm{};
    bm.rows = bh;
    bm.width = bw;
    // A positive pitch puts the top row first, so cover runs downwards like the image although the
    // outline has y up.
    bm.pitch = static_cast<int>(bw);
    bm.buffer = cover.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    if (FT_Outline_Get_Bitmap(font.lib(), &ol, &bm) != 0) return;

    const float cr = color[0], cg = color[1], cb = color[2];
    for (int64_t y = vy0; y < vy1; ++y) {
        // The raster contains the visible part in both cases, so these offsets can't be negative.
        const uint8_t* src = cover.data() + static_cast<size_t>(y - wy0) * bw + static_cast<size_t>(vx0 - wx0);
        uint8_t* dst = t.img->at(static_cast<uint32_t>(vx0 - t.ox), static_cast<uint32_t>(y - t.oy));
        for (int64_t x = vx0; x < vx1; ++x, ++src, dst += 3) {
            if (*src == 0) continue;
            float a = static_cast<float>(*src) / 255.0f;
            // Drops the faintest coverage: 2 / 255 = 0.0078 is skipped, 3 / 255 = 0.0118 is
            // blended.
            if (!(a > 0.01f)) continue;
            auto mix = [a](uint8_t old, float c) {
                float v = static_cast<float>(old) * (1.0f - a) + a * c;
                // The cast cuts the fraction: old 200 under black at coverage 128 gives 99.6,
                // stored as 99.
                return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
            };
            dst[0] = mix(dst[0], cr);
            dst[1] = mix(dst[1], cg);
            dst[2] = mix(dst[2], cb);
        }
    }
}

}  // namespace

void draw_text(TextTarget target, float x, float y, std::string_view text, float height, Rgb color) {
    if (target.img == nullptr || target.img->width == 0 || target.img->height == 0 || text.empty()) return;
    // The negated comparisons also turn away NaN, for which every ordered comparison is false.
    if (!(height > 0.0f) || !(height <= kMaxTextHeight) || !std::isfinite(x) || !std::isfinite(y)) return;
    Font font;
    // A height of 24 gives s = 0.01; with y = 0 the baseline is then at 19 and the descender line
    // at 24.
    const float s = height / (kFontAscender - kFontDescender);
    const float baseline = y + kFontAscender * s;
    set_glyphs(font, text, s, x, [&](uint32_t g, float pen) {
        // A glyph without an outline draws nothing, but set_glyphs still advances the pen past it.
        if (FT_Outline* ol = font.outline(g)) blend_glyph(font, *ol, pen, baseline, s, target, color);
    });
}

void draw_text(image::RgbImage& img, float x, float y, std::string_view text, float height, Rgb color) {
    draw_text(TextTarget{&img, 0, 0}, x, y, text, height, color);
}

float text_advance(std::string_view text, float height) {
    if (text.empty() || !(height > 0.0f) || !std::isfinite(height)) return 0.0f;
    Font font;
    return set_glyphs(font, text, height / (kFontAscender - kFontDescender), 0.0f, [](uint32_t, float) {});
}

uint32_t measure_text_width(std::string_view text, float height) {
    float w = text_advance(text, height);
    return model::sat_u32(std::ceil(static_cast<double>(w)));
}

}  // namespace vrl::processing
