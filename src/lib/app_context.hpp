#pragma once
// Managed state and the means a command has to reach the application, free of GTK.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_context.hpp"

namespace vrl::lib {

// The command bodies' part of the context (the cancel flag and the event sink) is theirs.
using commands::EventSink;
using commands::ExportControl;

// The menu language, "de" at start.
struct AppLang {
    std::mutex mutex;
    std::string lang = "de";
};

// Image paths opened with the program that wait for the page's first take_pending_open_files.
struct OpenFilesState {
    std::mutex mutex;
    std::optional<std::vector<std::string>> pending = std::vector<std::string>{};
};

// What the shell offers the commands beyond managed state (set by the GTK shell; empty in tests).
struct ShellHooks {
    std::function<void(const std::string& id, bool checked)> sync_menu_check;
    std::function<void(const std::string& lang)> set_menu_language;
};

// export_control, emit and emit_event come from the command bodies' context; a command hands
// its body the AppContext itself, which is one.
struct AppContext : commands::CommandContext {
    std::shared_ptr<AppLang> app_lang;
    std::shared_ptr<OpenFilesState> open_files;
    ShellHooks hooks;
};

// The context of a running program: the three pieces of managed state with their start values.
inline AppContext make_app_context(EventSink emit = {}) {
    AppContext ctx;
    ctx.app_lang = std::make_shared<AppLang>();
    ctx.export_control = std::make_shared<ExportControl>();
    ctx.open_files = std::make_shared<OpenFilesState>();
    ctx.emit = std::move(emit);
    return ctx;
}

}  // namespace vrl::lib
