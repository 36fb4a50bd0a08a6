// The active calibration profile reaches the export: through the developer tool, as the page
// would drive it (profile saved, made active in the settings, then an export).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "image/encode.hpp"
#include "model/atomic_file.hpp"
#include "model/json.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;

namespace {

class CalibratedExport : public vrl::test::TempDataHome {
protected:
    void SetUp() override {
        TempDataHome::SetUp();
        tool_ = fs::read_symlink("/proc/self/exe").parent_path() / "vrl-invoke";
        if (!fs::exists(tool_)) GTEST_SKIP() << "vrl-invoke is not built";
    }

    static std::string shell_quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    // Runs one command; gives the reply JSON of its "ok" line, or fails the test.
    model::JsonValue invoke(const std::string& command, const std::string& args) {
        std::string cmd = shell_quote(tool_.string()) + " " + command + " " + shell_quote(args);
        FILE* p = ::popen(cmd.c_str(), "r");
        EXPECT_NE(p, nullptr);
        std::string out;
        std::array<char, 4096> buf{};
        while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
        int status = ::pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 0) << command << ": " << out;
        auto last = out.rfind("\nok ");
        size_t at = out.rfind("ok ", 0) == 0 ? 0 : (last == std::string::npos ? std::string::npos : last + 1);
        EXPECT_NE(at, std::string::npos) << out;
        if (at == std::string::npos) return {};
        std::string body = out.substr(at + 3);
        while (!body.empty() && body.back() == '\n') body.pop_back();
        auto v = model::parse_json(body);
        EXPECT_TRUE(v.ok()) << body;
        return v.ok() ? *v : model::JsonValue{};
    }

    std::pair<uint64_t, uint64_t> export_size(const std::string& orientation_arg) {
        std::string args = R"({"imagePath": ")" + image_ + R"(", "outputPath": ")" + root_ + R"(/out.jpg",
            "config": {"widthMm": 150, "heightMm": 100, "frameDepthMm": 10, "overlapMm": 0, "backMarginMm": 0,
                       "wrapMethod": {"type": "mirror"}, "outputDpi": 100},
            "exportConfig": {"format": "jpeg", "jpegQuality": 80, "includeMarkers": false},
            "markerConfig": {"showCutLines": false, "showFoldLines": false, "showStapleMarks": false,
                             "stapleSpacingMm": 50, "lineColor": [0, 0, 0], "lineWidth": 0.2})" +
                           orientation_arg + "}";
        model::JsonValue r = invoke("export_canvas", args);
        const model::JsonValue* main = r.find("main");
        if (!main) {
            ADD_FAILURE() << "no main result";
            return {0, 0};
        }
        return {main->find("widthPx")->as_uint(), main->find("heightPx")->as_uint()};
    }

    fs::path tool_;
    std::string image_;
};

TEST_F(CalibratedExport, TheActiveProfileScalesTheNextExport) {
    // 1200 x 800 px is more than 100 dpi over 150 x 100 mm, so the export runs at 100 dpi:
    // picture round(150 / 25.4 * 100) x round(100 / 25.4 * 100) = 591 x 394, wrap 39 px a side.
    image_ = root_ + "/source.jpg";
    image::RgbImage src(1200, 800, 128);
    ASSERT_TRUE(model::write_file_atomic(image_, *image::encode_jpeg(src, 90)).ok());
    EXPECT_EQ(export_size(""), (std::pair<uint64_t, uint64_t>{669, 472}));

    model::JsonValue saved =
        invoke("save_calibration_profile",
               R"({"profile": {"id": "", "name": "Leinwand", "factorLength": 1.1, "factorWidth": 0.9}})");
    std::string id = saved.find("id")->as_string();
    model::JsonValue settings = invoke("load_settings", "{}");
    settings.set("activeCalibrationProfileId", model::JsonValue(id));
    invoke("save_settings", R"({"settings": )" + model::to_compact_json(settings) + "}");

    // Lengthwise: widths by factorWidth (531), heights by factorLength (433); the wrap by the mean 1.0.
    EXPECT_EQ(export_size(""), (std::pair<uint64_t, uint64_t>{609, 511}));

    // The profile's orientation is used when the request names none; the request's wins.
    invoke("set_calibration_profile_orientation", R"({"id": ")" + id + R"(", "orientation": "crosswise"})");
    EXPECT_EQ(export_size(""), (std::pair<uint64_t, uint64_t>{432, 728}));  // 650 x 354 + wrap, turned
    EXPECT_EQ(export_size(R"(, "orientation": "lengthwise")"), (std::pair<uint64_t, uint64_t>{609, 511}));

    // No active profile again: back to the plain size.
    settings.set("activeCalibrationProfileId", model::JsonValue(nullptr));
    invoke("save_settings", R"({"settings": )" + model::to_compact_json(settings) + "}");
    EXPECT_EQ(export_size(""), (std::pair<uint64_t, uint64_t>{669, 472}));
}

}  // namespace
