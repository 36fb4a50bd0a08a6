/*
 * Checks what check_quality reports for a picture printed at a size in millimetres, and how
 * quality_report_json writes that report. The tests pass pixel size, print size, overlap and
 * output dpi, then compare resolutions, target pixels, rating and German warnings with fixed
 * figures. The calls share no state, so the tests can run in any order.
 */
#include "commands/quality.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace vrl::commands;

TEST(Quality, WorkedExamplesAndThresholds) {
    const std::string enlarge70 = "Bild wird um 70% vergrößert. Qualitätsverlust möglich.";
    const std::string low = "Auflösung zu niedrig: Pixel werden sichtbar sein.";
    struct Case {
        uint32_t w, h;
        double overlap;
        uint32_t dpi;
        // The overlap counts on both sides, so 600 by 400 mm with 40 mm spans 680 by 480 mm. The
        // side with fewer pixels per inch decides: 6000 / (680 / 25.4) is 224.1 and 4000 / (480 /
        // 25.4) is 211.7, which is cut to 211 for the export.
        double eff;
        uint32_t export_dpi, tw, th;
        // The larger of the two side ratios: 1928 / 1200 is 1.607 and 1361 / 800 is 1.70125, so
        // the warning says 70%.
        double scale;
        const char* rating;
        std::vector<std::string> warnings;
    } cases[] = {
        {6000, 4000, 40, 300, 4000 / (480 / 25.4), 211, 5649, 3987, 3987.0 / 4000, "green", {}},
        {1200, 800, 40, 300, 800 / (480 / 25.4), 72, 1928, 1361, 1.70125, "red", {enlarge70, low}},
        {3000, 2000, 0, 300, 127, 127, 3000, 2000, 1.0, "yellow", {}},
        // outputDpi below 72 still exports at 72; a very large image at outputDpi
        {6000, 4000, 40, 0, 4000 / (480 / 25.4), 72, 1928, 1361, 1361.0 / 4000, "green", {}},
        {60000, 40000, 0, 300, 40000 / (400 / 25.4), 300, 7087, 4724, 7087.0 / 60000, "green", {}},
    };
    for (const auto& c : cases) {
        QualityReport r = check_quality(c.w, c.h, 600, 400, c.overlap, c.dpi);
        EXPECT_DOUBLE_EQ(r.effective_dpi, c.eff) << c.w;
        EXPECT_EQ(r.actual_export_dpi, c.export_dpi) << c.w;
        EXPECT_EQ(r.target_width_px, c.tw) << c.w;
        EXPECT_EQ(r.target_height_px, c.th) << c.w;
        EXPECT_NEAR(r.scale_factor, c.scale, 1e-12) << c.w;
        EXPECT_EQ(r.rating, c.rating) << c.w;
        EXPECT_EQ(r.warnings, c.warnings) << c.w;
    }
    QualityReport first = check_quality(6000, 4000, 600, 400, 40, 300);
    // 6000 px at 150 dpi are 1016 mm, less 40 mm of overlap on each side.
    EXPECT_DOUBLE_EQ(first.max_width_at_150dpi_mm, 936);
    EXPECT_NEAR(first.max_height_at_150dpi_mm, 597.3333333, 1e-6);
    QualityReport second = check_quality(1200, 800, 600, 400, 40, 300);
    EXPECT_NEAR(second.max_width_at_150dpi_mm, 123.2, 1e-9);
    EXPECT_NEAR(second.max_height_at_150dpi_mm, 55.4666667, 1e-6);

    // Ratings compare the unrounded resolution: 150 and 100 exactly, and just below 100.
    auto rating_at = [](double dpi_target) {
        // 254 mm is 10 inches: the image width gives the resolution directly.
        return check_quality(static_cast<uint32_t>(dpi_target * 10), 100000, 254, 254, 0, 300);
    };
    EXPECT_EQ(rating_at(150).rating, "green");
    EXPECT_EQ(rating_at(100).rating, "yellow");
    QualityReport r9999 = check_quality(9999, 100000, 2540, 2540, 0, 300);  // 99.99 dpi
    EXPECT_EQ(r9999.rating, "red");
    EXPECT_EQ(r9999.warnings.back(), low);
}

TEST(Quality, EnlargementPercentRoundsAndAZeroSideIsHandled) {
    // 1.004 is an enlargement of 0.4 %, shown as 0; exactly 1 shows nothing.
    QualityReport small = check_quality(1000, 100000, 254, 254, 0, 300);  // 100 dpi -> 1000 px, scale 1
    EXPECT_TRUE(small.warnings.empty());
    QualityReport r = check_quality(0, 4000, 600, 400, 40, 300);
    EXPECT_EQ(r.effective_dpi, 0);
    EXPECT_EQ(r.rating, "red");
    // A target width of 1928 px over a source width of 0 gives infinity, which the warning shows
    // as ∞.
    EXPECT_TRUE(std::isinf(r.scale_factor));
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0], "Bild wird um ∞% vergrößert. Qualitätsverlust möglich.");
    EXPECT_EQ(r.max_width_at_150dpi_mm, 0);  // the overlap exceeds what the image allows

    std::string json = quality_report_json(r);
    // JSON has no infinity, so the field becomes null.
    EXPECT_NE(json.find(R"("scaleFactor":null)"), std::string::npos) << json;

    // scale 1.004: 251 px needed where 250 are given.
    QualityReport tiny = check_quality(250, 100000, 25.4 * 251 / 72, 1, 0, 72);
    EXPECT_GT(tiny.scale_factor, 1.0);
    EXPECT_EQ(tiny.warnings.front(), "Bild wird um 0% vergrößert. Qualitätsverlust möglich.");
}

TEST(Quality, ReportJsonKeepsKeyOrderAndEmptyWarnings) {
    QualityReport r = check_quality(3000, 2000, 600, 400, 0, 300);
    // The whole string is compared, so a reordered key fails, as does a double such as 508.0 that
    // loses its .0.
    EXPECT_EQ(
        quality_report_json(r),
        R"({"effectiveDpi":127.0,"actualExportDpi":127,"rating":"yellow","targetWidthPx":3000,)"
        R"("targetHeightPx":2000,"scaleFactor":1.0,"maxWidthAt150dpiMm":508.0,"maxHeightAt150dpiMm":338.6666666666667,"warnings":[]})");
}
