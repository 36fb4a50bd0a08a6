/*
 * Checks the preset store against real files. Tests put presets into a temporary data folder,
 * through the store's own save or by hand as raw text, then compare what loading lists, what lands
 * on disk and which error texts come back. The fixture gives each test an empty root, so a listing
 * starts from the five built-in presets, with user presets after them. Two builders feed the
 * tests: one makes raw JSON text for files the store must read or refuse, the other a parsed
 * record for saving. Whole outputs are compared with golden files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "model/json.hpp"
#include "model/records.hpp"
#include "store/presets.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;
using namespace vrl::store;

namespace {

class PresetStore : public vrl::test::TempDataHome {
protected:
    std::string dir() const { return app_dir_ + "/presets"; }
    // Keeps the ids in listing order, so one comparison checks both membership and order. A failed
    // load is recorded as a test failure and gives an empty list, so callers need no check of
    // their own.
    std::vector<std::string> listed_ids() {
        auto all = load_all_presets();
        EXPECT_TRUE(all.ok());
        std::vector<std::string> ids;
        if (all)
            for (const auto& p : *all) ids.push_back(p.id);
        return ids;
    }
};

// These are in the order the store lists them, ahead of the user files. Tests append to a copy to
// form their expectation.
const std::vector<std::string> kBuiltinIds = {"builtin-quick-standard", "builtin-galerie-gross", "builtin-panorama",
                                              "builtin-quadrat-klein", "builtin-portrait"};

// Builds a complete, valid preset around the id. Whatever is passed as extra lands after the last
// member and before the closing brace, so it must begin with a comma. The id is pasted in as it
// is, so it must need no JSON escaping.
std::string user_preset_text(const std::string& id, const std::string& extra = "") {
    return R"({"id": ")" + id + R"(", "name": "Mine", "widthMm": 500, "heightMm": 400, "frameDepthMm": 20,
              "overlapMm": 3, "backMarginMm": 20, "wrapMethod": {"type": "mirror"}, "outputDpi": 300,
              "feather": 3, "isBuiltIn": false)" +
           extra + "}";
}

// Fills the optional members too, and puts quotes, a backslash and a non-ASCII character into the
// strings, so saving and reloading exercises escaping as well as structure. Tests that need
// another file change the id afterwards, because the file name follows it.
model::Preset full_preset() {
    auto p = model::from_json<model::Preset>(R"({
        "id": "user-1700000000000", "name": "Triptychon 3\u00d740", "description": "mit \"Zitat\" und \\",
        "widthMm": 1200.5, "heightMm": 400, "frameDepthMm": 38, "overlapMm": 3, "backMarginMm": 25,
        "wrapMethod": {"type": "solidColor", "color": "#112233"}, "outputDpi": 240, "feather": 0,
        "isBuiltIn": false,
        "multiPanel": {"panels": [{"index": 0, "widthMm": 400, "heightMm": 400},
                                  {"index": 1, "widthMm": 400, "heightMm": 400}],
                       "layout": {"type": "grid", "columns": 2}, "gapMm": 20},
        "panelArrangement": {"rects": [{"index": 0, "x": 0, "y": 0, "width": 100.5, "height": 200}],
                             "groupX": 0, "groupY": 0, "groupWidth": 200, "groupHeight": 200},
        "collageTemplateId": "t1", "appMode": "multipanel"})");
    EXPECT_TRUE(p.ok()) << p.error();
    return *p;
}

TEST_F(PresetStore, EmptyFolderListsExactlyTheBuiltinsByteForByte) {
    auto all = load_all_presets();
    ASSERT_TRUE(all.ok()) << all.error();
    // The fixture does not create this folder, so its presence shows that loading made it.
    EXPECT_TRUE(fs::is_directory(dir()));
    EXPECT_EQ(model::to_compact(*all), golden("builtin_presets.json"));
    EXPECT_EQ(listed_ids(), kBuiltinIds);
}

TEST_F(PresetStore, SavedFileHasThePrettyFormAndReadsBack) {
    model::Preset p = full_preset();
    ASSERT_TRUE(save_preset(p).ok());
    EXPECT_EQ(slurp(dir() + "/user-1700000000000.json"), golden("preset_full.json"));
    auto all = load_all_presets();
    // Five built-ins plus the saved preset. User presets come last, so back() is the one just
    // written.
    ASSERT_EQ(all->size(), 6u);
    EXPECT_EQ(all->back(), p);

    // None-valued optionals: description written null, the last four left out.
    model::Preset bare = p;
    bare.id = "user-2";
    bare.description.reset();
    bare.multi_panel.reset();
    bare.panel_arrangement.reset();
    bare.collage_template_id.reset();
    bare.app_mode.reset();
    ASSERT_TRUE(save_preset(bare).ok());
    std::string text = slurp(dir() + "/user-2.json");
    EXPECT_NE(text.find("\"description\": null,"), std::string::npos);
    for (const char* key : {"multiPanel", "panelArrangement", "collageTemplateId", "appMode"})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
    // With the later optionals left out, isBuiltIn is the last member, so no comma may follow it.
    EXPECT_NE(text.find("\"isBuiltIn\": false\n}"), std::string::npos);
}

// The match is exact: case counts, a bare .json is not enough, and the name must end there, which
// lets two.dots.json through but not b.json.bak. The directory folder.json must be skipped without
// failing the load.
TEST_F(PresetStore, OnlyFilesEndingInDotJsonAreRead) {
    fs::create_directories(dir());
    spit(dir() + "/a.JSON", user_preset_text("upper"));
    spit(dir() + "/.json", user_preset_text("only-ext"));
    spit(dir() + "/b.json.bak", user_preset_text("bak"));
    spit(dir() + "/c.txt", user_preset_text("txt"));
    spit(dir() + "/noext", user_preset_text("noext"));
    spit(dir() + "/two.dots.json", user_preset_text("two-dots"));
    fs::create_directories(dir() + "/folder.json");
    auto ids = listed_ids();
    std::vector<std::string> want = kBuiltinIds;
    want.push_back("two-dots");
    EXPECT_EQ(ids, want);
}

// A repeated known key spoils a file, while an unknown key may even occur twice. outputDpi must be
// written as an integer, so 300.0 is refused. A missing isBuiltIn is refused too, but a missing
// description reads as null, as the flag case shows.
TEST_F(PresetStore, ReadingRulesOfUserFiles) {
    fs::create_directories(dir());
    // The numeric prefixes fix the expected order, since user presets come back by file name and
    // not by id: null-desc (file 10) precedes flag (file 11).
    struct Case {
        const char* file;
        std::string text;
        bool listed;
    } cases[] = {
        {"01-bom.json", "\xEF\xBB\xBF" + user_preset_text("bom"), false},
        {"02-trailing.json", user_preset_text("trailing") + " x", false},
        {"03-no-builtin.json", R"({"id": "nb", "name": "n", "widthMm": 1, "heightMm": 1, "frameDepthMm": 1,
            "overlapMm": 1, "backMarginMm": 1, "wrapMethod": {"type": "mirror"}, "outputDpi": 300, "feather": 3})",
         false},
        {"04-dpi-float.json", R"({"id": "df", "name": "n", "widthMm": 1, "heightMm": 1, "frameDepthMm": 1,
            "overlapMm": 1, "backMarginMm": 1, "wrapMethod": {"type": "mirror"}, "outputDpi": 300.0, "feather": 3,
            "isBuiltIn": false})",
         false},
        {"05-dup.json", user_preset_text("dup", R"(, "name": "again")"), false},
        {"06-bad-wrap.json", user_preset_text("bw", R"(, "multiPanel": {"panels": [], "gapMm": 0})"), false},
        {"07-not-utf8.json", user_preset_text("nu", ", \"appMode\": \"\xff\""), false},
        {"08-spaces.json", user_preset_text("spaces") + "\n\n  \r\n", true},
        {"09-unknown.json", user_preset_text("unknown", R"(, "colour": "red", "colour": 1)"), true},
        {"10-null-desc.json", user_preset_text("null-desc", R"(, "description": null, "multiPanel": null)"), true},
        {"11-flag.json", R"({"id": "flag", "name": "n", "widthMm": 1, "heightMm": 1, "frameDepthMm": 1,
            "overlapMm": 1, "backMarginMm": 1, "wrapMethod": {"type": "mirror"}, "outputDpi": 300, "feather": 3,
            "isBuiltIn": true})",
         true},
        {"12-shadow.json", user_preset_text("builtin-panorama"), true},
    };
    for (const auto& c : cases) spit(dir() + "/" + c.file, c.text);
    // Seven of the twelve files are refused, yet the load as a whole succeeds and returns the
    // other five after the built-ins.
    auto all = load_all_presets();
    ASSERT_TRUE(all.ok());
    std::vector<std::string> want = kBuiltinIds;
    // A user file may reuse a built-in id: builtin-panorama is listed twice, once from the
    // built-ins and once from 12-shadow.json, and neither replaces the other.
    for (const char* id : {"spaces", "unknown", "null-desc", "flag", "builtin-panorama"}) want.push_back(id);
    std::vector<std::string> ids;
    for (const auto& p : *all) ids.push_back(p.id);
    EXPECT_EQ(ids, want);

    // Millimetre values come out with a decimal part (500 becomes 500.0), while outputDpi and
    // feather stay integers.
    std::string reply = model::to_compact(*all);
    EXPECT_EQ(reply.find("colour"), std::string::npos);
    EXPECT_NE(reply.find(R"("id":"null-desc","name":"Mine","description":null,"widthMm":500.0)"), std::string::npos);
    EXPECT_NE(
        reply.find(
            R"("id":"flag","name":"n","description":null,"widthMm":1.0,"heightMm":1.0,"frameDepthMm":1.0,"overlapMm":1.0,"backMarginMm":1.0,"wrapMethod":{"type":"mirror"},"outputDpi":300,"feather":3,"isBuiltIn":true})"),
        std::string::npos);
    // Spoilt files stay where they are.
    for (const auto& c : cases) EXPECT_EQ(slurp(dir() + "/" + c.file), c.text) << c.file;

    // Re-saving a file that had unknown keys writes it without them.
    model::Preset unknown = (*all)[6];
    // Index 6 is the second accepted user file: the built-ins take 0 to 4 and spaces takes 5.
    ASSERT_EQ(unknown.id, "unknown");
    ASSERT_TRUE(save_preset(unknown).ok());
    EXPECT_EQ(slurp(dir() + "/unknown.json").find("colour"), std::string::npos);
}

TEST_F(PresetStore, SavingAndDeleting) {
    model::Preset p = full_preset();
    p.id = "user-1";
    ASSERT_TRUE(save_preset(p).ok());
    p.name = "second";
    ASSERT_TRUE(save_preset(p).ok());
    auto all = load_all_presets();
    // The second save under the same id replaced the first file, so the count stays at five
    // built-ins plus one.
    ASSERT_EQ(all->size(), 6u);
    EXPECT_EQ(all->back().name, "second");

    // A builtin- id with the flag off is an ordinary preset.
    p.id = "builtin-mine";
    ASSERT_TRUE(save_preset(p).ok());
    EXPECT_TRUE(exists(dir() + "/builtin-mine.json"));

    // Saving goes by the flag, deleting by the id: the preset just saved with the flag off still
    // cannot be deleted, because its id starts with builtin-.
    auto del = delete_preset("builtin-mine");
    ASSERT_FALSE(del.ok());
    EXPECT_EQ(del.error(), "Cannot delete built-in presets");
    EXPECT_EQ(delete_preset("builtin-panorama").error(), "Cannot delete built-in presets");
    EXPECT_TRUE(exists(dir() + "/builtin-mine.json"));

    // Deleting an id that has no file, or whose file is already gone, counts as success.
    EXPECT_TRUE(delete_preset("user-unknown").ok());
    EXPECT_TRUE(delete_preset("user-1").ok());
    EXPECT_FALSE(exists(dir() + "/user-1.json"));
    EXPECT_TRUE(delete_preset("user-1").ok());
}

TEST_F(PresetStore, BuiltinFlagIsRefusedBeforeTheFolderIsTouched) {
    model::Preset p = full_preset();
    p.id = "user-5";
    p.is_built_in = true;
    auto st = save_preset(p);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "Cannot overwrite built-in presets");
    // SetUp names the app folder without creating it, so its absence shows that the refusal came
    // before any folder was made.
    EXPECT_FALSE(exists(app_dir_));
}

TEST_F(PresetStore, IdsThatAreNotPlainFileStemsTouchNothing) {
    // A sentinel folder beside the presets folder, and one beside the app data folder.
    fs::create_directories(dir());
    spit(app_dir_ + "/sentinel/victim.json", user_preset_text("victim"));
    spit(root_ + "/outside.json", user_preset_text("outside"));
    spit(app_dir_ + "/settings.json", "{}");
    // Takes path and content of the regular files under the whole root, so a write or delete
    // outside the presets folder shows up as well. Sorting is needed because directory iteration
    // has no specified order.
    auto snapshot = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& e : fs::recursive_directory_iterator(root_))
            if (e.is_regular_file()) files.emplace_back(e.path().string(), slurp(e.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    };
    auto before = snapshot();
    // Several ids point at files that exist: seen from the presets folder, ../sentinel/victim
    // leads to the sentinel file above. The explicit length 5 keeps the embedded zero byte, since
    // a string built from the bare literal would end at nul.
    const std::string ids[] = {
        "../sentinel/victim",     "../../outside", "..",         "a..b", "sub/x", "a\\b", "c:d", "",
        std::string("nul\0x", 5), "line\nbreak",   "../settings"};
    for (const auto& id : ids) {
        model::Preset p = full_preset();
        p.id = id;
        auto s = save_preset(p);
        ASSERT_FALSE(s.ok()) << id;
        EXPECT_EQ(s.error(), "Invalid preset id");
        auto d = delete_preset(id);
        ASSERT_FALSE(d.ok()) << id;
        EXPECT_EQ(d.error(), "Invalid preset id");
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(listed_ids(), kBuiltinIds);
}

TEST_F(PresetStore, OverwritingASpoiltFileKeepsItAside) {
    spit(dir() + "/user-9.json", "{\"id\": \"user-9\", trunc");
    model::Preset p = full_preset();
    p.id = "user-9";
    ASSERT_TRUE(save_preset(p).ok());
    // The old text breaks off inside the object and does not parse, so its bytes are kept under a
    // .bad name while the save itself succeeds.
    EXPECT_EQ(slurp(dir() + "/user-9.json.bad"), "{\"id\": \"user-9\", trunc");
    EXPECT_EQ(listed_ids().back(), "user-9");
    EXPECT_EQ(listed_ids().size(), 6u);  // the kept copy is not a preset file
}

// A regular file occupies the name of the presets folder. Deleting reports the same error as
// loading even though user-1 has no file, so the folder is dealt with before the preset's file.
TEST_F(PresetStore, FolderErrors) {
    spit(app_dir_ + "/presets", "a file in the way");
    auto all = load_all_presets();
    ASSERT_FALSE(all.ok());
    EXPECT_EQ(all.error(), "Failed to create presets dir: File exists");
    EXPECT_EQ(delete_preset("user-1").error(), "Failed to create presets dir: File exists");
}

}  // namespace
