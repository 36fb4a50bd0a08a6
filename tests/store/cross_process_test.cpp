// Two processes changing the same store at once lose nothing: each read-change-write holds the
// store's advisory lock file (flock) beside the store. The writers are two loops of the developer
// tool, run side by side, as the program and the tool (or two program instances) would.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "image/intake_fixtures.hpp"
#include "lib/child_process.hpp"
#include "model/json.hpp"
#include "store/calibration.hpp"
#include "store/collage_templates.hpp"
#include "store/logos.hpp"
#include "store/settings.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;

namespace {

class CrossProcess : public vrl::test::TempDataHome {
protected:
    // Two writers, each running `per_writer` commands one after another; `args(writer, i)` gives
    // the arguments of each. Every command must succeed.
    void two_writers(const std::string& command, int per_writer,
                     const std::function<std::string(int writer, int i)>& args) {
        ASSERT_TRUE(fs::exists(vrl::test::vrl_invoke_path()));
        std::atomic<int> failed{0};
        auto writer = [&](int w) {
            for (int i = 0; i < per_writer; ++i) {
                auto r = vrl::test::run_child({vrl::test::vrl_invoke_path(), command, args(w, i)});
                if (r.exit_code != 0) ++failed;
            }
        };
        std::thread a(writer, 0), b(writer, 1);
        a.join();
        b.join();
        EXPECT_EQ(failed.load(), 0) << command;
    }
};

}  // namespace

TEST_F(CrossProcess, TwoWritersOfCollageTemplatesKeepEveryTemplate) {
    two_writers("save_collage_template", 40, [](int w, int i) {
        return fmt::format(
            R"({{"template":{{"id":"t-{}-{}","name":"T","isBuiltIn":false,"items":[],"defaultGapMm":5}}}})", w, i);
    });
    auto list = vrl::store::list_collage_templates();
    ASSERT_TRUE(list.ok()) << list.error();
    EXPECT_EQ(list->size(), 80u);
    std::set<std::string> ids;
    for (const auto& t : *list) ids.insert(t.id);
    EXPECT_EQ(ids.size(), 80u);
}

TEST_F(CrossProcess, TwoWritersOfCalibrationProfilesAndRecentFilesKeepEveryEntry) {
    two_writers("save_calibration_profile", 20, [](int w, int i) {
        return fmt::format(R"({{"profile":{{"id":"cal-{}-{}","name":"P","factorLength":1.01,"factorWidth":0.99}}}})", w,
                           i);
    });
    auto profiles = vrl::store::list_calibration_profiles();
    ASSERT_TRUE(profiles.ok());
    EXPECT_EQ(profiles->size(), 40u);

    two_writers("add_recent_file", 10,
                [](int w, int i) { return fmt::format(R"({{"filePath":"/photos/{}-{}.jpg"}})", w, i); });
    auto recent = vrl::store::get_recent_files();
    ASSERT_TRUE(recent.ok());
    EXPECT_EQ(recent->size(), 20u);  // all twenty, the most the list keeps
}

TEST_F(CrossProcess, TwoLogoUploadersLeaveNoImageWithoutItsProfile) {
    const std::string src = root_ + "/logo.png";
    vrl::test::write_bytes(src, vrl::test::make_png(40, 30));
    two_writers("upload_logo", 10, [&](int w, int i) {
        return fmt::format(R"({{"sourcePath":{},"name":"L{}-{}"}})", vrl::model::quote_json(src), w, i);
    });
    auto list = vrl::store::list_logos();
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 20u);
    std::set<std::string> referenced, images;
    for (const auto& p : *list) referenced.insert(p.file_path);
    for (const auto& e : fs::directory_iterator(app_dir_ + "/logos"))
        if (e.path().extension() == ".png") images.insert(e.path().string());
    EXPECT_EQ(images, referenced);  // no orphaned copies
}
