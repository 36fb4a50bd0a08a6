#pragma once
// Argument reading for command bodies: CommandCall::arg / CommandCall::opt.
#include "lib/command_table.hpp"
#include "model/args.hpp"

namespace vrl::lib {

template <class T>
Result<T> CommandCall::arg(std::string_view key) {
    if (auto s = expect_next_key(key); !s) return std::move(s).take_error();
    return model::arg_required<T>(args(), name(), key);
}

template <class T>
Result<std::optional<T>> CommandCall::opt(std::string_view key) {
    if (auto s = expect_next_key(key); !s) return std::move(s).take_error();
    return model::arg_optional<T>(args(), name(), key);
}

// Reads one argument into `out`, or returns its error text from the enclosing prepare.
#define VRL_ARG(out, expr)                                   \
    auto out##_read = (expr);                                \
    if (!out##_read) return std::move(out##_read).take_error(); \
    auto out = std::move(out##_read).value()

}  // namespace vrl::lib
