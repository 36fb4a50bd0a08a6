// The print-job family: image intake, exports, previews, batch and panel commands.
#include "lib/command_families.hpp"

namespace vrl::lib {

void register_print_job_commands(CommandTable& t) {
    t.add({"cancel_export", {}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto control = c.ctx().export_control;
               return Job([control]() -> Reply {
                   if (!control) return err("ExportControl is not registered");
                   control->cancelled.store(true);
                   return std::string("null");
               });
           }});
}

}  // namespace vrl::lib
