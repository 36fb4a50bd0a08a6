// The layers only depend downwards: model, then image, processing and utils, then store and the
// command bodies, then the command table (src/lib), then the GTK shell. A header of a lower layer
// that includes one of a higher layer is a failure here (issue 18: the command bodies included
// lib/app_context.hpp and lib/app_info.hpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace fs = std::filesystem;

TEST(Layering, SourcesIncludeOnlyTheirOwnAndLowerLayers) {
    const fs::path src = fs::path(__FILE__).parent_path().parent_path().parent_path() / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    const std::set<std::string> base = {"model", "resources"};
    auto with = [](std::set<std::string> s, std::initializer_list<const char*> more) {
        for (const char* m : more) s.insert(m);
        return s;
    };
    const std::set<std::string> imaging = with(base, {"image"});
    const std::set<std::string> pixels = with(imaging, {"processing", "utils"});
    const std::set<std::string> bodies = with(pixels, {"store", "commands"});
    const std::map<std::string, std::set<std::string>> allowed = {
        {"model", base},
        {"resources", base},
        {"image", imaging},
        {"processing", pixels},
        {"utils", pixels},
        {"store", with(imaging, {"store"})},
        {"commands", bodies},
        {"lib", with(bodies, {"lib"})},
    };
    const std::regex include(R"re(^\s*#\s*include\s*"([a-z_]+)/)re");
    int checked = 0;
    for (const auto& [layer, may] : allowed) {
        if (!fs::is_directory(src / layer)) continue;
        for (const auto& e : fs::recursive_directory_iterator(src / layer)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".hpp") continue;
            std::ifstream in(e.path());
            int line_no = 0;
            for (std::string line; std::getline(in, line);) {
                ++line_no;
                std::smatch m;
                if (std::regex_search(line, m, include) && !may.count(m[1].str()))
                    ADD_FAILURE() << fs::relative(e.path(), src).string() << ":" << line_no << " includes " << m[1]
                                  << "/ from above its layer";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}
