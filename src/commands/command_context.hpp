#pragma once
// What a command body may reach of the running application: the one shared cancel flag of
// exports and batches, and the sink for events to the page. The command table's context
// (lib/app_context.hpp) extends it with the state only the table and the shell use, so command
// bodies depend on nothing above them.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace vrl::commands {

// Events go to the page in the order emitted; may be called from any thread.
using EventSink = std::function<void(const std::string& name, const std::string& payload_json)>;

// One shared cancel flag for exports and batches.
struct ExportControl {
    std::atomic<bool> cancelled{false};
};

struct CommandContext {
    std::shared_ptr<ExportControl> export_control;  // null until registered at start-up
    EventSink emit;                                 // may be empty: events are then dropped

    void emit_event(const std::string& name, const std::string& payload_json) const {
        if (emit) emit(name, payload_json);  // a failed emission is ignored by the sender
    }
};

}  // namespace vrl::commands
