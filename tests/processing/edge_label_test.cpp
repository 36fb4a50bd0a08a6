#include "processing/edge_label.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "processing/pixel_probe.hpp"
#include "processing/text.hpp"

using vrl::image::RgbImage;
using namespace vrl::processing;
using vrl::model::EdgeLabelConfig;
using vrl::model::EdgeLabelField;
using vrl::model::LabelPosition;
using vrl::model::TextAlignment;
using vrl::test::bbox_not;
using vrl::test::Box;

namespace {

EdgeLabelConfig label(std::vector<EdgeLabelField> fields, LabelPosition pos = LabelPosition::Top,
                      TextAlignment align = TextAlignment::Left) {
    EdgeLabelConfig c;
    c.enabled = true;
    c.fields = std::move(fields);
    c.position = pos;
    c.alignment = align;
    return c;
}

// 300 dpi, 25 mm back margin and frame, 3 mm overlap.
constexpr uint32_t kA = 295, kD = 295, kV = 35, kDpi = 300;

}  // namespace

TEST(EdgeLabel, LineJoinsTheItemsInOrder) {
    using F = EdgeLabelField;
    EdgeLabelConfig c = label({});
    c.photographer_name = "Ann";
    c.custom_text = "Hello";
    struct Case {
        std::vector<F> fields;
        std::optional<std::string> line;
    } cases[] = {
        {{F::FileName, F::Format, F::Date}, "  |  600 x 400 mm  |  2026-03-07"},  // empty file name kept
        {{F::DpiInfo, F::Photographer, F::CustomText}, "300 dpi  |  Ann  |  Hello"},
        {{F::Date, F::Date}, "2026-03-07  |  2026-03-07"},
        {{F::PanelDiagram}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto& k : cases) {
        c.fields = k.fields;
        EXPECT_EQ(edge_label_line(c, "", "600 x 400 mm", "300 dpi", "2026-03-07"), k.line);
    }
    // Empty photographer and custom texts yield nothing.
    EdgeLabelConfig empty_texts = label({F::Photographer, F::CustomText, F::PanelDiagram});
    EXPECT_EQ(edge_label_line(empty_texts, "a", "b", "c", "d"), std::nullopt);
    EdgeLabelConfig off = label({F::FileName});
    off.enabled = false;
    EXPECT_EQ(edge_label_line(off, "a", "b", "c", "d"), std::nullopt);
    EXPECT_TRUE(std::regex_match(local_date_today(), std::regex(R"(\d{4}-\d{2}-\d{2})")));
}

TEST(EdgeLabel, TextHeightFollowsPointsAndMargin) {
    EXPECT_EQ(edge_label_text_height(kA, kDpi), 46u);  // 11 pt at 300 dpi = 45.83
    EXPECT_EQ(edge_label_text_height(3, kDpi), 2u);    // 0.8 * 3 = 2.4
    EXPECT_EQ(edge_label_text_height(40, kDpi), 32u);  // four fifths of the margin
    EXPECT_EQ(edge_label_text_height(0, 0), 2u);
}

TEST(EdgeLabel, OriginAtThreeHundredDpi) {
    const uint32_t W = 8000, H = 6000;
    const int64_t lw = 700, lh = 50;
    auto at = [&](LabelPosition p, TextAlignment a, int64_t w, int64_t h) {
        return edge_label_origin(W, H, kA, kD, kV, kDpi, p, a, w, h);
    };
    using P = LabelPosition;
    using A = TextAlignment;
    // e = 12 + 35 = 47, b = 590, m5 = 59, K = 365.
    EXPECT_EQ(at(P::Top, A::Left, lw, lh), (LabelOrigin{1014, 47}));
    EXPECT_EQ(at(P::Left, A::Left, lh, lw), (LabelOrigin{47, 1014}));
    EXPECT_EQ(at(P::Bottom, A::Left, lw, lh), (LabelOrigin{1014, H - 47 - lh}));
    EXPECT_EQ(at(P::Right, A::Left, lh, lw), (LabelOrigin{W - 47 - lh, 1014}));
    // Right alignment keeps the same distance from the far fold: Rx - (K + m5 + Lw).
    EXPECT_EQ(at(P::Top, A::Right, lw, lh).x, (W - 590) - (365 + 59 + lw));
    EXPECT_EQ(at(P::Right, A::Right, lh, lw).y, (H - 590) - (365 + 59 + lw));
    // Centre between the points 5 mm inside the folds.
    const int64_t fx = (W - 590) - 590 - 118, fy = (H - 590) - 590 - 118;
    EXPECT_EQ(at(P::Top, A::Center, lw, lh).x, 590 + 59 + (fx - lw) / 2);
    EXPECT_EQ(at(P::Left, A::Center, lh, lw).y, 590 + 59 + (fy - lw) / 2);
    // Longer than the free length: centred labels start 5 mm inside the fold, right-aligned
    // ones at the sheet's start.
    EXPECT_EQ(at(P::Top, A::Center, 20000, lh).x, 590 + 59);
    EXPECT_EQ(at(P::Top, A::Right, 20000, lh).x, 0);
    EXPECT_EQ(at(P::Bottom, A::Left, lw, 7000).y, 0);
}

TEST(EdgeLabel, DrawnInsideItsBoxAtTheWorkedPosition) {
    RgbImage sheet(3000, 2000, 255);
    EdgeLabelConfig c = label({EdgeLabelField::FileName, EdgeLabelField::Format});
    draw_edge_label(sheet, kA, kD, kV, kDpi, c, "photo.jpg", "600 x 400 mm", "300 dpi");
    auto box = bbox_not(sheet);
    ASSERT_TRUE(box);
    const int64_t lw = measure_text_width("photo.jpg  |  600 x 400 mm", 46.0f) + 4;
    // Turned 180 degrees: the text's first glyph sits at the label's right end; the line's
    // 46 rows lie 2 pixels inside the label's 50.
    EXPECT_GE(box->x0, 1014);
    EXPECT_LE(box->x1, 1014 + lw - 1 - 2);
    EXPECT_GE(box->x1, 1014 + lw - 1 - 2 - 8);
    EXPECT_GE(box->y0, 47 + 1);
    EXPECT_LE(box->y1, 47 + 47);
    EXPECT_LE(box->y0, 47 + 15);
}

TEST(EdgeLabel, TurnsForEachSide) {
    // A lone 'T': its bar is at the top when upright. Upside down on top and bottom, bar to
    // the left on the left side (reading upwards), to the right on the right side.
    struct Case {
        LabelPosition pos;
        char bar;  // 'b'ottom, 'l'eft, 'r'ight of the ink box
    } cases[] = {{LabelPosition::Top, 'b'},
                 {LabelPosition::Bottom, 'b'},
                 {LabelPosition::Left, 'l'},
                 {LabelPosition::Right, 'r'}};
    for (const auto& k : cases) {
        RgbImage sheet(2000, 2000, 255);
        EdgeLabelConfig c = label({EdgeLabelField::CustomText}, k.pos);
        c.custom_text = "T";
        draw_edge_label(sheet, kA, kD, kV, kDpi, c, "", "", "");
        auto box = bbox_not(sheet);
        ASSERT_TRUE(box);
        auto ink_row = [&](int64_t y) { return bbox_not(sheet, 255, box->x0, y, box->x1 + 1, y + 1)->width(); };
        auto ink_col = [&](int64_t x) { return bbox_not(sheet, 255, x, box->y0, x + 1, box->y1 + 1)->height(); };
        switch (k.bar) {
            case 'b': EXPECT_GT(ink_row(box->y1 - 1), 2 * ink_row(box->y0 + 1)); break;
            case 'l': EXPECT_GT(ink_col(box->x0 + 1), 2 * ink_col(box->x1 - 1)); break;
            case 'r': EXPECT_GT(ink_col(box->x1 - 1), 2 * ink_col(box->x0 + 1)); break;
        }
        // The label stays in its margin on its side.
        switch (k.pos) {
            case LabelPosition::Top: EXPECT_LT(box->y1, kA); break;
            case LabelPosition::Bottom: EXPECT_GT(box->y0, 2000 - kA); break;
            case LabelPosition::Left: EXPECT_LT(box->x1, kA); break;
            case LabelPosition::Right: EXPECT_GT(box->x0, 2000 - kA); break;
        }
    }
}

TEST(EdgeLabel, CopiedWithoutBlendingAndAlwaysBlack) {
    RgbImage sheet(3000, 2000, 0);
    for (size_t i = 0; i < sheet.pixels.size(); i += 3) {
        sheet.pixels[i] = 100;
        sheet.pixels[i + 1] = 150;
        sheet.pixels[i + 2] = 200;
    }
    EdgeLabelConfig c = label({EdgeLabelField::FileName});
    c.font_color = {vrl::model::FontColorKind::Custom, {255, 0, 0}};
    draw_edge_label(sheet, kA, kD, kV, kDpi, c, "grey edges", "", "");
    size_t changed = 0;
    for (size_t i = 0; i < sheet.pixels.size(); i += 3) {
        if (sheet.pixels[i] == 100 && sheet.pixels[i + 1] == 150 && sheet.pixels[i + 2] == 200) continue;
        ++changed;
        // Label pixels replace the sheet as they are: grey, never a mix with the blue sheet.
        ASSERT_EQ(sheet.pixels[i], sheet.pixels[i + 1]);
        ASSERT_EQ(sheet.pixels[i], sheet.pixels[i + 2]);
        ASSERT_LT(sheet.pixels[i], 250);
    }
    EXPECT_GT(changed, 100u);

    RgbImage red(3000, 2000, 255), auto_contrast(3000, 2000, 255);
    draw_edge_label(red, kA, kD, kV, kDpi, c, "grey edges", "", "");
    c.font_color = {};
    draw_edge_label(auto_contrast, kA, kD, kV, kDpi, c, "grey edges", "", "");
    EXPECT_EQ(red.pixels, auto_contrast.pixels);
}

TEST(EdgeLabel, NothingToDrawLeavesTheSheet) {
    RgbImage sheet(2000, 2000, 255);
    EdgeLabelConfig off = label({EdgeLabelField::FileName});
    off.enabled = false;
    draw_edge_label(sheet, kA, kD, kV, kDpi, off, "x", "y", "z");
    draw_edge_label(sheet, kA, kD, kV, kDpi, label({}), "x", "y", "z");
    draw_edge_label(sheet, kA, kD, kV, kDpi, label({EdgeLabelField::PanelDiagram, EdgeLabelField::Photographer}), "x",
                    "y", "z");
    EXPECT_FALSE(bbox_not(sheet));
}

TEST(EdgeLabel, SmallMarginsAndOversizedLabelsAreClipped) {
    // A 3-pixel margin: text 2 pixels high, label 6 pixels high.
    RgbImage thin(2000, 400, 255);
    draw_edge_label(thin, 3, kD, kV, kDpi, label({EdgeLabelField::FileName}), "tiny", "", "");
    auto thin_box = bbox_not(thin);
    ASSERT_TRUE(thin_box);
    EXPECT_LE(thin_box->height(), 6);

    // A label far longer than the sheet, on every side and alignment.
    std::string long_text(3000, 'W');
    for (auto pos : {LabelPosition::Top, LabelPosition::Bottom, LabelPosition::Left, LabelPosition::Right})
        for (auto align : {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right}) {
            RgbImage sheet(1500, 1200, 255);
            EdgeLabelConfig c = label({EdgeLabelField::CustomText}, pos, align);
            c.custom_text = long_text;
            auto start = std::chrono::steady_clock::now();
            draw_edge_label(sheet, kA, kD, kV, kDpi, c, "", "", "");
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            EXPECT_TRUE(bbox_not(sheet));
        }
    // Degenerate sheets.
    RgbImage empty;
    draw_edge_label(empty, kA, kD, kV, kDpi, label({EdgeLabelField::FileName}), "x", "", "");
    RgbImage tiny(5, 5, 255);
    draw_edge_label(tiny, kA, kD, kV, kDpi, label({EdgeLabelField::FileName}), "x", "", "");
    draw_edge_label(tiny, UINT32_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX, label({EdgeLabelField::FileName}), "x", "",
                    "");
}
