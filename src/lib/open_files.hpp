#pragma once
// Image files opened with the program: argument filtering and the hand-over to the page.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_context.hpp"

namespace vrl::lib {

// `ext` is already lower-cased.
bool is_supported_extension(std::string_view ext);

// One argument made absolute against `cwd` (kept relative when `cwd` is empty); accepted only when
// it names an existing regular file (links followed) with a supported extension.
std::optional<std::string> accept_open_file_arg(std::string_view arg, std::string_view cwd);

// Every argument through accept_open_file_arg, in order. The caller decides whether the
// program's own path is part of `args` (skipped at start-up, tested on a second start).
std::vector<std::string> accept_open_file_args(const std::vector<std::string>& args, std::string_view cwd);

// The start-up arguments (argv without the program) against the process's working folder.
std::vector<std::string> collect_open_file_args(const std::vector<std::string>& args_without_program);

// Brings the window forward (always), then appends to the pending list while it is present,
// else sends "open-files" after releasing the lock.
void deliver_open_files(AppContext& ctx, const std::vector<std::string>& paths,
                        const std::function<void()>& present_window);

// Takes the pending list out for good; empty when it is already gone.
std::vector<std::string> take_pending_open_files(AppContext& ctx);

// A JSON array of strings, compact.
std::string json_string_array(const std::vector<std::string>& items);

}  // namespace vrl::lib
