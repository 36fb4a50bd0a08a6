#pragma once
// The one command table: routes a page call by name to its body. Knows nothing of GTK.
#include <functional>
#include <string>
#include <string_view>

#include "lib/app_context.hpp"

namespace vrl::lib {

// A command's answer: success carries compact JSON, failure the bare error text.
struct Answer {
    bool ok = false;
    std::string body;
};

// Called exactly once per handled call, possibly from a worker thread.
using Responder = std::function<void(Answer)>;

// Returns false (and leaves `respond` uncalled) when the name is not a command;
// the shell then answers "Command {} not found". `args_json` is the argument text the page sent.
bool dispatch_command(AppContext& ctx, std::string_view name, std::string_view args_json, Responder respond);

}  // namespace vrl::lib
