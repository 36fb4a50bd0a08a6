/*
 * Checks how single command arguments are taken out of a parsed JSON object and how failures are
 * worded. The tests parse a text with args(), pass the address of the resulting value to the arg_
 * readers together with a command name and a key, and compare the value or the exact error. The
 * command name serves the message, so short names such as "c" do as well. A null pointer or a
 * value that is not an object stands for a call without named arguments.
 */
#include <gtest/gtest.h>

#include "model/args.hpp"

using namespace vrl;
using namespace vrl::model;

namespace {

// A text that does not parse is recorded as a failure and yields a JSON null, so the calling test
// carries on and its own checks fail as well. A fatal assertion is not possible here because the
// function returns a value.
model::JsonValue args(std::string_view text) {
    auto r = model::parse_json(text);
    EXPECT_TRUE(r) << r.error();
    return r ? *r : model::JsonValue();
}

}  // namespace

TEST(Args, RequiredAndOptionalKeys) {
    model::JsonValue a =
        args(R"({"outputPath":"/o.tif","feather":5,"crop":null,"dpi":300,"scale":2,"on":true,"list":["a","b"]})");
    EXPECT_EQ(*arg_text(&a, "export_canvas", "outputPath"), "/o.tif");
    EXPECT_EQ(*arg_feather(&a, "export_canvas"), 5u);
    // The star unwraps the result, not the optional: null and a missing key both count as success
    // and hold nullopt.
    EXPECT_EQ(*arg_crop(&a, "export_canvas"), std::nullopt);         // null
    EXPECT_EQ(*arg_orientation(&a, "export_canvas"), std::nullopt);  // absent
    EXPECT_EQ(*arg_required<uint32_t>(&a, "c", "dpi"), 300u);
    // A whole number is accepted where a double is wanted; the reverse is refused, as the feather
    // 2.5 in the next test shows.
    EXPECT_EQ(*arg_required<double>(&a, "c", "scale"), 2.0);
    EXPECT_EQ(*arg_required<bool>(&a, "c", "on"), true);
    EXPECT_EQ(*arg_required<std::vector<std::string>>(&a, "c", "list"), (std::vector<std::string>{"a", "b"}));
    // The arrow reaches through the result to the optional inside, so this would misbehave on a
    // failed read; a missing key is no failure here.
    EXPECT_EQ(arg_optional<double>(&a, "c", "nothing")->has_value(), false);
}

TEST(Args, FailureTextsNameKeyAndCommand) {
    model::JsonValue a = args(
        R"({"exportConfig":{"format":"PDF","jpegQuality":98,"includeMarkers":true},"feather":2.5,"count":-3,"big":4294967296,)"
        R"("e":1e3,"name":5,"on":"yes","crop":{"x":-1,"y":0,"width":1,"height":1},"orientation":"Crosswise"})");
    // The readers return different types, so the table keeps just success or the error text of
    // each.
    struct Case {
        model::Result<model::Unit> got;
        const char* text;
    };
    // Drops the value of a successful read and passes an error text on unchanged, which lets
    // readers of any result type share one table.
    auto status = [](const auto& r) -> model::Result<model::Unit> {
        if (r) return model::Unit{};
        return model::err(r.error());
    };
    // Integers outside the range are an "invalid value", other kinds an "invalid type". 4294967296
    // is 2^32, one more than a u32 holds, and 1e3 is a floating point number to the parser
    // although it is whole, hence the printed 1000.0.
    const Case cases[] = {
        {status(arg_export_config(&a, "export_canvas")),
         "invalid args `exportConfig` for command `export_canvas`: unknown variant `PDF`, expected one of `tiff`, `jpeg`, `pdf`"},
        {status(arg_marker_config(&a, "export_canvas")),
         "invalid args `markerConfig` for command `export_canvas`: command export_canvas missing required key markerConfig"},
        {status(arg_feather(&a, "prepare_canvas")),
         "invalid args `feather` for command `prepare_canvas`: invalid type: floating point `2.5`, expected u32"},
        {status(arg_required<uint32_t>(&a, "c", "count")),
         "invalid args `count` for command `c`: invalid value: integer `-3`, expected u32"},
        {status(arg_required<uint32_t>(&a, "c", "big")),
         "invalid args `big` for command `c`: invalid value: integer `4294967296`, expected u32"},
        {status(arg_required<uint32_t>(&a, "c", "e")),
         "invalid args `e` for command `c`: invalid type: floating point `1000.0`, expected u32"},
        {status(arg_text(&a, "save_preset", "name")),
         "invalid args `name` for command `save_preset`: invalid type: integer `5`, expected a string"},
        {status(arg_required<bool>(&a, "c", "on")),
         "invalid args `on` for command `c`: invalid type: string \"yes\", expected a boolean"},
        {status(arg_crop(&a, "export_canvas")),
         "invalid args `crop` for command `export_canvas`: invalid value: integer `-1`, expected u32"},
        {status(arg_orientation(&a, "export_canvas")),
         "invalid args `orientation` for command `export_canvas`: unknown variant `Crosswise`, expected `lengthwise` or `crosswise`"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.got) << c.text;
        EXPECT_EQ(c.got.error(), c.text);
    }
}

