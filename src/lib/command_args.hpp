#pragma once
// Argument reading for command bodies.
//
// A row declares each argument once, with its key, the type it is read as and whether it may be
// absent; the row's key list and the reading both come from that one declaration:
//
//     t.add(command("delete_preset", RunKind::AtOnce, {}, args(required<std::string>("presetId")),
//                   [](CommandCall& c, std::string id) -> Result<Job> { ... }));
//
// The body receives the values in declaration order (an optional argument as std::optional<T>,
// none when absent or null); a body whose parameters do not take them does not compile, nor does
// a key declared twice. A body may hand them straight to an argument struct whose fields follow
// the same order (`ExportCanvasArgs a{std::move(values)...}`), where brace initialisation refuses
// a value of another type. A row that must act before its arguments are read declares the list on
// its own (`kArgs.keys()` in the row, `kArgs.read(c, body)` in the prepare).
// Bodies may also read one key at a time with CommandCall::arg / CommandCall::opt (VRL_ARG), in
// the row's order.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lib/command_table.hpp"
#include "model/args.hpp"

namespace vrl::lib {

template <class T>
model::Result<T> CommandCall::arg(std::string_view key) {
    if (auto s = expect_next_key(key); !s) return std::move(s).take_error();
    return model::arg_required<T>(args(), name(), key);
}

template <class T>
model::Result<std::optional<T>> CommandCall::opt(std::string_view key) {
    if (auto s = expect_next_key(key); !s) return std::move(s).take_error();
    return model::arg_optional<T>(args(), name(), key);
}

// Reads one argument into `out`, or returns its error text from the enclosing prepare.
#define VRL_ARG(out, expr)                                      \
    auto out##_read = (expr);                                   \
    if (!out##_read) return std::move(out##_read).take_error(); \
    auto out = std::move(out##_read).value()

// One declared argument: its key and the type of the value the body receives.
template <class T>
struct Required {
    std::string_view key;
    using value_type = T;
    model::Result<T> read(CommandCall& c) const { return c.arg<T>(key); }
};
template <class T>
struct Optional {
    std::string_view key;
    using value_type = std::optional<T>;
    model::Result<std::optional<T>> read(CommandCall& c) const { return c.opt<T>(key); }
};
template <class T>
constexpr Required<T> required(std::string_view key) {
    return {key};
}
template <class T>
constexpr Optional<T> optional(std::string_view key) {
    return {key};
}

// The arguments of one row, in reading order.
template <class... A>
struct ArgList {
    std::tuple<A...> specs;

    std::vector<std::string> keys() const {
        return std::apply([](const A&... a) { return std::vector<std::string>{std::string(a.key)...}; }, specs);
    }

    // Reads every argument in order and hands the values to body(values...); the first
    // argument that fails is answered with its text and the rest are not read.
    template <class Body>
    model::Result<Job> read(CommandCall& c, Body&& body) const {
        static_assert(std::is_invocable_r_v<model::Result<Job>, Body&, typename A::value_type&&...>,
                      "the body's parameters must take the declared arguments, in declaration order");
        return read_from<0>(c, body);
    }

private:
    template <size_t I, class Body, class... Values>
    model::Result<Job> read_from(CommandCall& c, Body& body, Values&&... values) const {
        if constexpr (I == sizeof...(A)) {
            return body(std::forward<Values>(values)...);
        } else {
            auto value = std::get<I>(specs).read(c);
            if (!value) return std::move(value).take_error();
            return read_from<I + 1>(c, body, std::forward<Values>(values)..., std::move(value).value());
        }
    }
};

// The list of a row; a key given twice stops the compilation here.
template <class... A>
consteval ArgList<A...> args(A... a) {
    const std::string_view keys[] = {a.key..., std::string_view{}};
    for (size_t i = 0; i < sizeof...(A); ++i)
        for (size_t j = i + 1; j < sizeof...(A); ++j)
            if (keys[i] == keys[j]) throw "an argument key is declared twice";
    return ArgList<A...>{std::tuple<A...>{a...}};
}

// A row whose prepare is body(call, values...) after every declared argument was read.
template <class... A, class Body>
CommandDef command(std::string name, RunKind kind, std::string panicked, ArgList<A...> list, Body body) {
    static_assert(std::is_invocable_r_v<model::Result<Job>, Body&, CommandCall&, typename A::value_type&&...>,
                  "the body must take (CommandCall&, the declared arguments in declaration order)");
    std::vector<std::string> keys = list.keys();
    return {std::move(name), std::move(keys), kind, std::move(panicked),
            [list, body](CommandCall& c) mutable -> model::Result<Job> {
                return list.read(c, [&c, &body](auto&&... values) -> model::Result<Job> {
                    return body(c, std::forward<decltype(values)>(values)...);
                });
            }};
}

}  // namespace vrl::lib
