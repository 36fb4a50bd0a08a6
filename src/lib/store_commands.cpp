// The store family: settings, recent files, presets, collage templates, logos, calibration.
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"
#include "model/json.hpp"
#include "model/records.hpp"
#include "store/calibration.hpp"
#include "store/collage_templates.hpp"
#include "store/logos.hpp"
#include "store/presets.hpp"
#include "store/settings.hpp"

namespace vrl::lib {
namespace {

Reply null_or_error(Status st) {
    if (!st) return std::move(st).take_error();
    return std::string("null");
}

template <class T>
Reply compact_or_error(Result<T> r) {
    if (!r) return std::move(r).take_error();
    return model::to_compact(*r);
}

Reply strings_or_error(Result<std::vector<std::string>> r) {
    if (!r) return std::move(r).take_error();
    json::Array a;
    for (auto& s : *r) a.emplace_back(std::move(s));
    return json::to_compact(json::Value(std::move(a)));
}

// A command without arguments whose whole work is one store call.
template <class F>
CommandDef no_args(std::string name, RunKind kind, F body) {
    return {std::move(name), {}, kind, {}, [body](CommandCall&) -> Result<Job> { return Job(body); }};
}

}  // namespace

void register_store_commands(CommandTable& t) {
    // Settings and recent files: at once.
    t.add(no_args("load_settings", RunKind::AtOnce, [] { return compact_or_error(store::load_settings()); }));
    t.add({"save_settings", {"settings"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto s = c.arg<model::AppSettings>("settings");
               if (!s) return std::move(s).take_error();
               return Job([s = std::move(s).value()] { return null_or_error(store::save_settings(s)); });
           }});
    t.add({"add_recent_file", {"filePath"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto p = c.arg<std::string>("filePath");
               if (!p) return std::move(p).take_error();
               return Job([p = std::move(p).value()] { return strings_or_error(store::add_recent_file(p)); });
           }});
    t.add(no_args("get_recent_files", RunKind::AtOnce, [] { return strings_or_error(store::get_recent_files()); }));

    // Presets: at once.
    t.add(no_args("list_presets", RunKind::AtOnce, [] { return compact_or_error(store::load_all_presets()); }));
    t.add({"save_preset", {"preset"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto p = c.arg<model::Preset>("preset");
               if (!p) return std::move(p).take_error();
               return Job([p = std::move(p).value()] { return null_or_error(store::save_preset(p)); });
           }});
    t.add({"delete_preset", {"presetId"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto id = c.arg<std::string>("presetId");
               if (!id) return std::move(id).take_error();
               return Job([id = std::move(id).value()] { return null_or_error(store::delete_preset(id)); });
           }});

    // Collage templates: tasks on the runtime.
    t.add(no_args("list_collage_templates", RunKind::Task,
                  [] { return compact_or_error(store::list_collage_templates()); }));
    t.add({"save_collage_template", {"template"}, RunKind::Task, {}, [](CommandCall& c) -> Result<Job> {
               auto tpl = c.arg<model::CollageTemplate>("template");
               if (!tpl) return std::move(tpl).take_error();
               return Job([tpl = std::move(tpl).value()] { return null_or_error(store::save_collage_template(tpl)); });
           }});
    t.add({"delete_collage_template", {"templateId"}, RunKind::Task, {}, [](CommandCall& c) -> Result<Job> {
               auto id = c.arg<std::string>("templateId");
               if (!id) return std::move(id).take_error();
               return Job([id = std::move(id).value()] { return null_or_error(store::delete_collage_template(id)); });
           }});

    // Logos: the upload on a worker thread of its own, the rest at once.
    t.add({"upload_logo", {"sourcePath", "name"}, RunKind::Worker, "Upload thread panicked",
           [](CommandCall& c) -> Result<Job> {
               auto src = c.arg<std::string>("sourcePath");
               if (!src) return std::move(src).take_error();
               auto name = c.arg<std::string>("name");
               if (!name) return std::move(name).take_error();
               return Job([src = std::move(src).value(), name = std::move(name).value()] {
                   return compact_or_error(store::upload_logo_impl(src, name));
               });
           }});
    t.add({"update_logo", {"profile"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto p = c.arg<model::LogoProfile>("profile");
               if (!p) return std::move(p).take_error();
               return Job([p = std::move(p).value()] { return null_or_error(store::update_logo(p)); });
           }});
    t.add({"delete_logo", {"logoId"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto id = c.arg<std::string>("logoId");
               if (!id) return std::move(id).take_error();
               return Job([id = std::move(id).value()] { return null_or_error(store::delete_logo(id)); });
           }});
    t.add(no_args("list_logos", RunKind::AtOnce, [] { return compact_or_error(store::list_logos()); }));

    // Calibration profiles: at once.
    t.add(no_args("list_calibration_profiles", RunKind::AtOnce,
                  [] { return compact_or_error(store::list_calibration_profiles()); }));
    t.add({"save_calibration_profile", {"profile"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto p = c.arg<model::CalibrationProfile>("profile");
               if (!p) return std::move(p).take_error();
               return Job([p = std::move(p).value()] { return compact_or_error(store::save_calibration_profile(p)); });
           }});
    t.add({"delete_calibration_profile", {"id"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto id = c.arg<std::string>("id");
               if (!id) return std::move(id).take_error();
               return Job([id = std::move(id).value()] { return null_or_error(store::delete_calibration_profile(id)); });
           }});
    t.add({"set_calibration_profile_orientation", {"id", "orientation"}, RunKind::AtOnce, {},
           [](CommandCall& c) -> Result<Job> {
               auto id = c.arg<std::string>("id");
               if (!id) return std::move(id).take_error();
               auto o = c.opt<model::PrintOrientation>("orientation");
               if (!o) return std::move(o).take_error();
               return Job([id = std::move(id).value(), o = *o] {
                   return compact_or_error(store::set_calibration_profile_orientation(id, o));
               });
           }});
}

}  // namespace vrl::lib
