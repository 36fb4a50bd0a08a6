#pragma once
// The one command table: routes a page call by name to its body. Knows nothing of GTK.
//
// How a command family adds its commands
// --------------------------------------
// Each family has one registration function, declared in lib/command_families.hpp and
// defined in the family's own source file, src/lib/<family>_commands.cpp:
//
//     void register_store_commands(vrl::lib::CommandTable& t) {
//         t.add(command("delete_preset", RunKind::AtOnce, {}, args(required<std::string>("presetId")),
//                       [](CommandCall& c, std::string id) -> Result<Job> {
//                           return Job([id = std::move(id), ctx = c.ctx()]() -> Reply {
//                               ...; return std::string("null");           // compact JSON
//                           });
//                       }));
//     }
//
// A command is listed once: name, arguments, how it runs and its body.
//  - Each argument is declared once, with its key, type and whether it may be absent
//    (lib/command_args.hpp): the row's key list and the reading both come from it. Their
//    failure texts are answered before the body runs ("invalid args `presetId` for command ...").
//  - The body ("prepare") runs first, with the values read, and may do the command's own
//    preparation (clearing the cancel flag). An error it returns is answered unchanged and
//    nothing else runs. Reading a key by hand (CommandCall::arg / opt) out of the row's order is
//    answered as a programming error.
//  - The Job it returns does the work and gives a Reply: compact JSON text or the error text.
//      RunKind::AtOnce  both run inside dispatch_command, on the caller's (main) thread.
//      RunKind::Task    both run on the task runtime; dispatch_command returns at once.
//      RunKind::Worker  prepare runs on the task runtime, the Job on a new thread of its own.
//                       A Job that throws (bad_alloc included) or ends without a reply is
//                       answered with `panicked` ("Export thread panicked"); a thread that
//                       cannot be started is answered "Failed to start worker thread: {}".
//  - Jobs outlive the dispatch call: capture values (c.ctx() is a copy), never references to
//    the CommandCall. Events go through ctx.emit_event(name, payload_json), from any thread.
//  - Every call is answered exactly once, whatever path it takes.
// A name that no row carries is answered "Command {} not found" by the shell.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_context.hpp"
#include "model/result.hpp"

namespace vrl::model {
class JsonValue;
}

namespace vrl::lib {

// A command's answer: success carries compact JSON, failure the bare error text.
struct Answer {
    bool ok = false;
    std::string body;
};

// Called exactly once per handled call, possibly from a worker thread.
using Responder = std::function<void(Answer)>;

// What a job gives: compact JSON on success, the error text on failure.
using Reply = model::Result<std::string>;
using Job = std::function<Reply()>;

enum class RunKind { AtOnce, Task, Worker };

class CommandCall;
using Prepare = std::function<model::Result<Job>(CommandCall&)>;

struct CommandDef {
    std::string name;
    std::vector<std::string> args;  // argument keys in reading order
    RunKind kind = RunKind::AtOnce;
    std::string panicked;  // Worker: the answer when its thread ends without a reply
    Prepare prepare;
};

class CommandTable {
public:
    // Aborts on a second command of the same name: the table lists each command once.
    void add(CommandDef def);
    const CommandDef* find(std::string_view name) const;
    std::vector<const CommandDef*> all() const;

private:
    std::map<std::string, CommandDef, std::less<>> defs_;
};

// One call as the body sees it while reading its arguments.
class CommandCall {
public:
    CommandCall(const CommandDef& def, AppContext ctx, std::string_view args_json);
    ~CommandCall();
    CommandCall(const CommandCall&) = delete;
    CommandCall& operator=(const CommandCall&) = delete;

    const std::string& name() const { return def_.name; }
    // A copy of the application context, safe to capture in a Job.
    const AppContext& ctx() const { return ctx_; }
    // The argument text as the page sent it.
    const std::string& args_json() const { return args_json_; }
    // The parsed argument object; null when the arguments were not a JSON object (the readers
    // then answer the "bytes payload" text).
    const model::JsonValue* args() const { return args_.get(); }

    // Required and optional arguments (absent or null gives none), with the table's error texts.
    // Defined in lib/command_args.hpp; T is any type the data model's argument readers take.
    template <class T>
    model::Result<T> arg(std::string_view key);
    template <class T>
    model::Result<std::optional<T>> opt(std::string_view key);

    // Checks that `key` is the next key of the table row; a failure is an error text.
    model::Status expect_next_key(std::string_view key);

private:
    const CommandDef& def_;
    AppContext ctx_;
    std::string args_json_;
    std::unique_ptr<model::JsonValue> args_;
    size_t next_key_ = 0;
};

// The program's table, built once from every family's registration function.
const CommandTable& command_table();

// Returns false (and leaves `respond` uncalled) when the name is not a command;
// the shell then answers "Command {} not found". `args_json` is the argument text the page sent.
bool dispatch_command(AppContext& ctx, std::string_view name, std::string_view args_json, Responder respond);

// The same against a given table (tests).
bool dispatch_command(const CommandTable& table, AppContext& ctx, std::string_view name, std::string_view args_json,
                      Responder respond);

}  // namespace vrl::lib
