#pragma once
// Managed state and the means a command has to reach the application, free of GTK.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vrl::lib {

// Events go to the page in the order emitted; may be called from any thread.
using EventSink = std::function<void(const std::string& name, const std::string& payload_json)>;

// One shared cancel flag for exports and batches.
struct ExportControl {
    std::atomic<bool> cancelled{false};
};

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

struct AppContext {
    std::shared_ptr<ExportControl> export_control;  // null until registered at start-up
    std::shared_ptr<AppLang> app_lang;
    std::shared_ptr<OpenFilesState> open_files;
    EventSink emit;  // may be empty: events are then dropped
    ShellHooks hooks;

    void emit_event(const std::string& name, const std::string& payload_json) const {
        if (emit) emit(name, payload_json);  // a failed emission is ignored by the sender
    }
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
