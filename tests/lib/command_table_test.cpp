/*
 * Drives the dispatcher through the three ways a command can run: at once inside dispatch, as a
 * task on the runtime, or on a worker thread. Most tests use a small table whose rows succeed,
 * return an error or throw on purpose, and a waiter collects the answer from whichever thread
 * gives it. The central rule is that a handled call gets exactly one answer, also when its worker
 * throws, cannot start or is lost. An unknown name is refused by the return value alone, and its
 * responder is not called.
 */
#include "lib/command_table.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <stdexcept>
#include <system_error>

#include "lib/call_waiter.hpp"
#include "lib/task_runtime.hpp"

using namespace vrl;
using namespace vrl::lib;
using vrl::test::CallWaiter;

namespace {

// Gives the row lambdas below a return type of Result<Job>, so those with a single return need not
// spell it out.
model::Result<Job> job_of(std::function<Reply()> f) { return Job(std::move(f)); }

// A table of stand-in commands that exercise each path of the dispatcher.
CommandTable& machinery_table() {
    // Filled once by a lambda called on the spot and then shared by the tests. That works because
    // the rows keep no state between calls.
    static CommandTable t = [] {
        CommandTable t;
        t.add({"now", {}, RunKind::AtOnce, {}, [](CommandCall&) {
                   return job_of([]() -> Reply { return std::string("1"); });
               }});
        // A returned error reaches the caller with its text unchanged, unlike a thrown one, which
        // is wrapped with the command name.
        t.add({"now_fails", {}, RunKind::AtOnce, {}, [](CommandCall&) {
                   return job_of([]() -> Reply { return model::err("plain failure"); });
               }});
        t.add({"now_throws", {}, RunKind::AtOnce, {}, [](CommandCall&) {
                   return job_of([]() -> Reply { throw std::runtime_error("boom"); });
               }});
        // Fails in prepare, before there is a job. The caller must get this error text and not the
        // panic text, although the row is a Worker.
        t.add(
            {"refuses_args", {"a"}, RunKind::Worker, "Refuse thread panicked", [](CommandCall&) -> model::Result<Job> {
                 return model::err("invalid args `a` for command `refuses_args`: nope");
             }});
        // Declares a before b but asks for b first. The dispatcher's key check turns that into an
        // error, so a row whose code and key list disagree fails on its first call.
        t.add({"wrong_order", {"a", "b"}, RunKind::Task, {}, [](CommandCall& c) -> model::Result<Job> {
                   if (auto s = c.expect_next_key("b"); !s) return std::move(s).take_error();
                   return job_of([]() -> Reply { return std::string("null"); });
               }});
        t.add({"worker", {}, RunKind::Worker, "Worker thread panicked", [](CommandCall& c) {
                   // Copied into a string because the job runs later on another thread and must
                   // not depend on the call object. The row declares no arguments, so the raw
                   // payload can serve as a switch even when it is not JSON.
                   std::string body = c.args_json();
                   return job_of([body]() -> Reply {
                       if (body == "throw") throw std::runtime_error("x");
                       if (body == "oom") throw std::bad_alloc();
                       // Not derived from std::exception, so a handler for that type alone would
                       // let it escape from the thread.
                       if (body == "int") throw 42;
                       return std::string("\"done\"");
                   });
               }});
        return t;
    }();
    return t;
}

Answer call(std::string_view name, std::string_view args = "{}") {
    AppContext ctx = make_app_context();
    CallWaiter w;
    EXPECT_TRUE(dispatch_command(machinery_table(), ctx, name, args, w.responder()));
    auto a = w.wait();
    EXPECT_TRUE(a.has_value()) << name << " was never answered";
    return a.value_or(Answer{false, "<no answer>"});
}

}  // namespace

TEST(CommandTable, PingAnswersPongAndUnknownNamesAreNotHandled) {
    AppContext ctx = make_app_context();
    CallWaiter w;
    EXPECT_TRUE(dispatch_command(ctx, "ping", "{}", w.responder()));
    ASSERT_TRUE(w.answered());  // at once: answered before dispatch returns
    EXPECT_TRUE(w.wait()->ok);
    EXPECT_EQ(w.wait()->body, "\"pong\"");
    bool called = false;
    // Names must match exactly: other case, a space on either side, a shortened or lengthened name
    // and the empty name are all refused.
    for (std::string_view name : {"PING", "ping ", " ping", "pin", "pingg", "", "plugin:dialog|open"})
        EXPECT_FALSE(dispatch_command(ctx, name, "{}", [&](Answer) { called = true; })) << name;
    EXPECT_FALSE(called);
}

