/*
 * Checks the collage template store, where each command reads the whole list from one JSON file
 * and the changing ones write it back. Unlike a missing file, which counts as an empty list, a
 * damaged one is an error that list, save and delete report in the same words, leaving its bytes
 * untouched. Further tests fix the written form, the handling of repeated ids and the locking
 * between threads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "model/records.hpp"
#include "store/collage_templates.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;
using namespace vrl::store;

namespace {

class TemplateStore : public vrl::test::TempDataHome {
protected:
    std::string file() const { return app_dir_ + "/collage_templates.json"; }
    // Gives "id:name" strings, so one comparison covers order, identity and which version of an
    // entry survived. A failed listing is recorded as a test failure and yields an empty vector.
    std::vector<std::string> ids() {
        auto l = list_collage_templates();
        EXPECT_TRUE(l.ok()) << (l.ok() ? "" : l.error());
        std::vector<std::string> out;
        if (l)
            for (const auto& t : *l) out.push_back(t.id + ":" + t.name);
        return out;
    }
};

model::CollageTemplate tpl(const std::string& id, const std::string& name) {
    model::CollageTemplate t;
    t.id = id;
    t.name = name;
    t.default_gap_mm = 5;
    model::CollageTemplateItem a;
    a.width = 0.5;
    a.height = 1;
    t.items.push_back(a);
    return t;
}

TEST_F(TemplateStore, NoFile) {
    auto l = list_collage_templates();
    ASSERT_TRUE(l.ok()) << l.error();
    EXPECT_TRUE(l->empty());
    // Listing creates the data folder but not the file; only a save or a delete writes it.
    EXPECT_TRUE(fs::is_directory(app_dir_));
    EXPECT_FALSE(exists(file()));
    ASSERT_TRUE(delete_collage_template("whatever").ok());
    EXPECT_EQ(slurp(file()), "[]");
    fs::remove(file());
    ASSERT_TRUE(save_collage_template(tpl("user-1", "one")).ok());
    EXPECT_EQ(ids(), std::vector<std::string>{"user-1:one"});
}

TEST_F(TemplateStore, FileHasThePrettyFormWithOptionalKeysLeftOut) {
    auto full = model::from_json<model::CollageTemplate>(R"({"id": "user-2", "name": "Zwei \u00e4", "isBuiltIn": true,
        "items": [{"x": 0, "y": 0.25, "width": 0.5, "height": 0.5, "rotation": null, "border": null},
                  {"x": 0.5, "y": 0, "width": 0.5, "height": 1, "rotation": -2.5,
                   "border": {"widthMm": 3, "color": "#ffffff"},
                   "shadow": {"color": "#000000", "blur": 4, "offsetX": 1, "offsetY": -1}, "opacity": 0.8,
                   "unknown": true}],
        "defaultGapMm": 4, "more": {}})");
    ASSERT_TRUE(full.ok()) << full.error();
    ASSERT_TRUE(save_collage_template(*full).ok());
    // Only the id is set, so the golden file also shows the defaults: empty name, no items, gap
    // 0.0.
    model::CollageTemplate empty;
    empty.id = "user-3";
    ASSERT_TRUE(save_collage_template(empty).ok());
    EXPECT_EQ(slurp(file()), golden("collage_templates.json"));

    auto back = list_collage_templates();
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0], *full);
    EXPECT_TRUE((*back)[0].is_built_in);
    // Whole numbers come back with a decimal part, so 3 is written as 3.0, and keys keep a fixed
    // order.
    EXPECT_EQ(model::to_compact(*back),
              R"([{"id":"user-2","name":"Zwei ä","isBuiltIn":true,"items":[{"x":0.0,"y":0.25,"width":0.5,)"
              R"("height":0.5},{"x":0.5,"y":0.0,"width":0.5,"height":1.0,"rotation":-2.5,"border":{"widthMm":3.0,)"
              R"("color":"#ffffff"},"shadow":{"color":"#000000","blur":4.0,"offsetX":1.0,"offsetY":-1.0},)"
              R"("opacity":0.8}],"defaultGapMm":4.0},{"id":"user-3","name":"","isBuiltIn":false,"items":[],)"
              R"("defaultGapMm":0.0}])");
}

TEST_F(TemplateStore, SaveReplacesTheFirstOfAnIdAndDeleteRemovesAll) {
    ASSERT_TRUE(save_collage_template(tpl("a", "1")).ok());
    ASSERT_TRUE(save_collage_template(tpl("b", "1")).ok());
    ASSERT_TRUE(save_collage_template(tpl("c", "1")).ok());
    ASSERT_TRUE(save_collage_template(tpl("b", "2")).ok());
    EXPECT_EQ(ids(), (std::vector<std::string>{"a:1", "b:2", "c:1"}));

    // A hand-edited file with one id twice.
    std::vector<model::CollageTemplate> twice = {tpl("d", "1"), tpl("x", "1"), tpl("d", "2")};
    // This call writes the list as given without merging ids, which lets the test create the
    // duplicate.
    ASSERT_TRUE(save_collage_templates(twice).ok());
    ASSERT_TRUE(save_collage_template(tpl("d", "3")).ok());
    // Only the first "d" was replaced. The second keeps its old name until the delete below
    // removes both.
    EXPECT_EQ(ids(), (std::vector<std::string>{"d:3", "x:1", "d:2"}));
    ASSERT_TRUE(delete_collage_template("d").ok());
    EXPECT_EQ(ids(), (std::vector<std::string>{"x:1"}));
    ASSERT_TRUE(delete_collage_template("nope").ok());
    EXPECT_EQ(ids(), (std::vector<std::string>{"x:1"}));
}

TEST_F(TemplateStore, ADamagedFileStopsEveryCommandAndStaysAsItIs) {
    // In order: an empty file, an item without its height, an object with the same key twice, and
    // a second value after the list.
    const std::string damaged[] = {
        "",
        R"([{"id": "a", "name": "n", "isBuiltIn": false, "items": [{"x": 0, "y": 0, "width": 1}], "defaultGapMm": 0}])",
        R"([{"id": "a", "id": "b", "name": "n", "isBuiltIn": false, "items": [], "defaultGapMm": 0}])",
        "[] []",
    };
    for (const auto& text : damaged) {
        spit(file(), text);
        auto l = list_collage_templates();
        ASSERT_FALSE(l.ok()) << text;
        // Only the prefix is compared, because the rest is the parser's own text and differs from
        // case to case.
        EXPECT_EQ(l.error().rfind("Failed to parse templates file: ", 0), 0u) << l.error();
        auto s = save_collage_template(tpl("z", "z"));
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), l.error());
        auto d = delete_collage_template("a");
        ASSERT_FALSE(d.ok());
        EXPECT_EQ(d.error(), l.error());
        EXPECT_EQ(slurp(file()), text);
    }
    // The brackets and quotes are well formed, but the encoding is checked first, so the message
    // speaks of reading and not of parsing.
    spit(file(), "[\"\xff\"]");
    EXPECT_EQ(list_collage_templates().error(), "Failed to read templates file: stream did not contain valid UTF-8");
    fs::remove(file());
    fs::create_directories(file());
    EXPECT_EQ(list_collage_templates().error(), "Failed to read templates file: Is a directory");
}

TEST_F(TemplateStore, ConcurrentSavesLoseNothing) {
    std::vector<std::thread> threads;
    // 8 threads with 25 saves each give 200 distinct ids such as "t3-7". Each save reads, extends
    // and rewrites the whole list, so two overlapping saves without a lock would drop one of the
    // entries.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            // A failing ASSERT returns from this lambda only. It ends one thread's loop, the
            // others go on, and the join below still completes.
            for (int i = 0; i < 25; ++i)
                ASSERT_TRUE(save_collage_template(tpl("t" + std::to_string(t) + "-" + std::to_string(i), "n")).ok());
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(ids().size(), 200u);
}

}  // namespace
