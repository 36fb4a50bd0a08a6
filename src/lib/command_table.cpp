/*
 * Keeps the registered commands by name and takes a call from its name and JSON arguments to a
 * single answer. dispatch_command finds the row and builds a CallState, prepare turns the
 * arguments into a Job, and the job runs on the spot, in a posted task or on a worker thread,
 * depending on the row's kind. These stages share one ReplyOnce, which passes on the first answer
 * and drops later ones. Errors and exceptions from preparing or running end as error answers. A
 * CallState refers to its row, so the table must outlive the calls made through it.
 */
#include "lib/command_table.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>

#include "lib/command_families.hpp"
#include "lib/task_runtime.hpp"
#include "model/json.hpp"

namespace vrl::lib {

// A second row of the same name ends the program instead of replacing or hiding the first.
void CommandTable::add(CommandDef def) {
    if (defs_.count(def.name) != 0) {
        std::fprintf(stderr, "command %s registered twice\n", def.name.c_str());
        std::abort();
    }
    // The key needs a copy of its own, because the definition is moved into the table together
    // with its name.
    std::string key = def.name;
    defs_.emplace(std::move(key), std::move(def));
}

// The pointer leads into the table and is valid only as long as the row is; an unknown name gives
// nullptr.
const CommandDef* CommandTable::find(std::string_view name) const {
    auto it = defs_.find(name);  // exact bytes: length and content, case counts
    return it == defs_.end() ? nullptr : &it->second;
}

std::vector<const CommandDef*> CommandTable::all() const {
    std::vector<const CommandDef*> out;
    for (const auto& [name, def] : defs_) out.push_back(&def);
    return out;
}

CommandCall::CommandCall(const CommandDef& def, AppContext ctx, std::string_view args_json)
    : def_(def), ctx_(std::move(ctx)), args_json_(args_json) {
    // No argument text at all counts as an empty object; anything but an object is a payload
    // the readers refuse key by key.
    if (args_json_.find_first_not_of(" \t\r\n") == std::string::npos) {
        args_ = std::make_unique<model::JsonValue>(model::JsonValue::object());
    } else if (auto v = model::parse_json(args_json_); v.ok() && v->is_object()) {
        // For `[1]` or text that does not parse, args_ stays unset and construction still
        // succeeds; the failure shows when a key is read.
        args_ = std::make_unique<model::JsonValue>(std::move(v).value());
    }
}

CommandCall::~CommandCall() = default;

// Holds a prepare to the key order its row declares. With keys a, b and next_key_ at 1, only b
// passes; at 2 the size test refuses every key before the list is indexed. A refused key does not
// advance the position.
model::Status CommandCall::expect_next_key(std::string_view key) {
    if (next_key_ >= def_.args.size() || def_.args[next_key_] != key)
        return model::err(fmt::format("command {} reads key {} out of its table order", def_.name, key));
    ++next_key_;
    return model::ok_status();
}

namespace {

// Answers a call exactly once; if nothing answered by the end of its life, the fallback does.
class ReplyOnce {
public:
    ReplyOnce(Responder respond, std::string fallback) : respond_(std::move(respond)), fallback_(std::move(fallback)) {}
    ~ReplyOnce() {
        // Reached when the last holder lets go without an answer, for instance if a posted task is
        // destroyed before it runs.
        if (!done_.load()) send(Answer{false, fallback_});
    }
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;

    void answer(Answer a) {
        // The exchange lets exactly one caller through, even if two threads answer at the same
        // moment.
        if (!done_.exchange(true)) send(std::move(a));
    }
    void answer(Reply r) {
        if (r.ok()) answer(Answer{true, std::move(r).value()});
        else answer(Answer{false, std::move(r).take_error().message});
    }

private:
    // Must not throw, because the destructor calls it too and an exception leaving there would end
    // the program.
    void send(Answer a) noexcept {
        try {
            if (respond_) respond_(std::move(a));
        } catch (...) {
            // the shell's responder failed; nothing more can be done for this call
        }
    }

