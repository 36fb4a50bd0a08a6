// The layers only depend downwards: model, then image, processing and utils, then store and the
// command bodies, then the command table (src/lib), then the GTK shell. A header of a lower layer
// that includes one of a higher layer is a failure here (issue 18: the command bodies included
// lib/app_context.hpp and lib/app_info.hpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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
        {"model", base},      {"resources", base},
        {"image", imaging},   {"processing", pixels},
        {"utils", pixels},    {"store", with(imaging, {"store"})},
        {"commands", bodies}, {"lib", with(bodies, {"lib"})},
    };
    // The folder of a project include ("#include "lib/x.hpp"" gives "lib"), or "".
    auto included_layer = [](const std::string& line) -> std::string {
        size_t at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line[at] != '#') return {};
        at = line.find_first_not_of(" \t", at + 1);
        if (at == std::string::npos || line.compare(at, 7, "include") != 0) return {};
        at = line.find_first_not_of(" \t", at + 7);
        if (at == std::string::npos || line[at] != '"') return {};
        const size_t slash = line.find('/', at + 1);
        return slash == std::string::npos ? std::string() : line.substr(at + 1, slash - at - 1);
    };
    ASSERT_EQ(included_layer("#include \"lib/app_context.hpp\""), "lib");
    ASSERT_EQ(included_layer("  #  include \"model/json.hpp\"  // note"), "model");
    ASSERT_EQ(included_layer("#include <vector>"), "");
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
                const std::string layer_of_include = included_layer(line);
                if (!layer_of_include.empty() && !may.count(layer_of_include))
                    ADD_FAILURE() << fs::relative(e.path(), src).string() << ":" << line_no << " includes "
                                  << layer_of_include << "/ from above its layer";
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 100);
}