TEST(CommandTable, EachPathAnswersExactlyOnceWithItsText) {
    struct Case {
        const char* name;
        const char* args;
        bool ok;
        const char* body;
    } cases[] = {
        {"now", "{}", true, "1"},
        {"now_fails", "{}", false, "plain failure"},
        {"now_throws", "{}", false, "Command now_throws failed: boom"},
        {"refuses_args", "{}", false, "invalid args `a` for command `refuses_args`: nope"},
        {"wrong_order", "{}", false, "command wrong_order reads key b out of its table order"},
        {"worker", "{}", true, "\"done\""},
        {"worker", "throw", false, "Worker thread panicked"},
        {"worker", "oom", false, "Worker thread panicked"},
        {"worker", "int", false, "Worker thread panicked"},
        {"worker", "{}", true, "\"done\""},  // the next call after a panic works
    };
    for (const auto& c : cases) {
        AppContext ctx = make_app_context();
        CallWaiter w;
        ASSERT_TRUE(dispatch_command(machinery_table(), ctx, c.name, c.args, w.responder()));
        auto a = w.wait();
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a->ok, c.ok) << c.name << " " << c.args;
        EXPECT_EQ(a->body, c.body) << c.name << " " << c.args;
        // Gives a surplus answer from another thread time to arrive; without the pause the count
        // could be read too early to notice it.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(w.count(), 1) << c.name;
    }
}

// The replaced starter throws the same kind of error as std::thread does when the system has no
// thread to give. The dispatcher has to turn it into an answer instead of letting it out.
TEST(CommandTable, WorkerThatCannotStartIsAnsweredWithAnError) {
    ScopedWorkerStarter refuse([](std::function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    Answer a = call("worker");
    EXPECT_FALSE(a.ok);
    // Checks only the start, because the rest is the system's own message and differs between
    // platforms.
    EXPECT_EQ(a.body.rfind("Failed to start worker thread: ", 0), 0u) << a.body;
}

TEST(CommandTable, WorkerDroppedWithoutRunningIsAnsweredWithItsPanicText) {
    // A starter that accepts the work but loses it: the channel closes without a result.
    ScopedWorkerStarter lose([](std::function<void()> fn) { fn = nullptr; });
    // Clearing the function destroys what it captured, including its end of the channel. The
    // waiting side sees the channel close and answers with the panic text instead of waiting
    // forever.
    Answer a = call("worker");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body, "Worker thread panicked");
}

TEST(CommandTable, TaskAndWorkerCommandsReturnBeforeTheirWorkEnds) {
    std::promise<void> release;
    // A shared future can be copied, so both rows can wait on the one release.
    std::shared_future<void> gate = release.get_future().share();
    CommandTable t;
    t.add({"slow_task", {}, RunKind::Task, {}, [gate](CommandCall&) {
               // If dispatch ran this itself, the test would hang here, as the gate opens only
               // after both dispatches have returned.
               gate.wait();  // argument reading happens on the runtime, not in dispatch
               return job_of([]() -> Reply { return std::string("2"); });
           }});
    t.add({"slow_worker", {}, RunKind::Worker, "Slow thread panicked", [gate](CommandCall&) {
               return job_of([gate]() -> Reply {
                   gate.wait();
                   return std::string("3");
               });
           }});
    AppContext ctx = make_app_context();
    CallWaiter a, b;
    ASSERT_TRUE(dispatch_command(t, ctx, "slow_task", "{}", a.responder()));
    ASSERT_TRUE(dispatch_command(t, ctx, "slow_worker", "{}", b.responder()));
    // A wait that runs out gives an empty result. The gate is still closed, so neither command can
    // have finished, however fast the machine is.
    EXPECT_FALSE(a.wait(std::chrono::milliseconds(50)));
    EXPECT_FALSE(b.answered());
    release.set_value();
    ASSERT_TRUE(a.wait());
    ASSERT_TRUE(b.wait());
    // Waiting again gives the same answer, as the waiter keeps it.
    EXPECT_EQ(a.wait()->body, "2");
    EXPECT_EQ(b.wait()->body, "3");
}

TEST(CommandTable, SecondRegistrationOfANameIsRefused) {
    // This style runs the test binary anew for the death check instead of only forking, which
    // matters when earlier tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CommandTable t;
            t.add({"dup", {}, RunKind::AtOnce, {}, {}});
            t.add({"dup", {}, RunKind::AtOnce, {}, {}});
        },
        "registered twice");
}

TEST(CommandTable, CancelExportSetsTheSharedFlag) {
    AppContext ctx = make_app_context();
    CallWaiter w;
    // Runs at once, so the flag is already set when dispatch returns and can be checked without a
    // pause.
    ASSERT_TRUE(dispatch_command(ctx, "cancel_export", "{}", w.responder()));
    ASSERT_TRUE(w.answered());
    EXPECT_EQ(w.wait()->body, "null");
    EXPECT_TRUE(ctx.export_control->cancelled.load());
}

TEST(CommandTable, GetAppInfoAnswersTheFixedValues) {
    AppContext ctx = make_app_context();
    CallWaiter w;
    ASSERT_TRUE(dispatch_command(ctx, "get_app_info", "{}", w.responder()));
    // Compares the whole JSON text, so key order and spacing count, and a change to any of the
    // values must be made here too.
    EXPECT_EQ(w.wait()->body, R"({"version":"26.0.7","buildNumber":559,"buildDate":"2026-12-17"})");
}
