// Names and strings from the page are taken whole: a NUL inside a command name or a path is part
// of it, never its end. "ping\0x" is no command; "a.png\0.jpg" names no file, not "a.png".
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>

#include "image/intake_fixtures.hpp"
#include "lib/call_waiter.hpp"
#include "lib/command_table.hpp"
#include "model/json.hpp"
#include "store/temp_data_home.hpp"

using namespace vrl;
namespace fs = std::filesystem;

namespace {

lib::Answer call(const std::string& name, const std::string& args) {
    lib::AppContext ctx = lib::make_app_context();
    test::CallWaiter w;
    EXPECT_TRUE(lib::dispatch_command(ctx, name, args, w.responder())) << name;
    auto a = w.wait();
    EXPECT_TRUE(a);
    return a ? *a : lib::Answer{};
}

class NulNames : public test::TempDataHome {};

const std::string kNul("\0", 1);

}  // namespace

TEST_F(NulNames, ACommandNameWithANulIsNotFound) {
    lib::AppContext ctx = lib::make_app_context();
    test::CallWaiter w;
    EXPECT_FALSE(lib::dispatch_command(ctx, "ping" + kNul + "x", "{}", w.responder()));
    EXPECT_FALSE(lib::dispatch_command(ctx, "ping" + kNul, "{}", w.responder()));
    EXPECT_TRUE(lib::dispatch_command(ctx, "ping", "{}", w.responder()));
}

TEST_F(NulNames, APathWithANulNamesNoFile) {
    const std::string png = root_ + "/a.png";
    test::write_bytes(png, test::make_png(20, 10));
    const std::string cut = vrl::model::quote_json(png + kNul + ".jpg");  // "\u0000" in the JSON text
    ASSERT_NE(cut.find("\\u0000"), std::string::npos);

    auto info = call("load_image", "{\"path\":" + cut + "}");
    EXPECT_FALSE(info.ok);
    EXPECT_EQ(info.body, "File not found: " + png + kNul + ".jpg");  // the whole name, NUL and all
    for (const char* cmd : {"generate_thumbnail", "generate_source_preview", "generate_filmstrip_thumbnail"}) {
        auto a = call(cmd, "{\"path\":" + cut + "}");
        EXPECT_FALSE(a.ok) << cmd << ": " << a.body;  // never a.png's picture
        EXPECT_NE(a.body.find("No such file or directory"), std::string::npos) << cmd << ": " << a.body;
    }
    auto logo = call("upload_logo", "{\"sourcePath\":" + cut + ",\"name\":\"L\"}");
    EXPECT_EQ(logo.body, "Copy failed: No such file or directory");

    // A HEIC name cut at its NUL would find another file's conversion.
    auto heic =
        call("generate_thumbnail", "{\"path\":" + vrl::model::quote_json(root_ + "/b.heic" + kNul + ".heic") + "}");
    EXPECT_FALSE(heic.ok) << heic.body;

    // An output name with a NUL is written nowhere, not under the name before the NUL.
    const std::string out = root_ + "/out.tif";
    auto exported = call(
        "export_canvas",
        fmt::format(
            R"({{"imagePath":{},"outputPath":{},"config":{{"widthMm":100,"heightMm":80,"frameDepthMm":20,"overlapMm":3,"backMarginMm":10,"wrapMethod":{{"type":"mirror"}},"outputDpi":100}},"exportConfig":{{"format":"tiff","jpegQuality":90,"includeMarkers":false}},"markerConfig":{{"showCutLines":false,"showFoldLines":false,"showStapleMarks":false,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2}}}})",
            vrl::model::quote_json(png), vrl::model::quote_json(out + kNul + "x")));
    EXPECT_FALSE(exported.ok);
    EXPECT_EQ(exported.body, "Failed to write file: Failed to create TIFF: No such file or directory");
    EXPECT_FALSE(fs::exists(out));
}
