/*
 * Checks the ground layer of the store: resolving and creating the data folder, reading text,
 * replacing files, and the rules for names and paths. The fixture tests point XDG_DATA_HOME and
 * HOME below a temporary root, so the folder functions must read the environment afresh on each
 * call. Files are planted as raw bytes, passed through the store functions, then compared byte for
 * byte. The name and id tests touch no files and need no fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "store/app_data.hpp"
#include "store/file_io.hpp"
#include "store/path_rules.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl::store;

namespace {

class StoreBase : public vrl::test::TempDataHome {};

TEST_F(StoreBase, AppDataFolderFollowsXdgDataHomeOnEveryCall) {
    auto a = app_data_dir_path();
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(*a, app_dir_);
    EXPECT_FALSE(exists(app_dir_));  // resolving never creates

    auto made = ensure_store_dir("presets", "Failed to create presets dir: ");
    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(*made, app_dir_ + "/presets");
    EXPECT_TRUE(fs::is_directory(*made));

    // Not cached: a changed environment is seen by the next call.
    ::setenv("XDG_DATA_HOME", (root_ + "/other/").c_str(), 1);
    // The value set above ends in a slash, yet the expected path has just one before the folder
    // name.
    EXPECT_EQ(*app_data_dir_path(), root_ + "/other/org.vorlumen.Vorlumen");

    // Unset, empty or relative values fall back to ~/.local/share.
    ::setenv("HOME", root_.c_str(), 1);
    // HOME points into the temporary root first, so the fallback path can be predicted and stays
    // out of the real home folder.
    for (const char* v : {"", "relative/dir"}) {
        ::setenv("XDG_DATA_HOME", v, 1);
        EXPECT_EQ(*app_data_dir_path(), root_ + "/.local/share/org.vorlumen.Vorlumen") << v;
    }
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(*app_data_dir_path(), root_ + "/.local/share/org.vorlumen.Vorlumen");
}

TEST_F(StoreBase, CreationFailureCarriesTheCallersText) {
    // A regular file in place of the data home makes folder creation fail even for root, which a
    // permission bit would not do.
    spit(root_ + "/blocker", "x");
    ::setenv("XDG_DATA_HOME", (root_ + "/blocker").c_str(), 1);
    auto made = ensure_store_dir("", "Failed to create dir: ");
    ASSERT_FALSE(made.ok());
    // The caller's text and the system message are joined with nothing between them, so the prefix
    // has to bring its own colon and space.
    EXPECT_EQ(made.error(), "Failed to create dir: Not a directory");
}

TEST_F(StoreBase, ReadingTellsMissingFromUnreadableAndChecksUtf8) {
    fs::create_directories(app_dir_);
    // A missing file is a successful read with `exists` false; callers can start from an empty
    // store without inspecting error texts.
    auto missing = read_store_text(app_dir_ + "/none.json");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->exists);

    spit(app_dir_ + "/ok.json", "{\"a\": \"\xc3\x97\"}");
    auto ok = read_store_text(app_dir_ + "/ok.json");
    ASSERT_TRUE(ok.ok());
    EXPECT_TRUE(ok->exists);
    EXPECT_EQ(ok->text, "{\"a\": \"\xc3\x97\"}");

    // The byte 0xff occurs nowhere in valid UTF-8, while the pair c3 97 above is one valid
    // character.
    spit(app_dir_ + "/bad.json", "{\"a\": \"\xff\"}");
    auto bad = read_store_text(app_dir_ + "/bad.json");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");

    auto folder = read_store_text(app_dir_);
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error(), "Is a directory");
}

TEST_F(StoreBase, ReplacingKeepsAnUnparsableFileAside) {
    fs::create_directories(app_dir_);
    std::string path = app_dir_ + "/store.json";
    // `rfind` with position 0 is a prefix test: text starting with "good" counts as parsable,
    // anything else as broken.
    auto parses = [](std::string_view t) { return t.rfind("good", 0) == 0; };

    ASSERT_TRUE(replace_store_file(path, "good 1", parses).ok());  // no file yet: nothing kept
    ASSERT_TRUE(replace_store_file(path, "good 2", parses).ok());  // parsable: replaced
    EXPECT_EQ(slurp(path), "good 2");
    EXPECT_FALSE(exists(path + ".bad"));

    spit(path, "broken one");
    ASSERT_TRUE(replace_store_file(path, "good 3", parses).ok());
    EXPECT_EQ(slurp(path), "good 3");
    EXPECT_EQ(slurp(path + ".bad"), "broken one");

    // A second broken file does not replace the first one kept.
    spit(path, "broken two");
    ASSERT_TRUE(replace_store_file(path, "good 4", parses).ok());
    EXPECT_EQ(slurp(path + ".bad"), "broken one");
    // Kept copies are numbered from the second on: .bad, then .bad-2, then .bad-3.
    EXPECT_EQ(slurp(path + ".bad-2"), "broken two");

    // Bytes that are not UTF-8 are kept too.
    spit(path, "\xff\xfe");
    ASSERT_TRUE(replace_store_file(path, "good 5", parses).ok());
    EXPECT_EQ(slurp(path + ".bad-3"), "\xff\xfe");
    EXPECT_EQ(slurp(path), "good 5");
}

TEST_F(StoreBase, ReplacingRefusesWhenTheBrokenFileCannotBeKept) {
    fs::create_directories(app_dir_ + "/store.json");  // a folder where the file should be
    // The predicate accepts everything, so the refusal comes from the path being a folder and not
    // from a failed parse.
    auto st = replace_store_file(app_dir_ + "/store.json", "x", [](std::string_view) { return true; });
    EXPECT_FALSE(st.ok());
    EXPECT_TRUE(fs::is_directory(app_dir_ + "/store.json"));
}

TEST(PathRules, ExtensionIsAfterTheLastDotThatIsNotFirst) {
    struct Case {
        const char* name;
        // ".json" has no extension because its only dot comes first, while in "..json" the last
        // dot is at index 1 and counts. "a." has an empty extension, which differs from having
        // none.
        const char* ext;  // nullptr: none
    } cases[] = {{"a.json", "json"},    {"a.b.json", "json"}, {".json", nullptr}, {"a.JSON", "JSON"},
                 {"a.json.bak", "bak"}, {"noext", nullptr},   {"a.", ""},         {"..json", "json"}};
    for (const auto& c : cases) {
        auto e = file_extension(c.name);
        if (!c.ext) {
            EXPECT_FALSE(e.has_value()) << c.name;
        } else {
            ASSERT_TRUE(e.has_value()) << c.name;
            EXPECT_EQ(*e, c.ext) << c.name;
        }
    }
}

TEST(PathRules, PlainFileStems) {
    using namespace std::string_view_literals;
    // The literal with c3 97 is split because a hex escape takes all hex digits that follow;
    // unsplit, the "30" would become part of the escape.
    for (auto ok : {"user-1700000000000"sv, "builtin-x"sv, "mit Leerzeichen"sv,
                    "Quadrat 30\xc3\x97"
                    "30"sv,
                    ".a"sv, "a.b"sv, "x"sv})
        EXPECT_TRUE(is_plain_file_stem(ok)) << ok;
    // Two dots in a row are refused anywhere, even in "a..b", though single dots pass. The name
    // with a NUL needs its length of 3 given, or the view would end after "a".
    for (auto bad : {""sv, "a/b"sv, "a\\b"sv, "c:x"sv, ".."sv, "a..b"sv, "../x"sv, std::string_view("a\0b", 3),
                     "tab\there"sv, "nl\n"sv, "del\x7f"sv})
        EXPECT_FALSE(is_plain_file_stem(bad)) << bad;
}

TEST_F(StoreBase, ContainmentIsByComponentOfCanonicalPaths) {
    std::string logos = root_ + "/logos";
    fs::create_directories(logos + "/sub");
    // This sibling shares the leading characters of "logos", so a plain string prefix test would
    // wrongly take its file as inside.
    fs::create_directories(root_ + "/logos-x");
    spit(logos + "/a.png", "a");
    spit(logos + "/sub/b.png", "b");
    spit(root_ + "/logos-x/c.png", "c");
    spit(root_ + "/settings.json", "s");
    fs::create_symlink(root_ + "/settings.json", logos + "/link.png");

    EXPECT_TRUE(lies_inside(logos + "/a.png", logos));
    EXPECT_TRUE(lies_inside(logos + "/sub/b.png", logos));
    EXPECT_TRUE(lies_inside(logos + "/./a.png", logos + "/"));
    EXPECT_FALSE(lies_inside(root_ + "/logos-x/c.png", logos));
    EXPECT_FALSE(lies_inside(logos + "/../settings.json", logos));
    EXPECT_FALSE(lies_inside(logos + "/link.png", logos));  // points outside
    // The folder does not lie inside itself, so a caller that deletes what lies inside can never
    // be handed the folder.
    EXPECT_FALSE(lies_inside(logos, logos));
    EXPECT_FALSE(lies_inside(logos + "/missing.png", logos));
    EXPECT_FALSE(lies_inside("relative.png", logos));
}

TEST(Ids, RandomIdsAndLocalDateHaveTheirForms) {
    std::string a = new_random_id("cal-"), b = new_random_id("cal-");
    // 4 characters of prefix and 36 of UUID make 40.
    EXPECT_EQ(a.size(), 40u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, 4), "cal-");
    // In the 8-4-4-4-12 form the version digit follows 8 + 1 + 4 + 1 = 14 characters, hence index
    // 14 after the prefix.
    EXPECT_EQ(a[4 + 14], '4');  // version 4
    for (char c : a.substr(4)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-');
    std::string d = local_date_today();
    ASSERT_EQ(d.size(), 10u);
    EXPECT_EQ(d[4], '-');
    EXPECT_EQ(d[7], '-');
}

}  // namespace
