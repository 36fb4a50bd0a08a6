/*
 * Sends collage and calibration-pattern commands through the command table as JSON text and checks
 * the answers, a written file and the pixel sizes. A helper dispatches one command with a context
 * of its own and waits for the answer, so each test reads as a row of plain calls. What one call
 * leaves for the next, such as a saved calibration profile, passes through the stores in the
 * fixture's data folder and not through the context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "lib/call_waiter.hpp"
#include "lib/command_table.hpp"
#include "store/temp_data_home.hpp"

using namespace vrl;

namespace {

// Uses EXPECT and not ASSERT because ASSERT needs a function that returns void. Without an answer
// the caller gets a default Answer, and the failure is already recorded here.
lib::Answer call(const std::string& name, const std::string& args) {
    lib::AppContext ctx;
    test::CallWaiter w;
    EXPECT_TRUE(lib::dispatch_command(ctx, name, args, w.responder()));
    auto a = w.wait();
    EXPECT_TRUE(a);
    return a ? *a : lib::Answer{};
}

// The stores (calibration, settings) live in a fresh data folder; outputs go there too.
class CollageCommands : public test::TempDataHome {
protected:
    std::string file(const std::string& name) const { return root_ + "/" + name; }
};

}  // namespace

// The second row supplies a good collageConfig, so the error moves on to canvasConfig. The third
// stops at the wrongly typed widthMm and says nothing of the other absent keys.
TEST_F(CollageCommands, ArgumentsAreReadInOrderBeforeAnyWork) {
    struct Case {
        const char* name;
        const char* args;
        const char* want;
    } cases[] = {
        {"export_collage", "{}",
         "invalid args `collageConfig` for command `export_collage`: command export_collage missing required key collageConfig"},
        {"prepare_collage_preview", R"({"collageConfig":{"items":[]}})",
         "invalid args `canvasConfig` for command `prepare_collage_preview`: command prepare_collage_preview missing required key canvasConfig"},
        {"export_calibration_pattern", R"({"widthMm":1.5})",
         "invalid args `widthMm` for command `export_calibration_pattern`: "},
    };
    for (const auto& c : cases) {
        auto a = call(c.name, c.args);
        EXPECT_FALSE(a.ok);
        // rfind with position 0 can match only at the start, so this is a prefix test. It lets the
        // widthMm row end after the colon and leave the reason open.
        EXPECT_EQ(a.body.rfind(c.want, 0), 0u) << a.body;
    }
}

TEST_F(CollageCommands, PatternAndPreviewAnswerThroughTheTable) {
    std::string out = file("p.jpg");
    // The raw literal ends just inside the opening quote of outputPath, and the last piece closes
    // the string and the object. The path goes in unescaped, so it must hold no quote or
    // backslash.
    auto pattern =
        call("export_calibration_pattern",
             R"({"widthMm":300,"heightMm":300,"variant":"realistic","lang":"en-US","unit":null,"outputPath":")" + out +
                 "\"}");
    EXPECT_TRUE(pattern.ok) << pattern.body;
    EXPECT_EQ(pattern.body, "null");
    EXPECT_TRUE(std::filesystem::exists(out));

    auto preview = call(
        "prepare_collage_preview",
        R"({"collageConfig":{"items":[],"backgroundColor":"#ff0000"},"canvasConfig":{"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300}})");
    ASSERT_TRUE(preview.ok) << preview.body;
    // At the requested 300 dpi, 25 mm would be about 295 pixels. The value 33 shows that depth and
    // margin are given at the reduced preview scale.
    EXPECT_NE(preview.body.find("\"frameDepthPx\":33,\"backMarginPx\":33"), std::string::npos) << preview.body;

    auto exported = call(
        "export_collage",
        R"({"collageConfig":{"items":[]},"canvasConfig":{"widthMm":100,"heightMm":80,"frameDepthMm":20,"overlapMm":3,"backMarginMm":10,"wrapMethod":{"type":"stretch"},"outputDpi":100},"exportConfig":{"format":"jpeg","jpegQuality":90,"includeMarkers":true},"markerConfig":{"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"staplesSpacingMm":50,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2},"outputPath":")" +
            file("c.jpg") + "\"}");
    ASSERT_TRUE(exported.ok) << exported.body;
    EXPECT_NE(exported.body.find("\"format\":\"jpeg\""), std::string::npos) << exported.body;
}

#include "store/calibration.hpp"
#include "store/settings.hpp"

TEST_F(CollageCommands, ExportTakesTheActiveCalibrationProfile) {
    // Ends inside the outputPath string, so each call adds a file name and the closing characters.
    // Both exports share all other arguments, which leaves the profile as the cause of a different
    // size.
    const std::string args_head =
        R"({"collageConfig":{"items":[]},"canvasConfig":{"widthMm":100,"heightMm":80,"frameDepthMm":20,"overlapMm":3,"backMarginMm":10,"wrapMethod":{"type":"stretch"},"outputDpi":100},"exportConfig":{"format":"tiff","jpegQuality":90,"includeMarkers":true},"markerConfig":{"showCutLines":false,"showFoldLines":false,"showStapleMarks":false,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2},"outputPath":")";
    // Must run before the profile is stored, as it gives the size without calibration.
    auto plain = call("export_collage", args_head + file("a.tif") + "\"}");
    ASSERT_TRUE(plain.ok) << plain.body;

    model::CalibrationProfile p;
    p.id = "canvas-x";
    p.name = "Canvas X";
    p.factor_length = 1.1;
    p.factor_width = 0.9;
    ASSERT_TRUE(store::save_calibration_profile(p));
    auto settings = store::settings_default();
    // Saving a profile does not select it here: the settings must name the same id, and both
    // writes must succeed before the second export.
    settings.active_calibration_profile_id = "canvas-x";
    ASSERT_TRUE(store::write_settings(settings));
    auto scaled = call("export_collage", args_head + file("b.tif") + "\"}");
    ASSERT_TRUE(scaled.ok) << scaled.body;
    // Lengthwise: the width takes factorWidth, the height factorLength; border and margin the mean 1.0.
    EXPECT_NE(plain.body.find("\"widthPx\":629,\"heightPx\":551"), std::string::npos) << plain.body;
    // The two factors lie on opposite sides of 1, so swapped axes would show: the width falls from
    // 629 to 587 while the height grows from 551 to 585.
    EXPECT_NE(scaled.body.find("\"widthPx\":587,\"heightPx\":585"), std::string::npos) << scaled.body;
}
