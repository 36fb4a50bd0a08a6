// The shell's own commands: menu check marks and language, opened files, the update check.
#include <fmt/format.h>

#include "commands/update_check.hpp"
#include "lib/command_families.hpp"
#include "lib/open_files.hpp"
#include "model/args.hpp"
#include "model/json.hpp"

namespace vrl::lib {

namespace {

// Reads the next argument of the row in table order.
template <class T>
Result<T> read_arg(CommandCall& c, const json::Value* args, std::string_view key) {
    if (auto st = c.expect_next_key(key); !st) return std::move(st).take_error();
    return model::arg_required<T>(args, c.name(), key);
}

Result<json::Value> parse_args(const CommandCall& c) {
    auto v = json::parse(c.args_json());
    if (!v) return json::Value();  // not an object: every required key then reads as missing
    return v;
}

}  // namespace

void register_shell_commands(CommandTable& t) {
    t.add({"sync_menu_check", {"id", "checked"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto args = parse_args(c);
               auto id = read_arg<std::string>(c, &*args, "id");
               if (!id) return std::move(id).take_error();
               auto checked = read_arg<bool>(c, &*args, "checked");
               if (!checked) return std::move(checked).take_error();
               return Job([id = *id, checked = *checked, ctx = c.ctx()]() -> Reply {
                   if (ctx.hooks.sync_menu_check) ctx.hooks.sync_menu_check(id, checked);
                   return std::string("null");
               });
           }});
    t.add({"set_menu_language", {"lang"}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               auto args = parse_args(c);
               auto lang = read_arg<std::string>(c, &*args, "lang");
               if (!lang) return std::move(lang).take_error();
               return Job([lang = *lang, ctx = c.ctx()]() -> Reply {
                   if (ctx.hooks.set_menu_language) ctx.hooks.set_menu_language(lang);
                   // Kept as sent, whether or not the menu was rebuilt; it picks the guide's language.
                   if (ctx.app_lang) {
                       std::lock_guard lock(ctx.app_lang->mutex);
                       ctx.app_lang->lang = lang;
                   }
                   return std::string("null");
               });
           }});
    t.add({"take_pending_open_files", {}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               return Job([ctx = c.ctx()]() mutable -> Reply { return json_string_array(take_pending_open_files(ctx)); });
           }});
    t.add({"check_for_updates", {}, RunKind::Task, {}, [](CommandCall&) -> Result<Job> {
               return Job([]() -> Reply {
                   commands::FetchOptions options;
                   options.url = commands::update_feed_url();
                   return commands::check_for_updates(options);
               });
           }});
}

}  // namespace vrl::lib
