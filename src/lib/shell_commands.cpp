// The shell's own commands: menu check marks and language, opened files, the update check.
#include "commands/update_check.hpp"
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"
#include "lib/open_files.hpp"

namespace vrl::lib {

// Registration only fills the table: each body builds a Job from its call, and the hooks, the
// language and the update feed are touched when that job runs.
void register_shell_commands(CommandTable& t) {
    t.add(command("sync_menu_check", RunKind::AtOnce, {}, args(required<std::string>("id"), required<bool>("checked")),
                  [](CommandCall& c, std::string id, bool checked) -> model::Result<Job> {
                      // The job takes the id by move and its own copy of the context, so it refers
                      // to nothing of the call once this body has returned.
                      return Job([id = std::move(id), checked, ctx = c.ctx()]() -> Reply {
                          // A hook that is not set is skipped, and the page still gets null, the
                          // same answer as after a real change.
                          if (ctx.hooks.sync_menu_check) ctx.hooks.sync_menu_check(id, checked);
                          return std::string("null");
                      });
                  }));
    t.add(command("set_menu_language", RunKind::AtOnce, {}, args(required<std::string>("lang")),
                  [](CommandCall& c, std::string lang) -> model::Result<Job> {
                      return Job([lang = std::move(lang), ctx = c.ctx()]() -> Reply {
                          if (ctx.hooks.set_menu_language) ctx.hooks.set_menu_language(lang);
                          // Kept as sent, whether or not the menu was rebuilt; it picks the guide's language.
                          if (ctx.app_lang) {
                              // Taken only after the menu hook has returned, so the mutex is held
                              // for the assignment alone.
                              std::lock_guard lock(ctx.app_lang->mutex);
                              ctx.app_lang->lang = lang;
                          }
                          return std::string("null");
                      });
                  }));
    t.add({"take_pending_open_files", {}, RunKind::AtOnce, {}, [](CommandCall& c) -> model::Result<Job> {
               // The lambda is mutable because a captured context would otherwise be const when it
               // is passed on.
               return Job(
                   [ctx = c.ctx()]() mutable -> Reply { return json_string_array(take_pending_open_files(ctx)); });
           }});
    t.add({"check_for_updates", {}, RunKind::Task, {}, [](CommandCall&) -> model::Result<Job> {
               // Needs no context; the feed address is asked for on each run, and the other
               // options keep their defaults.
               return Job([]() -> Reply {
                   commands::FetchOptions options;
                   options.url = commands::update_feed_url();
                   return commands::check_for_updates(options);
               });
           }});
}

}  // namespace vrl::lib