TEST(Args, ArgumentsThatAreNotAnObject) {
    model::JsonValue list = args("[1,2]");
    const char* want =
        "invalid args `config` for command `prepare_canvas`: command prepare_canvas expected a value for key config but the IPC "
        "call used a bytes payload";
    // A missing argument object and a list get the same text, which differs from the one for a key
    // missing in an object.
    EXPECT_EQ(arg_canvas_config(nullptr, "prepare_canvas", "config").error(), want);
    EXPECT_EQ(arg_canvas_config(&list, "prepare_canvas", "config").error(), want);
    // Optional covers a missing key, not a missing argument object: without one even this read
    // fails.
    EXPECT_FALSE(arg_optional<CropRect>(nullptr, "prepare_canvas", "crop"));
}

TEST(Args, RepeatedKeysKeepTheLastValueAndRecordsUseKeyOrder) {
    model::JsonValue a = args(R"({"outputPath":"first","outputPath":"last"})");
    EXPECT_EQ(*arg_text(&a, "export_canvas", "outputPath"), "last");
    // Inside a record argument a repeat is no error either.
    model::JsonValue c = args(
        R"({"config":{"widthMm":1,"widthMm":2,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300}})");
    // The repeated widthMm carries 1 and then 2, and the later one counts.
    EXPECT_EQ(arg_canvas_config(&c, "export_canvas", "config")->width_mm, 2.0);
    // With several bad keys the first in ascending key order is reported.
    model::JsonValue bad = args(R"({"config":{"widthMm":"w","backMarginMm":"b"}})");
    // widthMm stands first in the text, but backMarginMm sorts before it, so the value "b" is the
    // one reported. The wrong type also comes ahead of the missing fields.
    EXPECT_EQ(arg_canvas_config(&bad, "prepare_canvas", "config").error(),
              "invalid args `config` for command `prepare_canvas`: invalid type: string \"b\", expected f64");
}

TEST(Args, RecordLists) {
    model::JsonValue a = args(R"({"panelRects":[{"index":0,"x":0,"y":0,"width":1,"height":1},{"index":1}],"jobs":[]})");
    // The second panel has nothing but an index. The message names the argument and the first
    // missing field, not the position in the list.
    EXPECT_EQ(arg_panel_rects(&a, "export_multi_panel").error(),
              "invalid args `panelRects` for command `export_multi_panel`: missing field `x`");
    // An empty list is a valid value for a required key; the missing key below is an error and
    // does not turn into an empty list.
    EXPECT_TRUE(arg_required<std::vector<BatchJob>>(&a, "batch_process", "jobs")->empty());
    EXPECT_EQ(arg_required<std::vector<BatchJob>>(&a, "batch_process", "jobz").error(),
              "invalid args `jobz` for command `batch_process`: command batch_process missing required key jobz");
}
