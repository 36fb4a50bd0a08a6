// Every published command is registered once and matches its row: argument keys in reading order,
// how it runs and its worker text.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "lib/command_table.hpp"

using namespace vrl::lib;

namespace {

// What a command publishes about itself. The order of args matters, as it is the order in which
// the keys are read. The panicked text is filled for Worker rows and empty for AtOnce and Task
// rows.
struct Row {
    std::vector<std::string> args;
    RunKind kind;
    std::string panicked;
};

// Built on the first call and kept for the whole run, so the returned reference and iterators into
// it stay valid.
const std::map<std::string, Row>& published_rows() {
    // A std::map drops a repeated key from its initializer without a word and keeps one entry, so
    // a name listed twice here would show only as a wrong row count. A new command needs a row
    // here with its keys in reading order, and the expected count in the test below must go up
    // with it.
    static const std::map<std::string, Row> rows = {
        {"ping", {{}, RunKind::AtOnce, ""}},
        {"get_app_info", {{}, RunKind::AtOnce, ""}},
        {"check_quality", {{"imageWidth", "imageHeight", "config"}, RunKind::AtOnce, ""}},
        {"sync_menu_check", {{"id", "checked"}, RunKind::AtOnce, ""}},
        {"set_menu_language", {{"lang"}, RunKind::AtOnce, ""}},
        {"take_pending_open_files", {{}, RunKind::AtOnce, ""}},
        {"check_for_updates", {{}, RunKind::Task, ""}},
        {"load_image", {{"path"}, RunKind::Task, ""}},
        {"generate_thumbnail", {{"path"}, RunKind::Worker, "Thumbnail thread panicked"}},
        {"generate_filmstrip_thumbnail", {{"path"}, RunKind::Worker, "Thumbnail thread panicked"}},
        {"generate_source_preview", {{"path"}, RunKind::Worker, "Source preview thread panicked"}},
        {"export_canvas",
         {{"imagePath", "outputPath", "config", "exportConfig", "markerConfig", "edgeLabelConfig", "crop", "feather",
           "backsideConfig", "logoProfile", "orientation"},
          RunKind::Worker,
          "Export thread panicked"}},
        {"export_triptych",
         {{"imagePath", "outputDir", "config", "triptychConfig", "exportConfig", "markerConfig", "edgeLabelConfig",
           "crop", "feather", "orientation"},
          RunKind::Worker,
          "Triptych export thread panicked"}},
        {"export_multi_panel",
         {{"imagePath", "outputDir", "multiPanelConfig", "panelRects", "canvasConfig", "exportConfig", "markerConfig",
           "edgeLabelConfig", "feather", "backsideConfig", "logoProfile", "orientation"},
          RunKind::Worker,
          "Multi-panel export thread panicked"}},
        {"batch_process",
         {{"jobs", "config", "exportConfig", "markerConfig", "feather", "edgeLabelConfig", "logoProfile"},
          RunKind::Worker,
          "Batch thread panicked"}},
        {"prepare_canvas",
         {{"imagePath", "config", "crop", "feather", "markerConfig", "edgeLabelConfig", "fileName", "logoProfile",
           "sourcePreview", "origWidth", "origHeight", "multiPanelConfig", "currentPanelIndex", "previewLongEdge",
           "fullSource"},
          RunKind::Worker,
          "Prepare thread panicked"}},
        {"prepare_assembly_view",
         {{"imagePath", "multiPanelConfig", "panelRects", "canvasConfig", "sourcePreview", "origWidth", "origHeight"},
          RunKind::Worker,
          "Assembly view task cancelled"}},
        {"calculate_panel_arrangement",
         {{"multiPanelConfig", "imageWidth", "imageHeight", "frameDepthMm", "isImageWrap"}, RunKind::Task, ""}},
        {"cancel_export", {{}, RunKind::AtOnce, ""}},
        {"load_settings", {{}, RunKind::AtOnce, ""}},
        {"save_settings", {{"settings"}, RunKind::AtOnce, ""}},
        {"add_recent_file", {{"filePath"}, RunKind::AtOnce, ""}},
        {"get_recent_files", {{}, RunKind::AtOnce, ""}},
        {"list_presets", {{}, RunKind::AtOnce, ""}},
        {"save_preset", {{"preset"}, RunKind::AtOnce, ""}},
        {"delete_preset", {{"presetId"}, RunKind::AtOnce, ""}},
        {"list_collage_templates", {{}, RunKind::Task, ""}},
        {"save_collage_template", {{"template"}, RunKind::Task, ""}},
        {"delete_collage_template", {{"templateId"}, RunKind::Task, ""}},
        {"export_collage",
         {{"collageConfig", "canvasConfig", "exportConfig", "markerConfig", "edgeLabelConfig", "logoProfile",
           "outputPath", "feather", "orientation"},
          RunKind::Worker,
          "Collage export thread panicked"}},
        {"prepare_collage_preview",
         {{"collageConfig", "canvasConfig", "markerConfig", "edgeLabelConfig", "logoProfile"},
          RunKind::Worker,
          "Collage preview cancelled"}},
        {"export_calibration_pattern",
         {{"widthMm", "heightMm", "variant", "lang", "unit", "outputPath"},
          RunKind::Worker,
          "Pattern export thread panicked"}},
        {"upload_logo", {{"sourcePath", "name"}, RunKind::Worker, "Upload thread panicked"}},
        {"update_logo", {{"profile"}, RunKind::AtOnce, ""}},
        {"delete_logo", {{"logoId"}, RunKind::AtOnce, ""}},
        {"list_logos", {{}, RunKind::AtOnce, ""}},
        {"list_calibration_profiles", {{}, RunKind::AtOnce, ""}},
        {"save_calibration_profile", {{"profile"}, RunKind::AtOnce, ""}},
        {"delete_calibration_profile", {{"id"}, RunKind::AtOnce, ""}},
        {"set_calibration_profile_orientation", {{"id", "orientation"}, RunKind::AtOnce, ""}},
    };
    return rows;
}

}  // namespace

