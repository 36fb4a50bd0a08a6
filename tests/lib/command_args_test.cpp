// Rows built from declared arguments: the key list comes from the declaration, the values reach
// the body in declaration order, the first argument that fails is answered and the body never
// runs, and a row that acts before reading keeps its own order.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/call_waiter.hpp"
#include "lib/command_args.hpp"
#include "lib/command_table.hpp"

using namespace vrl;
using namespace vrl::lib;
using vrl::test::CallWaiter;

namespace {

// Takes the table as a parameter so that a test can dispatch to rows of its own. If no answer
// comes, the placeholder text makes the later comparisons fail readably instead of reading an
// empty optional.
Answer call(const CommandTable& t, std::string_view name, const std::string& args) {
    AppContext ctx = make_app_context();
    CallWaiter w;
    EXPECT_TRUE(dispatch_command(t, ctx, name, args, w.responder())) << name;
    auto a = w.wait();
    EXPECT_TRUE(a.has_value()) << name << " was never answered";
    return a.value_or(Answer{false, "<no answer>"});
}

}  // namespace

TEST(CommandArgs, DeclaredArgumentsGiveTheKeysAndTheValuesInOrder) {
    int bodies_run = 0;
    CommandTable t;
    // The lambda's parameters follow the declared arguments one for one: a required argument
    // arrives as its plain type, an optional one as std::optional.
    t.add(command(
        "three", RunKind::AtOnce, {},
        args(required<std::string>("name"), optional<uint32_t>("count"), required<bool>("on")),
        [&bodies_run](CommandCall&, std::string name, std::optional<uint32_t> count, bool on) -> model::Result<Job> {
            // Counted in the body and not in the job, because the test asks whether the body was
            // entered at all.
            ++bodies_run;
            // Captures by copy, since the job runs after the body has returned and its parameters
            // are gone.
            return Job(
                [=]() -> Reply { return fmt::format("{}|{}|{}", name, count ? std::to_string(*count) : "none", on); });
        }));
    EXPECT_EQ(t.find("three")->args, (std::vector<std::string>{"name", "count", "on"}));

    struct Case {
        const char* args;
        bool ok;
        std::string body;
    };
    // An explicit null for count reads like an absent key. In the failing rows `on` is 1 and count
    // is -1 together: without a name the answer is about name, and once name is there it is about
    // count, though `on` comes first in the text.
    const std::vector<Case> cases = {
        {R"({"name":"a","count":3,"on":true})", true, "a|3|true"},
        {R"({"on":false,"name":"b"})", true, "b|none|false"},
        {R"({"name":"c","count":null,"on":true})", true, "c|none|true"},
        // The first failing argument in declaration order is answered, whatever the text's order.
        {R"({"on":1,"count":-1})", false,
         "invalid args `name` for command `three`: command three missing required key name"},
        {R"({"on":1,"count":-1,"name":"d"})", false,
         "invalid args `count` for command `three`: invalid value: integer `-1`, expected u32"},
        {R"({"name":"e","count":2})", false,
         "invalid args `on` for command `three`: command three missing required key on"},
    };
    for (const Case& c : cases) {
        // The counter runs on over all cases, so only its growth during this call counts: 1 for a
        // good call, 0 for a refused one.
        const int before = bodies_run;
        Answer a = call(t, "three", c.args);
        EXPECT_EQ(a.ok, c.ok) << c.args;
        EXPECT_EQ(a.body, c.body) << c.args;
        EXPECT_EQ(bodies_run - before, c.ok ? 1 : 0) << c.args << ": the body runs only after every argument was read";
    }
}

TEST(CommandArgs, ARowThatActsFirstReadsItsDeclaredListAfterwards) {
    // Static storage lets the row's lambda use the list without capturing it. The row takes its
    // keys from this same object, so the published keys and the reading cannot drift apart.
    static constexpr auto kArgs = args(required<uint32_t>("a"), optional<std::string>("b"));
    std::vector<std::string> seen;
    CommandTable t;
    t.add({"first", kArgs.keys(), RunKind::AtOnce, {}, [&seen](CommandCall& c) -> model::Result<Job> {
               // Acts before any argument is read, so this entry appears even for a call whose
               // arguments are then refused.
               seen.push_back("before");
               return kArgs.read(c, [&seen](uint32_t a, std::optional<std::string> b) -> model::Result<Job> {
                   seen.push_back(fmt::format("{} {}", a, b.value_or("-")));
                   return Job([]() -> Reply { return std::string("null"); });
               });
           }});
    EXPECT_EQ(t.find("first")->args, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(call(t, "first", R"({"a":4,"b":"x"})").ok);
    Answer bad = call(t, "first", R"({"b":"x"})");
    EXPECT_EQ(bad.body, "invalid args `a` for command `first`: command first missing required key a");
    // The good call leaves "before" and "4 x". The call without `a` adds only the last "before",
    // because read answers the error without entering the inner function.
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "4 x", "before"}));
}
