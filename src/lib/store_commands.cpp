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

// For store calls that give back no data: success becomes the JSON text null, and a failure hands
// its error on as the reply.
Reply null_or_error(model::Status st) {
    if (!st) return std::move(st).take_error();
    return std::string("null");
}

// For store calls that return records: T follows from the call, so one helper serves single
// records and lists, provided model::to_compact takes them.
template <class T>
Reply compact_or_error(model::Result<T> r) {
    // The error has to leave here, because the next line reads the value, which a failed result
    // does not have.
    if (!r) return std::move(r).take_error();
    return model::to_compact(*r);
}

// Builds a JSON array in the order the store gave, so the strings a and b become ["a","b"] and an
// empty list becomes [] rather than null.
Reply strings_or_error(model::Result<std::vector<std::string>> r) {
    if (!r) return std::move(r).take_error();
    model::JsonArray a;
    // The result was passed by value, so its strings can be moved out instead of copied.
    for (auto& s : *r) a.emplace_back(std::move(s));
    return model::to_compact_json(model::JsonValue(std::move(a)));
}

// A command without arguments whose whole work is one store call.
template <class F>
CommandDef no_args(std::string name, RunKind kind, F body) {
    // The table entry keeps `body` and copies it into a new Job for each call, so the command can
    // be called again and again.
    return {std::move(name), {}, kind, {}, [body](CommandCall&) -> model::Result<Job> { return Job(body); }};
}

// A command with one required argument handed to one store call.
template <class T, class F>
CommandDef one_arg(std::string name, ArgList<Required<T>> arg, RunKind kind, F body) {
    // T is deduced from the argument list: required<AppSettings>("settings") makes it AppSettings,
    // and `body` must then accept a const AppSettings.
    return command(std::move(name), kind, {}, arg, [body](CommandCall&, T value) -> model::Result<Job> {
        // The job owns the value, since the parameter is gone by the time it runs. The lambda is
        // not mutable, so `body` sees the value as const; one that takes a non-const reference
        // would not compile.
        return Job([body, value = std::move(value)] { return body(value); });
    });
}

}  // namespace

// Each entry pairs a store call with the helper that shapes its reply, so swapping the helper
// changes what the page receives. The argument keys are part of that contract too.
void register_store_commands(CommandTable& t) {
    using model::AppSettings;
    using model::CalibrationProfile;
    using model::CollageTemplate;
    using model::LogoProfile;
    using model::Preset;
    using std::string;

    // Settings and recent files: at once.
    t.add(no_args("load_settings", RunKind::AtOnce, [] { return compact_or_error(store::load_settings()); }));
    t.add(one_arg("save_settings", args(required<AppSettings>("settings")), RunKind::AtOnce,
                  [](const AppSettings& s) { return null_or_error(store::save_settings(s)); }));
    // Answers with a list of strings in the same form as get_recent_files, not with null as
    // save_settings does.
    t.add(one_arg("add_recent_file", args(required<string>("filePath")), RunKind::AtOnce,
                  [](const string& p) { return strings_or_error(store::add_recent_file(p)); }));
    t.add(no_args("get_recent_files", RunKind::AtOnce, [] { return strings_or_error(store::get_recent_files()); }));

    // Presets: at once.
    t.add(no_args("list_presets", RunKind::AtOnce, [] { return compact_or_error(store::load_all_presets()); }));
    t.add(one_arg("save_preset", args(required<Preset>("preset")), RunKind::AtOnce,
                  [](const Preset& p) { return null_or_error(store::save_preset(p)); }));
    t.add(one_arg("delete_preset", args(required<string>("presetId")), RunKind::AtOnce,
                  [](const string& id) { return null_or_error(store::delete_preset(id)); }));

    // Collage templates: tasks on the runtime.
    t.add(no_args("list_collage_templates", RunKind::Task,
                  [] { return compact_or_error(store::list_collage_templates()); }));
    // Runtime tasks can overlap, so a list requested right after a save may run before the save is
    // done; the save's own answer marks its end.
    t.add(one_arg("save_collage_template", args(required<CollageTemplate>("template")), RunKind::Task,
                  [](const CollageTemplate& tpl) { return null_or_error(store::save_collage_template(tpl)); }));
    t.add(one_arg("delete_collage_template", args(required<string>("templateId")), RunKind::Task,
                  [](const string& id) { return null_or_error(store::delete_collage_template(id)); }));

    // Logos: the upload on a worker thread of its own, the rest at once.
    t.add(command("upload_logo", RunKind::Worker, "Upload thread panicked",
                  args(required<string>("sourcePath"), required<string>("name")),
                  [](CommandCall&, string src, string name) -> model::Result<Job> {
                      // Written out because one_arg carries a single value. Both strings move into
                      // the job, which keeps them alive on the worker thread.
                      return Job([src = std::move(src), name = std::move(name)] {
                          return compact_or_error(store::upload_logo_impl(src, name));
                      });
                  }));
    t.add(one_arg("update_logo", args(required<LogoProfile>("profile")), RunKind::AtOnce,
                  [](const LogoProfile& p) { return null_or_error(store::update_logo(p)); }));
    t.add(one_arg("delete_logo", args(required<string>("logoId")), RunKind::AtOnce,
                  [](const string& id) { return null_or_error(store::delete_logo(id)); }));
    t.add(no_args("list_logos", RunKind::AtOnce, [] { return compact_or_error(store::list_logos()); }));

    // Calibration profiles: at once.
    t.add(no_args("list_calibration_profiles", RunKind::AtOnce,
                  [] { return compact_or_error(store::list_calibration_profiles()); }));
    // Unlike the other saves here, this one returns what the store call produced, so it goes
    // through compact_or_error.
    t.add(one_arg("save_calibration_profile", args(required<CalibrationProfile>("profile")), RunKind::AtOnce,
                  [](const CalibrationProfile& p) { return compact_or_error(store::save_calibration_profile(p)); }));
    t.add(one_arg("delete_calibration_profile", args(required<string>("id")), RunKind::AtOnce,
                  [](const string& id) { return null_or_error(store::delete_calibration_profile(id)); }));
    t.add(command("set_calibration_profile_orientation", RunKind::AtOnce, {},
                  args(required<string>("id"), optional<model::PrintOrientation>("orientation")),
                  [](CommandCall&, string id, std::optional<model::PrintOrientation> o) -> model::Result<Job> {
                      // The orientation may be missing; it is then passed to the store as an empty
                      // optional, not replaced by a default here.
                      return Job([id = std::move(id), o] {
                          return compact_or_error(store::set_calibration_profile_orientation(id, o));
                      });
                  }));
}

}  // namespace vrl::lib