    Responder respond_;
    std::string fallback_;
    std::atomic<bool> done_{false};
};

// Rethrows to recover the type: a std::exception contributes its what(), anything else gives the
// text without a reason.
std::string failure_text(const std::string& name, std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return fmt::format("Command {} failed: {}", name, ex.what());
    } catch (...) {
        return fmt::format("Command {} failed", name);
    }
}

struct CallState {
    const CommandDef& def;
    CommandCall call;
    std::shared_ptr<ReplyOnce> reply;

    // The fallback is chosen up front: a worker row uses its own panicked text, the other kinds a
    // text with the command's name.
    CallState(const CommandDef& d, AppContext ctx, std::string_view args, Responder respond)
        : def(d),
          call(d, std::move(ctx), args),
          reply(std::make_shared<ReplyOnce>(
              std::move(respond),
              d.kind == RunKind::Worker ? d.panicked : fmt::format("Command {} ended without an answer", d.name))) {}
};

// Reads the arguments and prepares; answers and gives nothing when that fails.
std::optional<Job> prepare(CallState& st) {
    try {
        // Runs on the thread that handles the call, for worker rows too, so bad arguments are
        // answered without starting a thread.
        model::Result<Job> job = st.def.prepare(st.call);
        if (!job.ok()) {
            st.reply->answer(Answer{false, job.error()});
            return std::nullopt;
        }
        return std::move(job).value();
    } catch (...) {
        st.reply->answer(Answer{false, failure_text(st.def.name, std::current_exception())});
        return std::nullopt;
    }
}

void run_here(CallState& st) {
    std::optional<Job> job = prepare(st);
    if (!job) return;
    try {
        st.reply->answer((*job)());
    } catch (...) {
        st.reply->answer(Answer{false, failure_text(st.def.name, std::current_exception())});
    }
}

void run_worker(CallState& st) {
    std::optional<Job> job = prepare(st);
    if (!job) return;
    // The thread gets its own share of the reply and a copy of the text, not `st`, which may be
    // gone while the job still works. The local share also remains usable below if the thread
    // cannot be started.
    auto reply = st.reply;
    std::string panicked = st.def.panicked;
    try {
        start_worker_thread([job = std::move(*job), reply, panicked]() mutable {
            try {
                reply->answer(job());
            } catch (...) {
                reply->answer(Answer{false, panicked});  // bad_alloc included
            }
            job = nullptr;  // release the work's data on its own thread
        });
    } catch (const std::exception& e) {
        reply->answer(Answer{false, fmt::format("Failed to start worker thread: {}", e.what())});
    } catch (...) {
        reply->answer(Answer{false, "Failed to start worker thread"});
    }
}

}  // namespace

const CommandTable& command_table() {
    // Built on the first call, and the language makes that safe across threads. A name registered
    // by two families therefore aborts at this point.
    static const CommandTable table = [] {
        CommandTable t;
        register_app_commands(t);
        register_print_job_commands(t);
        register_shell_commands(t);
        register_store_commands(t);
        register_collage_commands(t);
        return t;
    }();
    return table;
}

bool dispatch_command(const CommandTable& table, AppContext& ctx, std::string_view name, std::string_view args_json,
                      Responder respond) {
    const CommandDef* def = table.find(name);
    // `respond` has not been called or moved yet, so for an unknown name the caller still has to
    // answer.
    if (def == nullptr) return false;
    if (def->kind == RunKind::AtOnce) {
        // The state can live on the stack, as the job has run and the answer is out before this
        // returns.
        CallState st(*def, ctx, args_json, std::move(respond));
        run_here(st);
        return true;
    }
    auto st = std::make_shared<CallState>(*def, ctx, args_json, std::move(respond));
    // The task shares ownership of the state because it may run after this function has returned.
    // Only Worker rows go on to a thread of their own; the remaining kind does its work inside the
    // task.
    post_task([st] {
        if (st->def.kind == RunKind::Worker) run_worker(*st);
        else run_here(*st);
    });
    return true;
}

bool dispatch_command(AppContext& ctx, std::string_view name, std::string_view args_json, Responder respond) {
    return dispatch_command(command_table(), ctx, name, args_json, std::move(respond));
}

}  // namespace vrl::lib