// Compares in both directions: each registered command must have a row, and each row must have a
// registered command. A command added, renamed or given another argument order on one side alone
// fails here.
TEST(CommandRows, EveryRegisteredCommandMatchesItsPublishedRow) {
    const auto& rows = published_rows();
    // Stops the test at once if the list itself is off, since comparing the table with a wrong
    // list would give misleading failures.
    ASSERT_EQ(rows.size(), 40u);
    // The starting values lie outside the range of the names, so the first name replaces both: 0
    // is below any length and 100 is above the longest.
    size_t longest = 0, shortest = 100;
    for (const auto& [name, row] : rows) {
        longest = std::max(longest, name.size());
        shortest = std::min(shortest, name.size());
    }
    // The bounds come from set_calibration_profile_orientation with 35 characters and ping with 4.
    // A new name outside that range has to change these numbers too.
    EXPECT_EQ(longest, 35u);
    EXPECT_EQ(shortest, 4u);

    for (const CommandDef* def : command_table().all()) {
        auto it = rows.find(def->name);
        // Must be an ASSERT: the next checks read through the iterator, which is not allowed for
        // end().
        ASSERT_NE(it, rows.end()) << def->name << " is not a published command";
        // Vectors compare element by element, so the same keys in another order fail as well.
        EXPECT_EQ(def->args, it->second.args) << def->name;
        EXPECT_EQ(def->kind, it->second.kind) << def->name;
        // This text is the answer a caller gets when the worker ends without a result, so a
        // changed wording reaches the caller.
        EXPECT_EQ(def->panicked, it->second.panicked) << def->name;
        // A row can be added with an empty prepare, as the duplicate-name test of the command
        // table does, so registration alone does not prove that the command can run.
        EXPECT_TRUE(static_cast<bool>(def->prepare)) << def->name;
    }
    // Every registered name was found among the rows, and the table refuses a second registration
    // of a name. Equal counts therefore mean that both sides hold the same names.
    EXPECT_EQ(command_table().all().size(), rows.size());
    // When the counts differ, this loop names the commands that are not registered.
    for (const auto& [name, row] : rows) EXPECT_NE(command_table().find(name), nullptr) << name << " is missing";
}
