/*
 * Takes one quick path through the record and argument readers: defaults written and read back,
 * then one typical failure of each kind with its exact text.
 */
#include <gtest/gtest.h>

#include "model/args.hpp"
#include "model/records.hpp"

using namespace vrl;
using namespace vrl::model;

TEST(RecordsSmoke, CanvasDefaultsCompactAndRoundTrip) {
    EXPECT_EQ(to_compact(CanvasConfig{}),
              R"({"widthMm":600.0,"heightMm":400.0,"frameDepthMm":25.0,"overlapMm":3.0,"backMarginMm":25.0,"wrapMethod":{"type":"mirror"},"outputDpi":300})");
    // Reading the indented text must give the same record as the defaults it was written from.
    auto r = from_json<CanvasConfig>(to_pretty(CanvasConfig{}));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, CanvasConfig{});
    auto p = json::parse(R"({"a":1,"b":[1.5,"x",null,true]})");
    ASSERT_TRUE(p) << p.error();
    auto v = from_value<CanvasConfig>(*p);
    // The keys "a" and "b" are unknown and ignored, so the message names the first field of the
    // record that is missing.
    EXPECT_EQ(v.error(), "missing field `widthMm`");
    auto t = from_json<CanvasConfig>("{\"outputDpi\": 300.5}");
    // Column 19 is the last character of 300.5. The wrong type is met while reading, before the
    // missing fields could be noticed.
    EXPECT_EQ(t.error(), "invalid type: floating point `300.5`, expected u32 at line 1 column 19");
}

TEST(RecordsSmoke, ArgsTexts) {
    auto p = json::parse(R"({"exportConfig":{"format":"PDF","jpegQuality":98,"includeMarkers":true}})");
    ASSERT_TRUE(p);
    auto r = arg_export_config(&*p, "export_canvas");
    EXPECT_EQ(r.error(), "invalid args `exportConfig` for command `export_canvas`: unknown variant `PDF`, expected one of `tiff`, `jpeg`, `pdf`");
    auto m = arg_marker_config(&*p, "export_canvas");
    EXPECT_EQ(m.error(), "invalid args `markerConfig` for command `export_canvas`: command export_canvas missing required key markerConfig");
    auto b = arg_marker_config(nullptr, "export_canvas");
    // Without an argument object the text speaks of a bytes payload, not of a missing key.
    EXPECT_EQ(b.error(), "invalid args `markerConfig` for command `export_canvas`: command export_canvas expected a value for key markerConfig but the IPC call used a bytes payload");
}
