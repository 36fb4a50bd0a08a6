// Argument reading through the real table: the exact invalid-argument texts and their order.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "lib/call_waiter.hpp"
#include "lib/command_args.hpp"
#include "lib/command_table.hpp"

using namespace vrl;
using namespace vrl::lib;
using vrl::test::CallWaiter;

namespace {

// A complete, valid config in JSON, pasted unquoted into the argument text where a case needs a
// config that reads without error.
const char* kCanvas =
    R"({"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":40,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})";

// Goes through the overload without a table parameter, so the real commands answer and their
// published texts are tested.
Answer call(std::string_view name, const std::string& args) {
    AppContext ctx = make_app_context();
    CallWaiter w;
    EXPECT_TRUE(dispatch_command(ctx, name, args, w.responder())) << name;
    auto a = w.wait();
    EXPECT_TRUE(a.has_value()) << name << " was never answered";
    return a.value_or(Answer{false, "<no answer>"});
}

// Each value is raw JSON text and not a plain string: "\"10\"" gives a string and "null" gives a
// null. An empty value leaves the key out, so ("", "10", "") yields {"imageHeight":10}.
std::string quality_args(const std::string& width, const std::string& height, const std::string& config) {
    std::string s = "{";
    auto add = [&](const char* key, const std::string& v) {
        if (v.empty()) return;
        // Longer than the opening brace means that a pair is already there and a comma is needed,
        // so leaving out the first key gives no stray comma.
        if (s.size() > 1) s += ",";
        s += fmt::format("\"{}\":{}", key, v);
    };
    add("imageWidth", width);
    add("imageHeight", height);
    add("config", config);
    return s + "}";
}

}  // namespace

// With both the width and the config left out, the answer names the width, the first key to be
// read. 4294967296 is one more than the largest u32. A null config is a type error, while an
// absent one is a missing key. An array and text that is not JSON get the same answer, as neither
// offers keys to look up.
TEST(DispatchArgs, InvalidArgumentsAreAnsweredWithTheKeyCommandAndReason) {
    const std::string canvas = kCanvas;
    const std::string prefix = "invalid args `imageWidth` for command `check_quality`: ";
    struct Case {
        std::string args;
        std::string answer;
    } cases[] = {
        {quality_args("", "10", canvas), prefix + "command check_quality missing required key imageWidth"},
        {quality_args("", "10", ""), prefix + "command check_quality missing required key imageWidth"},
        {quality_args("1.5", "10", canvas), prefix + "invalid type: floating point `1.5`, expected u32"},
        {quality_args("-1", "10", canvas), prefix + "invalid value: integer `-1`, expected u32"},
        {quality_args("4294967296", "10", canvas), prefix + "invalid value: integer `4294967296`, expected u32"},
        {quality_args("null", "10", canvas), prefix + "invalid type: null, expected u32"},
        {quality_args("\"10\"", "10", canvas), prefix + "invalid type: string \"10\", expected u32"},
        {quality_args("10", "10", ""),
         "invalid args `config` for command `check_quality`: command check_quality missing required key config"},
        {quality_args("10", "10", "null"),
         "invalid args `config` for command `check_quality`: invalid type: null, "
         "expected struct CanvasConfig"},
        {R"({"imageWidth":10,"imageHeight":10,"config":{"widthMm":600}})",
         "invalid args `config` for command `check_quality`: missing field `heightMm`"},
        {"[1,2,3]", prefix + "command check_quality expected a value for key imageWidth but the IPC call used a "
                             "bytes payload"},
        {"not json", prefix + "command check_quality expected a value for key imageWidth but the IPC call used a "
                              "bytes payload"},
    };
    for (const auto& c : cases) {
        Answer a = call("check_quality", c.args);
        EXPECT_FALSE(a.ok) << c.args;
        EXPECT_EQ(a.body, c.answer) << c.args;
    }
}

TEST(DispatchArgs, ExtraKeysAreIgnoredAndCommandsWithoutArgumentsTakeAnyPayload) {
    Answer plain = call("check_quality", quality_args("6000", "4000", kCanvas));
    ASSERT_TRUE(plain.ok) << plain.body;
    std::string extra = quality_args("6000", "4000", kCanvas);
    // Goes in right after the opening brace and ends with a comma, so the text stays valid JSON.
    // The key imageWidthX would be taken for imageWidth if keys were matched by their beginning.
    extra.insert(1, R"("zzz":[1,{"a":null}],"imageWidthX":"x",)");
    Answer with_extra = call("check_quality", extra);
    EXPECT_EQ(with_extra.body, plain.body);
    // ping reads no arguments, so even an empty or unreadable payload does not stop it.
    for (const char* payload : {"", "{}", "[]", "42", "garbage", R"({"x":1})"}) {
        Answer a = call("ping", payload);
        EXPECT_TRUE(a.ok) << payload;
        EXPECT_EQ(a.body, "\"pong\"");
    }
}

