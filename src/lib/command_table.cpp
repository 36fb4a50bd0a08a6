#include "lib/command_table.hpp"

namespace vrl::lib {

bool dispatch_command(AppContext&, std::string_view name, std::string_view, Responder respond) {
    if (name == "ping") {
        respond(Answer{true, "\"pong\""});
        return true;
    }
    return false;
}

}  // namespace vrl::lib
