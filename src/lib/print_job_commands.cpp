// The print-job family: image intake, exports, previews, batch and panel commands.
#include "commands/image_load.hpp"
#include "commands/multi_panel.hpp"
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"

namespace vrl::lib {

using namespace vrl::model;
namespace cmd = vrl::commands;

namespace {

// The intake commands all take one `path` and differ only in their body and how they run.
CommandDef path_command(std::string name, RunKind kind, std::string panicked,
                        Result<std::string> (*body)(const std::string&)) {
    return {std::move(name), {"path"}, kind, std::move(panicked), [body](CommandCall& c) -> Result<Job> {
                VRL_ARG(path, c.arg<std::string>("path"));
                return Job([body, path]() -> Reply { return body(path); });
            }};
}

// A missing registration of the managed state is a programming error of the start-up.
Result<std::shared_ptr<ExportControl>> export_control(const CommandCall& c) {
    if (!c.ctx().export_control) return err("ExportControl is not registered");
    return c.ctx().export_control;
}

}  // namespace

void register_print_job_commands(CommandTable& t) {
    t.add(path_command("load_image", RunKind::Task, {}, &cmd::load_image));
    t.add(path_command("generate_thumbnail", RunKind::Worker, "Thumbnail thread panicked", &cmd::generate_thumbnail));
    t.add(path_command("generate_filmstrip_thumbnail", RunKind::Worker, "Thumbnail thread panicked",
                       &cmd::generate_filmstrip_thumbnail));
    t.add(path_command("generate_source_preview", RunKind::Worker, "Source preview thread panicked",
                       &cmd::generate_source_preview));

    t.add({"calculate_panel_arrangement",
           {"multiPanelConfig", "imageWidth", "imageHeight", "frameDepthMm", "isImageWrap"},
           RunKind::Task,
           {},
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(mpc, c.arg<MultiPanelConfig>("multiPanelConfig"));
               VRL_ARG(w, c.arg<uint32_t>("imageWidth"));
               VRL_ARG(h, c.arg<uint32_t>("imageHeight"));
               VRL_ARG(depth, c.arg<double>("frameDepthMm"));
               VRL_ARG(wrap, c.arg<bool>("isImageWrap"));
               return Job([=]() -> Reply {
                   auto r = cmd::calculate_panel_arrangement(mpc, w, h, depth, wrap);
                   if (!r) return std::move(r).take_error();
                   return model::to_compact(*r);
               });
           }});

    t.add({"cancel_export", {}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               VRL_ARG(control, export_control(c));
               return Job([control]() -> Reply {
                   control->cancelled.store(true);
                   return std::string("null");
               });
           }});
}

}  // namespace vrl::lib
