/*
 * Runs shell-related commands through the command table, as the page would, with recording hooks
 * in place of a window. Arguments go in as JSON text and the answer comes back through a waiter,
 * which hides whether the command ran at once or as a task. The tests then compare the answer, the
 * hook calls and the state kept in the context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/call_waiter.hpp"
#include "lib/command_table.hpp"

using namespace vrl::lib;

namespace {

// Waits up to 20 seconds and checks that the responder was used exactly once. If no answer came,
// the failure is recorded and a default Answer keeps the caller running.
Answer call_now(AppContext& ctx, const std::string& name, const std::string& args) {
    vrl::test::CallWaiter w;
    EXPECT_TRUE(dispatch_command(ctx, name, args, w.responder())) << name;
    auto a = w.wait(std::chrono::seconds(20));
    EXPECT_TRUE(a.has_value()) << name;
    EXPECT_EQ(w.count(), 1);
    return a.value_or(Answer{});
}

}  // namespace

TEST(ShellCommands, SyncMenuCheckPassesIdAndStateToTheShell) {
    AppContext ctx = make_app_context();
    std::vector<std::pair<std::string, bool>> seen;
    ctx.hooks.sync_menu_check = [&](const std::string& id, bool on) { seen.emplace_back(id, on); };
    // The surplus key "extra" is ignored, not refused.
    Answer a = call_now(ctx, "sync_menu_check", R"({"id":"grid_in_13","checked":true,"extra":1})");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.body, "null");
    // open_image is no check entry, yet the command passes it on and answers null; it does not
    // judge the id.
    EXPECT_EQ(call_now(ctx, "sync_menu_check", R"({"id":"open_image","checked":false})").body, "null");
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"grid_in_13", true}, {"open_image", false}}));

    // A missing or mistyped argument is answered and changes nothing.
    a = call_now(ctx, "sync_menu_check", R"({"checked":true})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body,
              "invalid args `id` for command `sync_menu_check`: command sync_menu_check missing required key id");
    a = call_now(ctx, "sync_menu_check", R"({"id":"toggle_grid","checked":"yes"})");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body.rfind("invalid args `checked` for command `sync_menu_check`: ", 0), 0u) << a.body;
    // Still the two calls from above: both bad requests were answered before the hook was reached.
    EXPECT_EQ(seen.size(), 2u);

    // Without a shell (tests, no window) the command still answers.
    AppContext bare = make_app_context();
    EXPECT_EQ(call_now(bare, "sync_menu_check", R"({"id":"x","checked":true})").body, "null");
}

TEST(ShellCommands, SetMenuLanguageRebuildsAndRemembersTheTextAsSent) {
    AppContext ctx = make_app_context();
    std::vector<std::string> built;
    ctx.hooks.set_menu_language = [&](const std::string& lang) { built.push_back(lang); };
    for (const char* lang : {"en", "fr", "EN", ""}) {
        Answer a = call_now(ctx, "set_menu_language", std::string(R"({"lang":")") + lang + "\"}");
        EXPECT_TRUE(a.ok);
        EXPECT_EQ(a.body, "null");
        // The lock ends with the loop body, so it is not held while the next command runs.
        std::lock_guard lock(ctx.app_lang->mutex);
        EXPECT_EQ(ctx.app_lang->lang, lang);
    }
    EXPECT_EQ(built, (std::vector<std::string>{"en", "fr", "EN", ""}));
    Answer a = call_now(ctx, "set_menu_language", R"({"lang":7})");
    EXPECT_FALSE(a.ok);
    std::lock_guard lock(ctx.app_lang->mutex);
    // The refused number left the last accepted value in place, the empty string from the loop.
    EXPECT_EQ(ctx.app_lang->lang, "");
}

TEST(ShellCommands, TakePendingOpenFilesOnceThenEmpty) {
    AppContext ctx = make_app_context();
    ctx.open_files->pending->push_back("/a \"b\".jpg");
    ctx.open_files->pending->push_back("/c.png");
    EXPECT_EQ(call_now(ctx, "take_pending_open_files", "{}").body, R"(["/a \"b\".jpg","/c.png"])");
    EXPECT_EQ(call_now(ctx, "take_pending_open_files", "{}").body, "[]");
    // The optional list itself is gone after a take, which is different from being empty. The
    // second call still answers "[]", not null.
    EXPECT_FALSE(ctx.open_files->pending.has_value());
}

TEST(ShellCommands, CheckForUpdatesRunsAsATaskAndReportsTheNetworkFailure) {
    ::setenv("VRL_UPDATE_FEED_URL", "https://127.0.0.1:9/version.json", 1);
    AppContext ctx = make_app_context();
    // The variable is removed only after the answer is in, because the task may read it later than
    // the dispatch. The address is on the local machine, so the request does not leave it.
    Answer a = call_now(ctx, "check_for_updates", "{}");
    ::unsetenv("VRL_UPDATE_FEED_URL");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.body.rfind("Network error: ", 0), 0u) << a.body;
}