TEST(DispatchArgs, TaskCommandArgumentErrorIsAnsweredFromTheRuntime) {
    AppContext ctx = make_app_context();
    std::thread::id answered_on;
    CallWaiter w;
    // Taken out first so that the lambda below can note the thread and then pass the answer on.
    auto respond = w.responder();
    ASSERT_TRUE(dispatch_command(ctx, "calculate_panel_arrangement", R"({"imageWidth":10})", [&](Answer a) {
        // Written before the answer is passed on, so it is set by the time the wait returns.
        answered_on = std::this_thread::get_id();
        respond(std::move(a));
    }));
    auto a = w.wait();
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->ok);
    EXPECT_EQ(a->body,
              "invalid args `multiPanelConfig` for command `calculate_panel_arrangement`: command "
              "calculate_panel_arrangement missing required key multiPanelConfig");
    // The command is a Task, so even its argument errors must come from another thread than the
    // one that dispatched it.
    EXPECT_NE(answered_on, std::this_thread::get_id());
}

TEST(DispatchArgs, OptionalArgumentNullReadsAsAbsent) {
    CommandTable t;
    t.add({"opt", {"n"}, RunKind::AtOnce, {}, [](CommandCall& c) -> model::Result<Job> {
               // On a read error VRL_ARG leaves the lambda with that error; otherwise n is a
               // std::optional that is empty for an absent key and for null.
               VRL_ARG(n, c.opt<uint32_t>("n"));
               return Job([n]() -> Reply { return n ? std::to_string(*n) : std::string("none"); });
           }});
    AppContext ctx = make_app_context();
    // The element type is written out because auto cannot deduce it from nested braces.
    for (auto [args, want] : std::initializer_list<std::pair<const char*, const char*>>{
             {"{}", "none"}, {R"({"n":null})", "none"}, {R"({"n":7})", "7"}}) {
        CallWaiter w;
        ASSERT_TRUE(dispatch_command(t, ctx, "opt", args, w.responder()));
        EXPECT_EQ(w.wait()->body, want) << args;
    }
    // A value of the wrong range is an error and is not read as absent, although the argument is
    // optional.
    CallWaiter w;
    ASSERT_TRUE(dispatch_command(t, ctx, "opt", R"({"n":-1})", w.responder()));
    EXPECT_EQ(w.wait()->body, "invalid args `n` for command `opt`: invalid value: integer `-1`, expected u32");
}

TEST(DispatchArgs, CalculatePanelArrangementAnswersTheArrangementOrTheRectangleError) {
    // Three panels of 400 mm side by side without a gap make 1200 by 400 mm. In 6000 by 2500
    // pixels the width is the tighter limit: 6000 / 1200 = 5 pixels per mm against 2500 / 400 =
    // 6.25. Each panel is then 2000 pixels square, and the 500 spare rows are split evenly, which
    // gives y = 250.
    const std::string set =
        R"({"panels":[{"index":0,"widthMm":400,"heightMm":400},{"index":1,"widthMm":400,"heightMm":400},{"index":2,"widthMm":400,"heightMm":400}],"layout":{"type":"horizontal"},"gapMm":0})";
    Answer a = call("calculate_panel_arrangement",
                    R"({"multiPanelConfig":)" + set +
                        R"(,"imageWidth":6000,"imageHeight":2500,"frameDepthMm":25,"isImageWrap":false})");
    ASSERT_TRUE(a.ok) << a.body;
    EXPECT_EQ(
        a.body,
        R"({"rects":[{"index":0,"x":0.0,"y":250.0,"width":2000.0,"height":2000.0},{"index":1,"x":2000.0,"y":250.0,"width":2000.0,"height":2000.0},{"index":2,"x":4000.0,"y":250.0,"width":2000.0,"height":2000.0}],"groupX":0.0,"groupY":250.0,"groupWidth":6000.0,"groupHeight":2000.0})");
    // With 2 pixels for 1200 mm a panel would be about 0.67 pixels wide, less than one whole
    // pixel, so the command reports an error instead of an empty rectangle.
    Answer tiny = call(
        "calculate_panel_arrangement",
        R"({"multiPanelConfig":)" + set + R"(,"imageWidth":2,"imageHeight":1,"frameDepthMm":0,"isImageWrap":false})");
    EXPECT_FALSE(tiny.ok);
    EXPECT_EQ(tiny.body, "Panel 0 has zero dimensions");
}

TEST(DispatchArgs, IntakeCommandsReachTheirBodies) {
    for (const char* name :
         {"load_image", "generate_thumbnail", "generate_filmstrip_thumbnail", "generate_source_preview"}) {
        // The path is well formed but names no file, so the error has to come from the command's
        // own work and shows that argument reading succeeded.
        Answer a = call(name, R"({"path":"/nonexistent/vrl-missing.jpg"})");
        EXPECT_FALSE(a.ok) << name;
        // The string_view makes this a comparison of text; two plain char pointers would compare
        // addresses.
        const char* want = std::string_view(name) == "load_image" ? "File not found: " : "Failed to read image: ";
        EXPECT_EQ(a.body.rfind(want, 0), 0u) << name << ": " << a.body;
        Answer missing = call(name, "{}");
        EXPECT_EQ(
            missing.body,
            fmt::format("invalid args `path` for command `{}`: command {} missing required key path", name, name));
    }
}
