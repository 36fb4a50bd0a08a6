/*
 * Runs the commands for settings, presets, collage templates, logos and calibration profiles from
 * JSON arguments to JSON answers, against a temporary data folder. The fixture gives each test its
 * folder, and each call builds a new context, so results carry from one call to the next through
 * the stored files. Bad arguments are refused while they are decoded, with a message that names
 * argument and command; errors of the store itself come back as plain sentences.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <png.h>

#include "lib/call_waiter.hpp"
#include "lib/command_table.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;
using namespace vrl::lib;

namespace {

class StoreCommands : public vrl::test::TempDataHome {
protected:
    // Nothing kept in an AppContext survives from one call to the next. When no answer arrives,
    // the failure is recorded and a refused Answer with the text "no answer" is returned, so later
    // checks on ok fail as well.
    Answer call(const std::string& name, const std::string& args = "{}") {
        AppContext ctx = make_app_context();
        vrl::test::CallWaiter w;
        EXPECT_TRUE(dispatch_command(ctx, name, args, w.responder())) << name;
        auto a = w.wait();
        EXPECT_TRUE(a.has_value()) << name;
        return a.value_or(Answer{false, "no answer"});
    }
};

// Complete except for the required field feather. Used as it stands it must be refused; a test
// that wants it saved adds the field first.
const char* kSettingsNoFeather =
    R"({"canvasConfig": {"widthMm": 600, "heightMm": 400, "frameDepthMm": 25, "overlapMm": 3, "backMarginMm": 25,
                         "wrapMethod": {"type": "mirror"}, "outputDpi": 300},
        "markerConfig": {"showCutLines": true, "showFoldLines": true, "showStapleMarks": true,
                         "stapleSpacingMm": 50, "lineColor": [91, 156, 245], "lineWidth": 0.2}})";

// States for each command how it runs, its argument names in order, and the text for a panicked
// run. upload_logo is the one Worker here and the one row with such a text.
TEST_F(StoreCommands, EachCommandIsListedOnceWithHowItRuns) {
    struct Row {
        const char* name;
        RunKind kind;
        std::vector<std::string> args;
        const char* panicked;
    } rows[] = {
        {"load_settings", RunKind::AtOnce, {}, ""},
        {"save_settings", RunKind::AtOnce, {"settings"}, ""},
        {"add_recent_file", RunKind::AtOnce, {"filePath"}, ""},
        {"get_recent_files", RunKind::AtOnce, {}, ""},
        {"list_presets", RunKind::AtOnce, {}, ""},
        {"save_preset", RunKind::AtOnce, {"preset"}, ""},
        {"delete_preset", RunKind::AtOnce, {"presetId"}, ""},
        {"list_collage_templates", RunKind::Task, {}, ""},
        {"save_collage_template", RunKind::Task, {"template"}, ""},
        {"delete_collage_template", RunKind::Task, {"templateId"}, ""},
        {"upload_logo", RunKind::Worker, {"sourcePath", "name"}, "Upload thread panicked"},
        {"update_logo", RunKind::AtOnce, {"profile"}, ""},
        {"delete_logo", RunKind::AtOnce, {"logoId"}, ""},
        {"list_logos", RunKind::AtOnce, {}, ""},
        {"list_calibration_profiles", RunKind::AtOnce, {}, ""},
        {"save_calibration_profile", RunKind::AtOnce, {"profile"}, ""},
        {"delete_calibration_profile", RunKind::AtOnce, {"id"}, ""},
        {"set_calibration_profile_orientation", RunKind::AtOnce, {"id", "orientation"}, ""},
    };
    for (const auto& r : rows) {
        const CommandDef* d = command_table().find(r.name);
        // Stops the test on an unknown name, since the next lines read through the pointer.
        ASSERT_NE(d, nullptr) << r.name;
        EXPECT_EQ(d->kind, r.kind) << r.name;
        EXPECT_EQ(d->args, r.args) << r.name;
        EXPECT_EQ(d->panicked, r.panicked) << r.name;
    }
}

TEST_F(StoreCommands, SettingsCommands) {
    Answer a = call("load_settings");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(a.body, golden("settings_default_compact.json"));

    std::string file = app_dir_ + "/settings.json";
    a = call("save_settings", std::string(R"({"settings": )") + kSettingsNoFeather + "}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "invalid args `settings` for command `save_settings`: missing field `feather`");
    // Decoding fails before anything is written, so a refused save leaves no file behind.
    EXPECT_FALSE(exists(file));
    // An argument that is absent altogether is reported by its key, whereas the case above had the
    // argument and reports the field missing inside it.
    a = call("save_settings", "{}");
    EXPECT_EQ(a.body,
              "invalid args `settings` for command `save_settings`: command save_settings missing "
              "required key settings");

    std::string with_feather = std::string(kSettingsNoFeather);
    // The last closing brace is that of the outer object, so the new fields land beside
    // canvasConfig and markerConfig and not inside one of them.
    with_feather.insert(with_feather.rfind('}'), R"(, "feather": 2, "recentFiles": ["/a.jpg"])");
    a = call("save_settings", R"({"settings": )" + with_feather + "}");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(a.body, "null");
    // modeWrapMethods was not sent and is written as null. The space after the colon belongs to
    // the file's layout; the answers are compact JSON without it.
    EXPECT_NE(slurp(file).find("\"modeWrapMethods\": null,"), std::string::npos);

    a = call("add_recent_file", R"({"filePath": "/b.jpg"})");
    ASSERT_TRUE(a.ok);
    // The new path goes in front of the one saved with the settings, so the latest file comes
    // first.
    EXPECT_EQ(a.body, R"(["/b.jpg","/a.jpg"])");
    a = call("get_recent_files");
    EXPECT_EQ(a.body, R"(["/b.jpg","/a.jpg"])");
    a = call("add_recent_file", R"({"filePath": 5})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body.rfind("invalid args `filePath` for command `add_recent_file`: ", 0), 0u) << a.body;

    // Adding a recent file rewrites the settings, and this shows that the other fields survive it:
    // feather is still 2.
    a = call("load_settings");
    EXPECT_NE(a.body.find(R"("feather":2,"recentFiles":["/b.jpg","/a.jpg"],)"), std::string::npos) << a.body;
    EXPECT_NE(a.body.find(R"("modeWrapMethods":null,)"), std::string::npos);
}

TEST_F(StoreCommands, PresetCommands) {
    Answer a = call("list_presets");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.body, golden("builtin_presets.json"));

    const std::string preset = R"({"id": "user-1", "name": "Mine", "widthMm": 500, "heightMm": 400,
        "frameDepthMm": 20, "overlapMm": 3, "backMarginMm": 20, "wrapMethod": {"type": "mirror"}, "outputDpi": 300,
        "feather": 3, "isBuiltIn": false, "appMode": null})";
    a = call("save_preset", R"({"preset": )" + preset + "}");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(a.body, "null");
    a = call("list_presets");
    // The description that was not sent comes back as null, and the whole number 500 as 500.0.
    EXPECT_NE(a.body.find(R"({"id":"user-1","name":"Mine","description":null,"widthMm":500.0,)"), std::string::npos);

    std::string builtin = preset;
    // 18 is the length of "isBuiltIn": false with its quotes and the space. If the spacing in
    // preset changes, find no longer matches and replace throws.
    builtin.replace(builtin.find("\"isBuiltIn\": false"), 18, "\"isBuiltIn\": true");
    a = call("save_preset", R"({"preset": )" + builtin + "}");
    EXPECT_FALSE(a.ok);
    // The flag inside the preset is enough for the refusal; the id is still user-1.
    EXPECT_EQ(a.body, "Cannot overwrite built-in presets");
    a = call("save_preset", R"({"preset": {"id": "x"}})");
    EXPECT_EQ(a.body, "invalid args `preset` for command `save_preset`: missing field `name`");

    EXPECT_EQ(call("delete_preset", R"({"presetId": "builtin-x"})").body, "Cannot delete built-in presets");
    // Ids become file names, as in presets/user-1.json, so an id with a path in it is refused
    // instead of being joined to the folder.
    EXPECT_EQ(call("delete_preset", R"({"presetId": "../x"})").body, "Invalid preset id");
    a = call("delete_preset", R"({"presetId": "user-1"})");
    ASSERT_TRUE(a.ok);
    EXPECT_FALSE(exists(app_dir_ + "/presets/user-1.json"));
}

TEST_F(StoreCommands, CollageTemplateCommandsRunAsTasks) {
    Answer a = call("list_collage_templates");
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.body, "[]");
    // Three things change on the way through the store: the unknown key extra is dropped, an
    // opacity of null is left out, and whole numbers come back with a decimal point, 2 as 2.0.
    a = call("save_collage_template",
             R"({"template": {"id": "user-1", "name": "n", "isBuiltIn": false, "defaultGapMm": 2, "extra": 1,
                              "items": [{"x": 0, "y": 0, "width": 1, "height": 1, "opacity": null}]}})");
    ASSERT_TRUE(a.ok) << a.body;
    a = call("list_collage_templates");
    EXPECT_EQ(a.body,
              R"([{"id":"user-1","name":"n","isBuiltIn":false,"items":[{"x":0.0,"y":0.0,"width":1.0,"height":1.0}],)"
              R"("defaultGapMm":2.0}])");
    a = call("save_collage_template", R"({"template": {"id": "user-2"}})");
    EXPECT_EQ(a.body, "invalid args `template` for command `save_collage_template`: missing field `name`");
    // null does not count as a string, so the call fails while the argument is decoded. Only the
    // start of the message is compared, up to the decoder's own words.
    a = call("delete_collage_template", R"({"templateId": null})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body.rfind("invalid args `templateId` for command `delete_collage_template`: ", 0), 0u);
    EXPECT_EQ(call("delete_collage_template", R"({"templateId": "user-1"})").body, "null");
    EXPECT_EQ(call("list_collage_templates").body, "[]");
}

TEST_F(StoreCommands, LogoCommands) {
    std::string src = root_ + "/Logo.PNG";
    // 16 by 8 pixels with three bytes each, 384 bytes in all, set to one grey.
    std::vector<uint8_t> px(16 * 8 * 3, 120);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = 16;
    img.height = 8;
    img.format = PNG_FORMAT_RGB;
    // libpng returns 0 on failure. The row stride of 0 tells it that the rows follow each other
    // without gaps.
    ASSERT_NE(png_image_write_to_file(&img, src.c_str(), 0, px.data(), 0, nullptr), 0);

    Answer a = call("upload_logo", R"({"sourcePath": ")" + src + R"(", "name": "Logo"})");
    ASSERT_TRUE(a.ok) << a.body;
    // The id is made during the upload, so only its beginning can be compared. The values for
    // position, size, opacity and margin were not sent and are the defaults of a new logo.
    EXPECT_EQ(a.body.rfind(R"({"id":"logo-)", 0), 0u) << a.body;
    EXPECT_NE(a.body.find(R"(,"position":"center","sizePercent":30,"opacity":100,"marginMm":10.0})"),
              std::string::npos);
    // The list must hold this one profile, byte for byte as the upload answered it.
    EXPECT_EQ(call("list_logos").body, "[" + a.body + "]");

    a = call("upload_logo", R"({"sourcePath": ")" + src + R"("})");
    EXPECT_EQ(a.body, "invalid args `name` for command `upload_logo`: command upload_logo missing required key name");
    // The unknown position is reported although no logo has this id, because decoding comes before
    // the lookup. The next call sends a valid position and so gets as far as "not found".
    a = call("update_logo", R"({"profile": {"id": "logo-none", "name": "", "filePath": "", "thumbnailDataUrl": "",
                                            "position": "middle", "sizePercent": 1, "opacity": 1, "marginMm": 1}})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body.rfind("invalid args `profile` for command `update_logo`: unknown variant `middle`", 0), 0u)
        << a.body;
    a = call("update_logo", R"({"profile": {"id": "logo-none", "name": "", "filePath": "", "thumbnailDataUrl": "",
                                            "position": "center", "sizePercent": 1, "opacity": 1, "marginMm": 1}})");
    EXPECT_EQ(a.body, "Logo profile not found");
    // Deleting a logo that does not exist succeeds with null, unlike updating one.
    EXPECT_EQ(call("delete_logo", R"({"logoId": "logo-none"})").body, "null");
}

TEST_F(StoreCommands, CalibrationCommands) {
    EXPECT_EQ(call("list_calibration_profiles").body, "[]");
    // factorY is taken as factorLength and factorX as factorWidth. The empty id is replaced by a
    // new one, the test sizes, orientation and notes that were not sent are filled in, and
    // rollWidthMm does not appear in the answer.
    Answer a = call("save_calibration_profile",
                    R"({"profile": {"id": "", "name": "Matt", "factorY": 1.02, "factorX": 0.99, "rollWidthMm": null,
                                    "createdAt": "2024-05-06"}})");
    ASSERT_TRUE(a.ok) << a.body;
    ASSERT_EQ(a.body.rfind(R"({"id":"cal-)", 0), 0u);
    // The id starts after the 7 characters of {"id":" and is 40 long: "cal-" and 36 more.
    std::string id = a.body.substr(7, 40);
    EXPECT_EQ(a.body, R"({"id":")" + id +
                          R"(","name":"Matt","factorLength":1.02,"factorWidth":0.99,"testWidthMm":0,"testLengthMm":0,)"
                          R"("defaultOrientation":null,"notes":"","createdAt":"2024-05-06"})");
    EXPECT_EQ(call("list_calibration_profiles").body, "[" + a.body + "]");

    // A factor of 0 decodes as a number and is refused by the store's own rule, hence the plain
    // sentence. The missing factorWidth below fails earlier, in decoding, and gets the "invalid
    // args" form.
    a = call("save_calibration_profile",
             R"({"profile": {"id": "z", "name": "Z", "factorLength": 0, "factorWidth": 1}})");
    EXPECT_EQ(a.body, "Calibration factors must be positive numbers");
    a = call("save_calibration_profile", R"({"profile": {"id": "z", "name": "Z", "factorLength": 1}})");
    EXPECT_EQ(a.body, "invalid args `profile` for command `save_calibration_profile`: missing field `factorWidth`");

    a = call("set_calibration_profile_orientation", R"({"id": ")" + id + R"(", "orientation": "crosswise"})");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_NE(a.body.find(R"("defaultOrientation":"crosswise")"), std::string::npos);
    // Leaving orientation out clears the stored value, the same as sending null would, so a caller
    // that wants to keep it must send it again.
    a = call("set_calibration_profile_orientation", R"({"id": ")" + id + R"("})");
    EXPECT_NE(a.body.find(R"("defaultOrientation":null)"), std::string::npos);
    // The names of the orientations are compared with their case.
    a = call("set_calibration_profile_orientation", R"({"id": ")" + id + R"(", "orientation": "Crosswise"})");
    EXPECT_EQ(a.body.rfind("invalid args `orientation` for command `set_calibration_profile_orientation`: ", 0), 0u);
    // null is a valid orientation, so this call passes decoding and fails on the unknown id.
    EXPECT_EQ(call("set_calibration_profile_orientation", R"({"id": "nope", "orientation": null})").body,
              "Profile 'nope' not found");
    EXPECT_EQ(call("delete_calibration_profile", R"({"id": ")" + id + R"("})").body, "null");
    EXPECT_EQ(call("list_calibration_profiles").body, "[]");
}

}  // namespace
