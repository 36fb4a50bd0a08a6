/*
 * Builds the argument-failure text and looks up keys for the readers in args.hpp, which wrap a
 * lookup error in that text.
 */
#include "model/args.hpp"

namespace vrl::model {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
    std::string out = "invalid args `";
    out += key;
    out += "` for command `";
    out += command;
    out += "`: ";
    out += reason;
    return out;
}

namespace detail {

const JsonValue* arg_lookup(const JsonValue* args, std::string_view command, std::string_view key, std::string& error) {
    if (!args || !args->is_object()) {
        error = "command " + std::string(command) + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload";
        return nullptr;
    }
    // Null with `error` untouched means an absent key, which arg_optional accepts and arg_required
    // rejects.
    return args->find(key);
}

}  // namespace detail
}  // namespace vrl::model
