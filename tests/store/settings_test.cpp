/*
 * Checks how the settings record is written, how a file is read back, when defaults stand in, and
 * how the recent-files list changes on top of that. Tests work on one settings.json in a temporary
 * data folder, writing raw text to control what the reader meets and comparing bytes to see what
 * was left alone. They pin down a dividing line: text that is not an acceptable record reads as
 * the defaults, while invalid UTF-8 or a folder that cannot be created is an error. One test runs
 * a writer and a reader side by side.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "model/json.hpp"
#include "model/records.hpp"
#include "store/settings.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;
using namespace vrl::store;

namespace {

class SettingsStore : public vrl::test::TempDataHome {
protected:
    std::string file() const { return app_dir_ + "/settings.json"; }
};

// Holds a key with its object and no outer braces, so doc() can join it into an object and the
// array-form test can cut the key off.
const char* kCanvas =
    R"("canvasConfig": {"widthMm": 500, "heightMm": 300.5, "frameDepthMm": 20, "overlapMm": 3,
        "backMarginMm": 10, "wrapMethod": {"type": "solidColor", "color": "#ff0000"}, "outputDpi": 200})";
// There is no key for hanging points here; a later test relies on that to check the value used
// when it is absent.
const char* kMarkers =
    R"("markerConfig": {"showCutLines": false, "showFoldLines": true, "showStapleMarks": false,
        "stapleSpacingMm": 40, "lineColor": [1, 2, 3], "lineWidth": 0.5})";

// Assembles an object from the required canvas, marker and feather members. The comma before extra
// is added here, so extra must not bring its own. feather is a whole member, not just a value, so
// a test can swap in a bad one such as "feather": -1.
std::string doc(const std::string& extra, const std::string& feather = "\"feather\": 4") {
    return "{" + std::string(kCanvas) + ", " + kMarkers + ", " + feather + (extra.empty() ? "" : ", " + extra) + "}";
}

TEST_F(SettingsStore, DefaultRecordIsWrittenInTheGoldenFormAndReadsBack) {
    ASSERT_TRUE(write_settings(settings_default()).ok());
    std::string bytes = slurp(file());
    EXPECT_EQ(bytes, golden("settings_default.json"));
    // The closing brace is the last byte, with no newline after it.
    EXPECT_EQ(bytes.back(), '}');
    auto back = read_settings_or_default();
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, settings_default());
    EXPECT_EQ(settings_default().theme, default_theme());
    EXPECT_EQ(settings_default().edge_label_config, edge_label_config_default());
}

TEST_F(SettingsStore, NoFileGivesDefaultsAndCreatesOnlyTheFolder) {
    auto s = read_settings_or_default();
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(*s, settings_default());
    EXPECT_TRUE(fs::is_directory(app_dir_));
    // A read without a file returns the defaults but does not write them out.
    EXPECT_FALSE(exists(file()));
}

TEST_F(SettingsStore, BrokenFilesReadAsTheDefaultRecord) {
    // One bad member discards the whole file, not just that value. feather must be an unsigned
    // integer literal that fits 32 bits: 3.0 fails for its form, and 4294967296 is one above the
    // largest value, 4294967295.
    const std::string cases[] = {
        "",
        "\xEF\xBB\xBF" + doc(""),  // byte-order mark
        "{}",                      // no required keys
        doc("") + "}",             // second closing brace
        doc("\"theme\": null"),
        doc("", "\"feather\": 2.5"),
        doc("", "\"feather\": -1"),
        doc("", "\"feather\": 3.0"),
        doc("", "\"feather\": 4294967296"),
        doc("\"units\": \"metric\", \"units\": \"imperial\""),  // a known key twice
        doc("").substr(0, doc("").size() / 2),                  // cut short by an interrupted write
        "[1, 2, 3]",
    };
    for (const auto& text : cases) {
        spit(file(), text);
        auto s = read_settings_or_default();
        ASSERT_TRUE(s.ok()) << text;
        EXPECT_EQ(*s, settings_default()) << text;
        EXPECT_EQ(slurp(file()), text);  // reading never touches the file
    }
}

TEST_F(SettingsStore, PresentKeysAreReadAndAbsentOnesTakeTheirValues) {
    // Whitespace around the document is accepted, unlike the extra closing brace in the broken
    // cases.
    spit(file(), " \n" + doc("") + "\r\n\t ");
    auto s = read_settings_or_default();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->canvas_config.width_mm, 500.0);
    EXPECT_EQ(s->canvas_config.height_mm, 300.5);
    EXPECT_EQ(s->canvas_config.output_dpi, 200u);
    EXPECT_EQ(s->canvas_config.wrap_method.kind, model::WrapKind::SolidColor);
    EXPECT_EQ(s->marker_config.line_color, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_FALSE(s->marker_config.show_hanging_points);  // absent in the record: false
    EXPECT_EQ(s->feather, 4u);
    EXPECT_TRUE(s->mode_wrap_methods.is_null());  // absent: null, unlike the default {}
    EXPECT_EQ(s->theme, "dark");
    EXPECT_EQ(s->grid_size_mm, 5.0);
    EXPECT_EQ(s->edge_label_config, edge_label_config_default());
    EXPECT_FALSE(s->active_calibration_profile_id.has_value());

    // The key extra occurs twice with different types and is still ignored, whereas repeating a
    // known key such as units sends the whole file back to defaults. gridSizeMm may be written as
    // an integer and reads as 5.0.
    spit(file(),
         doc(R"("theme": "blue", "gridSizeMm": 5, "extra": 1, "extra": [2], "activeCalibrationProfileId": "c1")"));
    s = read_settings_or_default();
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->theme, "blue");
    EXPECT_EQ(s->grid_size_mm, 5.0);
    EXPECT_EQ(s->active_calibration_profile_id, std::optional<std::string>("c1"));

    // The unknown key is gone after the next write.
    ASSERT_TRUE(write_settings(*s).ok());
    EXPECT_EQ(slurp(file()).find("extra"), std::string::npos);
    // The old file was readable despite its unknown key, so writing over it keeps no copy.
    EXPECT_FALSE(exists(file() + ".bad"));
}

// Settings may also be a JSON array whose values are matched by position, so a value can be left
// out only from the end.
TEST_F(SettingsStore, ArrayFormNeedsOnlyTheThreeRequiredValues) {
    // Drops the key before the first brace, since the array form takes bare values.
    const std::string canvas = std::string(kCanvas).substr(std::string(kCanvas).find('{'));
    const std::string markers = std::string(kMarkers).substr(std::string(kMarkers).find('{'));
    const std::string head = "[" + canvas + ", " + markers + ", 4";

    auto three = app_settings_from_json(head + "]");
    ASSERT_TRUE(three.ok()) << three.error();
    auto as_object = app_settings_from_json(doc(""));
    ASSERT_TRUE(as_object.ok());
    EXPECT_EQ(*three, *as_object);  // every later value as when its key is absent

    // Up to the ids and a theme; the rest still take their absent-key values.
    auto seven = app_settings_from_json(head + R"(, ["/a.jpg"], )" + model::to_compact(edge_label_config_default()) +
                                        R"(, "logo-1", null, "light"])");
    // Eight values in all: the three required ones, then recent files, edge labels, logo id,
    // calibration profile id and theme. The null holds the profile's place so that light lands on
    // the theme.
    ASSERT_TRUE(seven.ok()) << seven.error();
    EXPECT_EQ(seven->recent_files, std::vector<std::string>{"/a.jpg"});
    EXPECT_EQ(seven->selected_logo_id, std::optional<std::string>("logo-1"));
    EXPECT_FALSE(seven->active_calibration_profile_id.has_value());
    EXPECT_EQ(seven->theme, "light");
    EXPECT_EQ(seven->font_size, "medium");

    EXPECT_FALSE(app_settings_from_json("[" + canvas + ", " + markers + "]").ok());  // feather is required
    std::string all = head;
    // These fifteen values bring the three in head to the full 18. One more makes the array
    // invalid; it is not cut short.
    const std::string rest[] = {"[]",         model::to_compact(edge_label_config_default()),
                                "null",       "null",
                                "\"dark\"",   "\"medium\"",
                                "\"tiff\"",   "true",
                                "\"metric\"", "null",
                                "false",      "5",
                                "true",       "true",
                                "0"};
    for (const auto& v : rest) all += ", " + v;
    EXPECT_TRUE(app_settings_from_json(all + "]").ok());
    EXPECT_FALSE(app_settings_from_json(all + ", 1]").ok());  // more than 18 values
}

TEST_F(SettingsStore, ModeWrapMethodsAreWrittenWithSortedKeys) {
    // single appears twice and the later entry wins, so the output is expected to hold stretch and
    // not solidColor.
    spit(file(), doc(R"("modeWrapMethods": {"single": {"type": "solidColor", "color": "#00ff00"},
                                            "collage": {"type": "mirror"}, "single": {"type": "stretch"}})"));
    auto s = read_settings_or_default();
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(write_settings(*s).ok());
    std::string text = slurp(file());
    auto at = text.find(
        "\"modeWrapMethods\": {\n    \"collage\": {\n      \"type\": \"mirror\"\n    },\n"
        "    \"single\": {\n      \"type\": \"stretch\"\n    }\n  },");
    EXPECT_NE(at, std::string::npos) << text;

    model::AppSettings d = settings_default();
    // Inner objects are sorted as well: type goes in first, but color comes out first.
    d.mode_wrap_methods = *model::parse_json(R"({"s": {"type": "solidColor", "color": "#010203"}})");
    ASSERT_TRUE(write_settings(d).ok());
    EXPECT_NE(slurp(file()).find("\"s\": {\n      \"color\": \"#010203\",\n      \"type\": \"solidColor\"\n    }"),
              std::string::npos);
}

TEST_F(SettingsStore, InvalidUtf8IsAReadErrorAndIsNeverReplacedByDefaults) {
    // The byte 0xff cannot occur in valid UTF-8, so this fails before the text can be judged as
    // JSON.
    std::string bad = doc("\"theme\": \"\xff\"");
    spit(file(), bad);
    const std::string want = "Read failed: stream did not contain valid UTF-8";
    auto s = read_settings_or_default();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), want);
    // Adding a path has to fail too: carrying on from defaults would overwrite the user's settings
    // with a nearly empty record.
    auto recent = add_recent_file("/x.jpg");
    ASSERT_FALSE(recent.ok());
    EXPECT_EQ(recent.error(), want);
    auto got = get_recent_files();
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error(), want);
    EXPECT_EQ(slurp(file()), bad);
}

TEST_F(SettingsStore, SavingOverAnUnparsableFileKeepsItAside) {
    // The text stops inside an object, so it cannot be parsed. The save still succeeds, and the
    // old bytes stay beside the new file.
    spit(file(), "{\"canvasConfig\": {");
    ASSERT_TRUE(save_settings(settings_default()).ok());
    EXPECT_EQ(slurp(file()), golden("settings_default.json"));
    EXPECT_EQ(slurp(file() + ".bad"), "{\"canvasConfig\": {");
}

TEST_F(SettingsStore, RecentFilesFollowTheirRules) {
    // The upper end is excluded: list_of(0, 10) gives /p/0.jpg to /p/9.jpg.
    auto list_of = [](int from, int to) {
        std::vector<std::string> v;
        for (int i = from; i < to; ++i) v.push_back("/p/" + std::to_string(i) + ".jpg");
        return v;
    };
    // No file: created with the default record and one entry.
    auto r = add_recent_file("/a.jpg");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, std::vector<std::string>{"/a.jpg"});
    auto stored = read_settings_or_default();
    model::AppSettings expect = settings_default();
    expect.recent_files = {"/a.jpg"};
    EXPECT_EQ(*stored, expect);

    struct Case {
        std::vector<std::string> before;
        std::string add;
        std::vector<std::string> after;
    };
    std::vector<std::string> moved = list_of(0, 10);
    std::vector<std::string> moved_after = moved;
    // Takes entry 5 out and puts it in front, giving 5, 0, 1, 2, 3, 4, 6, 7, 8, 9; the length
    // stays at ten.
    moved_after.erase(moved_after.begin() + 5);
    moved_after.insert(moved_after.begin(), moved[5]);
    // The list is capped at 20 paths: the new one plus 0 to 18 makes 20, so /p/19.jpg at the end
    // drops out.
    std::vector<std::string> full_after = list_of(0, 19);
    full_after.insert(full_after.begin(), "/new.jpg");
    // In the third case adding /d removes both old copies and puts one in front, while the two /y
    // entries stay: only the added path is cleared of duplicates.
    const Case cases[] = {
        {moved, moved[5], moved_after},                                    // position 5 moves to the front
        {list_of(0, 20), "/new.jpg", full_after},                          // the oldest falls off
        {{"/d", "/x", "/d", "/y", "/y"}, "/d", {"/d", "/x", "/y", "/y"}},  // hand-written duplicates
        {{"/A.jpg"}, "/a.jpg", {"/a.jpg", "/A.jpg"}},                      // case counts
        {{"/a"}, "", {"", "/a"}},                                          // an empty path is a path
    };
    for (const auto& c : cases) {
        // Each case saves a complete fresh record, so no case depends on the one before.
        model::AppSettings s = settings_default();
        s.recent_files = c.before;
        s.theme = "light";
        ASSERT_TRUE(save_settings(s).ok());
        auto got = add_recent_file(c.add);
        ASSERT_TRUE(got.ok());
        EXPECT_EQ(*got, c.after) << c.add;
        auto listed = get_recent_files();
        ASSERT_TRUE(listed.ok());
        EXPECT_EQ(*listed, c.after);
        EXPECT_EQ(read_settings_or_default()->theme, "light");  // every other key as read
    }
}

// Listing and adding treat the same broken text differently. Listing gives an empty list and
// leaves the file alone; adding starts from defaults, writes a new file and keeps the old text
// aside.
TEST_F(SettingsStore, RecentFilesOfAnUnparsableFile) {
    spit(file(), "not json");
    auto got = get_recent_files();
    ASSERT_TRUE(got.ok());
    EXPECT_TRUE(got->empty());
    EXPECT_EQ(slurp(file()), "not json");

    auto added = add_recent_file("/b.jpg");
    ASSERT_TRUE(added.ok());
    EXPECT_EQ(*added, std::vector<std::string>{"/b.jpg"});
    EXPECT_EQ(slurp(file() + ".bad"), "not json");
    EXPECT_EQ(*get_recent_files(), std::vector<std::string>{"/b.jpg"});
}

TEST_F(SettingsStore, AReaderNeverSeesDefaultsWhileAWriterRewrites) {
    // The file must exist before the reader starts, because a missing file rightly reads as
    // defaults. The light theme is the marker: a half-written file would read as the default
    // record and be counted as bad, which relies on the default theme not being light.
    model::AppSettings s = settings_default();
    s.theme = "light";
    ASSERT_TRUE(write_settings(s).ok());
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, bad{0};
    std::thread reader([&] {
        while (!done.load()) {
            auto r = read_settings_or_default();
            if (!r.ok() || r->theme != "light") ++bad;
            ++reads;
        }
    });
    for (int i = 0; i < 1000; ++i) {
        s.feather = static_cast<uint32_t>(i);
        // The list runs from 0 to 19 entries of 200 characters, so the file keeps growing and
        // shrinking, and a rewrite in place would show the reader cut or mixed content.
        s.recent_files.assign(static_cast<size_t>(i % 20), std::string(200, 'x'));
        ASSERT_TRUE(write_settings(s).ok());
    }
    done = true;
    // After the join both counts are final. Requiring at least one read keeps the test from
    // passing when the reader did nothing.
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(read_settings_or_default()->feather, 999u);
    // No temporary files are left behind: the file and the lock file beside it.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(app_dir_)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"settings.json", "settings.json.lock"}));
}

TEST_F(SettingsStore, PathErrorsCarryTheirTexts) {
    // The data home becomes a regular file, so no folder can be made below it. root_ itself does
    // not change, so TearDown still removes the right folder.
    spit(root_ + "/file", "x");
    ::setenv("XDG_DATA_HOME", (root_ + "/file").c_str(), 1);
    auto s = read_settings_or_default();
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "Failed to create dir: Not a directory");
    auto w = write_settings(settings_default());
    ASSERT_FALSE(w.ok());
    EXPECT_EQ(w.error(), "Failed to create dir: Not a directory");
}

}  // namespace
