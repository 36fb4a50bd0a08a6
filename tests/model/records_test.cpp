/*
 * Fixes the JSON form of the records shared with the page and the stored files: which spellings
 * are read, what is written and the exact failure texts. Most checks go through reads() and
 * fails(), which run the same text through both readers: from_json on the text itself and
 * from_value on an already parsed value. The two agree except where a test says otherwise: the
 * text reader adds a position, refuses repeated fields and meets faults in document order. A
 * record may come as an object or as an array in field order, and tagged choices have an array
 * form as well.
 */
#include <gtest/gtest.h>

#include "model/errors.hpp"
#include "model/records.hpp"

using namespace vrl;
using namespace vrl::model;

namespace {

// For texts that must be valid JSON. A syntax error is recorded as a failure and null is returned,
// so the readers under test then fail on that null.
model::JsonValue parsed(std::string_view text) {
    auto r = model::parse_json(text);
    EXPECT_TRUE(r) << text << ": " << r.error();
    return r ? *r : model::JsonValue();
}

// Reads `text` both ways (as a stored file, and parsed first as command arguments are).
template <class T>
T reads(std::string_view text) {
    auto from_text = from_json<T>(text);
    EXPECT_TRUE(from_text) << text << ": " << from_text.error();
    auto from_val = from_value<T>(parsed(text));
    EXPECT_TRUE(from_val) << text << ": " << from_val.error();
    // Neither result may be unwrapped after a failed read, so a default record stands in and the
    // calling test goes on with its own checks.
    if (!from_text || !from_val) return T{};
    // Both readers must build equal records. One of them can then be returned for the two, and the
    // checks of the caller cover both.
    EXPECT_TRUE(*from_text == *from_val) << text;
    return *from_text;
}

// Both ways fail with `msg`; the text reader also names a position.
template <class T>
void fails(std::string_view text, const std::string& msg) {
    // The text has to be valid JSON, because it is parsed before the value reader sees it. Syntax
    // errors are therefore checked with from_json directly.
    auto from_val = from_value<T>(parsed(text));
    // A fatal assertion leaves just this helper, so the calling test continues with its next case.
    ASSERT_FALSE(from_val) << text;
    EXPECT_EQ(from_val.error(), msg) << text;
    auto from_text = from_json<T>(text);
    ASSERT_FALSE(from_text) << text;
    // " at line " has 9 characters, so the comparison covers the message and the start of the
    // position but not the numbers. Exact positions are checked in separate tests.
    EXPECT_EQ(from_text.error().substr(0, msg.size() + 9), msg + " at line ") << text;
}

// One row for fail_table: the text to read and the error without its position.
struct FailCase {
    const char* json;
    const char* error;
};

template <class T>
void fail_table(std::initializer_list<FailCase> cases) {
    // Each row is tried even if an earlier one failed, and the failure output shows the text of
    // the row.
    for (const auto& c : cases) fails<T>(c.json, c.error);
}

// The default canvas with lengths given as whole numbers, in field order. canvas_with cuts its
// variants out of this text, so changing a value here changes what many tests compare with the
// defaults.
const char* kCanvas =
    R"({"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})";

// Makes a record that differs from kCanvas in one top-level member. The key must occur in kCanvas:
// for an unknown one the position is npos and substr throws. The replacement is a complete member
// with its key, for example "outputDpi":-1.
std::string canvas_with(const std::string& replace_key, const std::string& replacement) {
    // Replaces `"key":value` (up to the next top-level comma) by `replacement`.
    std::string s = kCanvas;
    size_t at = s.find("\"" + replace_key + "\"");
    size_t end = at;
    // Counts open braces inside the value, so that the end of {"type":"mirror"} is not taken for
    // the end of the record.
    int depth = 0;
    for (; end < s.size(); ++end) {
        if (s[end] == '{') ++depth;
        if (s[end] == '}') {
            // A closing brace at depth 0 belongs to the record itself. It ends the last member,
            // outputDpi, which has no comma after it.
            if (depth == 0) break;
            --depth;
        }
        // A comma ends the member just outside nested braces. It is not consumed, so it remains as
        // the separator to the next member.
        if (s[end] == ',' && depth == 0) break;
    }
    // For wrapMethod the front part ends after the comma behind backMarginMm, and the rest starts
    // at the comma before outputDpi.
    std::string out = s.substr(0, at) + replacement + s.substr(end);
    if (replacement.empty()) {  // drop the comma that is left over
        size_t dbl = out.find(",,");
        if (dbl != std::string::npos) out.erase(dbl, 1);
        if (out[1] == ',') out.erase(1, 1);
        size_t tail = out.find(",}");
        if (tail != std::string::npos && tail == out.size() - 2) out.erase(tail, 1);
    }
    return out;
}

}  // namespace

// ---- conventions and CanvasConfig -------------------------------------------------------------------

TEST(Canvas, WholeNumbersReadAsLengthsAndDefaultsAreWrittenCompact) {
    // 600 and 25 are whole numbers in the text but doubles in the record; both readers must accept
    // them for a length.
    CanvasConfig c = reads<CanvasConfig>(kCanvas);
    EXPECT_EQ(c, CanvasConfig{});
    // Lengths are written with a decimal point even when whole, outputDpi without one, because it
    // is an integer field.
    EXPECT_EQ(to_compact(CanvasConfig{}),
              R"({"widthMm":600.0,"heightMm":400.0,"frameDepthMm":25.0,"overlapMm":3.0,"backMarginMm":25.0,)"
              R"("wrapMethod":{"type":"mirror"},"outputDpi":300})");
    EXPECT_EQ(
        to_pretty(CanvasConfig{}),
        "{\n  \"widthMm\": 600.0,\n  \"heightMm\": 400.0,\n  \"frameDepthMm\": 25.0,\n  \"overlapMm\": 3.0,\n"
        "  \"backMarginMm\": 25.0,\n  \"wrapMethod\": {\n    \"type\": \"mirror\"\n  },\n  \"outputDpi\": 300\n}");
    // Extra keys at every level are ignored, and may repeat.
    CanvasConfig extra = reads<CanvasConfig>(
        R"({"zzz":[1,{"a":null}],"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,)"
        R"("wrapMethod":{"note":1,"type":"mirror","note":2},"outputDpi":300,"zzz":"again"})");
    // Unknown keys do not count as duplicates: "zzz" appears twice and "note" appears twice inside
    // wrapMethod, and even the text reader accepts that.
    EXPECT_EQ(extra, CanvasConfig{});
}

TEST(Canvas, FailureTexts) {
    // With several fields missing, the first in field order is named: the second row lacks
    // heightMm and outputDpi and reports heightMm. An array that is too short is reported by its
    // length, 6 of 7, not by a field name.
    fail_table<CanvasConfig>({
        {R"({"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"}})",
         "missing field `outputDpi`"},
        {R"({"widthMm":600,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"}})",
         "missing field `heightMm`"},
        {"{}", "missing field `widthMm`"},
        {"\"canvas\"", "invalid type: string \"canvas\", expected struct CanvasConfig"},
        {"null", "invalid type: null, expected struct CanvasConfig"},
        {"5", "invalid type: integer `5`, expected struct CanvasConfig"},
        {"[600,400,25,3,25,{\"type\":\"mirror\"}]", "invalid length 6, expected struct CanvasConfig with 7 elements"},
        {"[]", "invalid length 0, expected struct CanvasConfig with 7 elements"},
    });
    // The key to replace in kCanvas, the complete member to put there, and the expected error
    // without its position.
    struct Bad {
        const char* key;
        const char* field;
        const char* error;
    };
    // For an integer field, -1 and 2^32 are an "invalid value" because they are integers out of
    // range. 12.0, 3e2 and -0 are an "invalid type", since the parser reads them as floats. In the
    // array form of wrapMethod the first element is the tag and is not counted: ["solidColor"] has
    // length 0 and ["solidColor","#fff",1] has length 2.
    const Bad bad[] = {
        {"outputDpi", R"("outputDpi":300.5)", "invalid type: floating point `300.5`, expected u32"},
        {"outputDpi", R"("outputDpi":12.0)", "invalid type: floating point `12.0`, expected u32"},
        {"outputDpi", R"("outputDpi":3e2)", "invalid type: floating point `300.0`, expected u32"},
        {"outputDpi", R"("outputDpi":-1)", "invalid value: integer `-1`, expected u32"},
        {"outputDpi", R"("outputDpi":-0)", "invalid type: floating point `-0.0`, expected u32"},
        {"outputDpi", R"("outputDpi":4294967296)", "invalid value: integer `4294967296`, expected u32"},
        {"outputDpi", R"("outputDpi":"300")", "invalid type: string \"300\", expected u32"},
        {"outputDpi", R"("outputDpi":null)", "invalid type: null, expected u32"},
        {"widthMm", R"("widthMm":"6\"0\n")", "invalid type: string \"6\\\"0\\n\", expected f64"},
        {"widthMm", R"("widthMm":true)", "invalid type: boolean `true`, expected f64"},
        {"widthMm", R"("widthMm":[600])", "invalid type: sequence, expected f64"},
        {"widthMm", R"("widthMm":{})", "invalid type: map, expected f64"},
        {"wrapMethod", R"("wrapMethod":{"type":"solidColor"})", "missing field `color`"},
        {"wrapMethod", R"("wrapMethod":{"type":"solidColor","color":7})",
         "invalid type: integer `7`, expected a string"},
        {"wrapMethod", R"("wrapMethod":{"type":"Mirror"})",
         "unknown variant `Mirror`, expected one of `mirror`, `solidColor`, `stretch`, `averageColor`, `imageWrap`"},
        {"wrapMethod", R"("wrapMethod":{"type":1})", "invalid type: integer `1`, expected variant identifier"},
        {"wrapMethod", R"("wrapMethod":{"color":"#fff"})", "missing field `type`"},
        {"wrapMethod", R"("wrapMethod":"mirror")",
         "invalid type: string \"mirror\", expected internally tagged enum WrapMethod"},
        {"wrapMethod", R"("wrapMethod":[])", "missing field `type`"},
        {"wrapMethod", R"("wrapMethod":["solidColor"])",
         "invalid length 0, expected struct variant WrapMethod::SolidColor with 1 element"},
        {"wrapMethod", R"("wrapMethod":["solidColor","#fff",1])", "invalid length 2, expected 1 element in sequence"},
        {"wrapMethod", R"("wrapMethod":["mirror",1])", "invalid length 1, expected 0 elements in sequence"},
    };
    // The other six fields stay valid, so the reported error can come from nowhere but the
    // replaced member.
    for (const auto& b : bad) fails<CanvasConfig>(canvas_with(b.key, b.field), b.error);
}

TEST(Canvas, WrapChoicesReadAndWrite) {
    // The colour stands before the tag here, so a reader has to hold on to members until it knows
    // which choice they belong to.
    EXPECT_EQ(reads<CanvasConfig>(canvas_with("wrapMethod", R"("wrapMethod":{"color":"#ffffff","type":"solidColor"})"))
                  .wrap_method,
              WrapMethod::solid_color("#ffffff"));
    // A colour given with a choice that has none is ignored: the result equals a stretch made
    // without one.
    EXPECT_EQ(reads<CanvasConfig>(canvas_with("wrapMethod", R"("wrapMethod":{"type":"stretch","color":"#000000"})"))
                  .wrap_method,
              WrapMethod::of(WrapKind::Stretch));
    // In the array form the tag comes first and the fields of the choice follow.
    EXPECT_EQ(reads<CanvasConfig>(canvas_with("wrapMethod", R"("wrapMethod":["solidColor","#123456"])")).wrap_method,
              WrapMethod::solid_color("#123456"));
    // A choice without fields is an array with just its tag.
    EXPECT_EQ(reads<CanvasConfig>(canvas_with("wrapMethod", R"("wrapMethod":["imageWrap"])")).wrap_method,
              WrapMethod::of(WrapKind::ImageWrap));
    // The colour is kept as given, even when it would not parse as a colour.
    EXPECT_EQ(reads<WrapMethod>(R"({"type":"solidColor","color":"bogus"})").color, "bogus");
    // The writer puts the tag first and uses the object form; the colour appears for solidColor
    // alone, as the next two lines show.
    EXPECT_EQ(to_compact(WrapMethod::solid_color("#ffffff")), R"({"type":"solidColor","color":"#ffffff"})");
    EXPECT_EQ(to_compact(WrapMethod::of(WrapKind::AverageColor)), R"({"type":"averageColor"})");
    EXPECT_EQ(to_compact(WrapMethod::of(WrapKind::ImageWrap)), R"({"type":"imageWrap"})");
}

TEST(Canvas, ArrayFormAndItsLengths) {
    // Elements follow the field order of the record, and a nested record may keep its object form
    // inside the array.
    EXPECT_EQ(reads<CanvasConfig>(R"([600,400,25,3,25,{"type":"mirror"},300])"), CanvasConfig{});
    const char* long_array = R"([600,400,25,3,25,{"type":"mirror"},300,7])";
    auto v = from_value<CanvasConfig>(parsed(long_array));
    // The parsed value knows its full length and reports all 8 elements.
    EXPECT_EQ(v.error(), "invalid length 8, expected fewer elements in array");
    auto t = from_json<CanvasConfig>(long_array);
    // The text reader stops after the seventh field and finds the surplus element where the
    // closing bracket should be: column 40 is the 7.
    EXPECT_EQ(t.error(), "trailing characters at line 1 column 40");
}

TEST(Canvas, RepeatedKeysAndKeyOrderDependOnTheReadingMode) {
    // Inserts a second outputDpi directly after the opening brace, so the record starts with 72
    // and ends with 300.
    const std::string twice = std::string(kCanvas).replace(1, 0, R"("outputDpi":72,)");
    // Stored text refuses a field given twice; parsed arguments keep the last value.
    EXPECT_EQ(from_json<CanvasConfig>(twice).error(), "duplicate field `outputDpi` at line 1 column 137");
    auto v = from_value<CanvasConfig>(parsed(twice));
    ASSERT_TRUE(v) << v.error();
    // The later 300 wins over the 72 at the front.
    EXPECT_EQ(v->output_dpi, 300u);
    // With two bad keys, text reports the first in the document, a parsed value the first in
    // ascending key order.
    const char* two_bad =
        R"({"widthMm":"a","heightMm":"b","frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})";
    // The text reader meets widthMm first. Column 14 is the closing quote of "a".
    EXPECT_EQ(from_json<CanvasConfig>(two_bad).error(), "invalid type: string \"a\", expected f64 at line 1 column 14");
    // In key order heightMm comes before widthMm, so the same record reports "b" here.
    EXPECT_EQ(from_value<CanvasConfig>(parsed(two_bad)).error(), "invalid type: string \"b\", expected f64");
}

TEST(Canvas, TextPositionsPointAtTheFault) {
    // Full texts with line and column, which fails() leaves out. These cases apply to the text
    // reader alone, since a parsed value no longer knows its positions.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        // missing field: where the object was left
        {"{\"widthMm\":1}", "missing field `heightMm` at line 1 column 13"},
        {"{\n  \"widthMm\": 1\n}", "missing field `heightMm` at line 3 column 1"},
        // a value of the wrong type: its last character
        {"{\n  \"widthMm\": \"x\"}", "invalid type: string \"x\", expected f64 at line 2 column 16"},
        // a container of the wrong type: its opening bracket
        {"{\"widthMm\": [1]}", "invalid type: sequence, expected f64 at line 1 column 13"},
        // the failing variant of a nested tagged choice: where the enclosing object was left
        {R"({"wrapMethod":{"type":"solidColor"},"widthMm":1})", "missing field `color` at line 1 column 35"},
        {R"({"wrapMethod":{"type":"Mirror"}})",
         "unknown variant `Mirror`, expected one of `mirror`, `solidColor`, "
         "`stretch`, `averageColor`, `imageWrap` at line 1 column 30"},
        // a syntax failure inside an ignored value
        {R"({"other":[1,,2]})", "expected value at line 1 column 13"},
        // anything after the record
        {"[600,400,25,3,25,{\"type\":\"mirror\"},300] x", "trailing characters at line 1 column 41"},
        {"[600,400,25,3,25,{\"type\":\"mirror\"},300,]", "trailing comma at line 1 column 40"},
    };
    for (const auto& c : cases) EXPECT_EQ(from_json<CanvasConfig>(c.text).error(), c.error) << c.text;
    // Columns count from 1 like lines: an object where a list belongs is at column 1, not 0.
    EXPECT_EQ(from_json<std::vector<CollageTemplate>>("{}").error(),
              "invalid type: map, expected a sequence at line 1 column 1");
    // The position is that of the closing bracket, where the reader learns that the list is empty.
    EXPECT_EQ(from_json<CanvasConfig>("\n[]").error(),
              "invalid length 0, expected struct CanvasConfig with 7 elements at line 2 column 2");
    // Two leading spaces move the closing bracket from column 2 to column 4.
    EXPECT_EQ(from_json<CanvasConfig>("\n  []").error(),
              "invalid length 0, expected struct CanvasConfig with 7 elements at line 2 column 4");
    // White space after the record is fine.
    EXPECT_TRUE(from_json<CanvasConfig>(std::string(kCanvas) + " \n\t\r\n"));
}

TEST(Orientation, OptionalPlainChoice) {
    // The star unwraps the result of the read. What is compared is the optional inside, and null
    // reads as an empty one.
    EXPECT_EQ(*orientation_from_json_opt("null"), std::nullopt);
    EXPECT_EQ(*orientation_from_json_opt("\"crosswise\""), PrintOrientation::Crosswise);
    // A plain choice may also be an object whose single key is the name and whose value is null.
    EXPECT_EQ(*orientation_from_value_opt(parsed("{\"lengthwise\":null}")), PrintOrientation::Lengthwise);
    // Names are case sensitive. The object form needs exactly one key, so {} and two keys give the
    // same text, and its value must be null, which the message calls unit.
    fail_table<PrintOrientation>({
        {"\"Crosswise\"", "unknown variant `Crosswise`, expected `lengthwise` or `crosswise`"},
        {"{}", "invalid value: map, expected map with a single key"},
        {"{\"lengthwise\":null,\"crosswise\":null}", "invalid value: map, expected map with a single key"},
        {"{\"lengthwise\":1}", "invalid type: integer `1`, expected unit"},
        {"3", "invalid type: integer `3`, expected string or map"},
        {"[\"lengthwise\"]", "invalid type: sequence, expected string or map"},
    });
    // Both optional fields are absent here and written as null further down; either way they read
    // as empty.
    BatchJob j = reads<BatchJob>(R"({"inputPath":"a.jpg","outputDir":"/o"})");
    EXPECT_EQ(j.orientation, std::nullopt);
    EXPECT_EQ(j.config, std::nullopt);
    j = reads<BatchJob>(R"({"inputPath":"a.jpg","outputDir":"/o","orientation":null,"config":null})");
    EXPECT_EQ(j.orientation, std::nullopt);
    // The canvas record is pasted in as the fourth element, so array and object forms are mixed in
    // one text.
    j = reads<BatchJob>(std::string(R"(["a.jpg","/o","crosswise",)") + kCanvas + "]");
    EXPECT_EQ(j.orientation, PrintOrientation::Crosswise);
    EXPECT_EQ(j.config, CanvasConfig{});
    // In the array form the optional config cannot simply be left off: three elements are refused,
    // although the object form does without the key.
    fails<BatchJob>(R"(["a.jpg","/o","crosswise"])", "invalid length 3, expected struct BatchJob with 4 elements");
    // An optional field still checks what it is given; an unknown name does not become empty.
    fails<BatchJob>(R"({"inputPath":"a.jpg","outputDir":"/o","orientation":"sideways"})",
                    "unknown variant `sideways`, expected `lengthwise` or `crosswise`");
}

// ---- markers and edge label --------------------------------------------------------------------------

TEST(Markers, LaterFlagsDefaultToOffAndAreAlwaysWritten) {
    // Just the six required keys; the three flags that may be missing are left out.
    const char* six =
        R"({"showCutLines":true,"showFoldLines":false,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[91,156,245],"lineWidth":0.2})";
    MarkerConfig m = reads<MarkerConfig>(six);
    EXPECT_TRUE(m.show_cut_lines);
    EXPECT_FALSE(m.show_fold_lines);
    EXPECT_EQ(m.staple_spacing_mm, 50.0);
    EXPECT_EQ(m.line_color, (Rgb{91, 156, 245}));
    // A missing flag reads as off, for all three of them.
    EXPECT_FALSE(m.show_image_border);
    EXPECT_FALSE(m.show_hanging_points);
    EXPECT_FALSE(m.show_print_direction);
    // The writer puts out the three flags even though the text read had none, so a record that was
    // read and written again has nine keys.
    EXPECT_EQ(
        to_compact(m),
        R"({"showCutLines":true,"showFoldLines":false,"showStapleMarks":true,"stapleSpacingMm":50.0,)"
        R"("lineColor":[91,156,245],"lineWidth":0.2,"showImageBorder":false,"showHangingPoints":false,"showPrintDirection":false})");
    // The array form also accepts six elements and fills in the remaining flags as off.
    EXPECT_EQ(reads<MarkerConfig>("[true,false,true,50,[91,156,245],0.2]"), m);
    // With nine elements the last three set the flags, in the order in which they are written.
    MarkerConfig nine = reads<MarkerConfig>("[true,false,true,50,[91,156,245],0.2,true,true,true]");
    EXPECT_TRUE(nine.show_print_direction);
}

TEST(Markers, FailureTexts) {
    // Builds a complete marker record around the given lineColor text. The extra text goes before
    // the closing brace and must bring its own leading comma.
    auto with = [](const std::string& line_color, const std::string& extra = "") {
        return R"({"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":)" +
               line_color + R"(,"lineWidth":0.2)" + extra + "}";
    };
    // Five elements are too few, and the message speaks of 9, the full count, although six are
    // enough. An integer 1 does not pass as true.
    fail_table<MarkerConfig>({
        {R"({"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[1,2,3]})",
         "missing field `lineWidth`"},
        {R"({"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[1,2,3]})",
         "missing field `showCutLines`"},
        {R"({"showCutLines":1})", "invalid type: integer `1`, expected a boolean"},
        {"[true,false,true,50,[91,156,245]]", "invalid length 5, expected struct MarkerConfig with 9 elements"},
        {"\"x\"", "invalid type: string \"x\", expected struct MarkerConfig"},
    });
    // A channel is one byte, so 255 is the largest value and 256 is one too many.
    fails<MarkerConfig>(with("[91,156,256]"), "invalid value: integer `256`, expected u8");
    fails<MarkerConfig>(with("[91,-1,0]"), "invalid value: integer `-1`, expected u8");
    // Too few channels give a text of their own; the same list with a surplus channel is handled
    // below.
    fails<MarkerConfig>(with("[91,156]"), "invalid length 2, expected an array of length 3");
    fails<MarkerConfig>(with("[91,156.5,0]"), "invalid type: floating point `156.5`, expected u8");
    fails<MarkerConfig>(with("\"#5b9cf5\""), "invalid type: string \"#5b9cf5\", expected an array of length 3");
    // The default applies to a missing key. A key that is present with null is an error, unlike
    // with the optional fields.
    fails<MarkerConfig>(with("[1,2,3]", R"(,"showImageBorder":null)"), "invalid type: null, expected a boolean");
    // Four channels: a parsed value says so, text points at the extra element.
    EXPECT_EQ(from_value<MarkerConfig>(parsed(with("[1,2,3,4]"))).error(),
              "invalid length 4, expected fewer elements in array");
    // Column 106 is the 4, the first element after the three channels.
    EXPECT_EQ(from_json<MarkerConfig>(with("[1,2,3,4]")).error(), "trailing characters at line 1 column 106");
}

TEST(EdgeLabel, ReadsInAnyKeyOrderAndKeepsRepeatedFields) {
    // The keys stand almost in reverse field order, the colour comes before its tag, and one label
    // field uses the object form with null.
    EdgeLabelConfig e = reads<EdgeLabelConfig>(
        R"({"photographerName":"P","customText":"C","fontColor":{"color":[255,0,0],"type":"custom"},)"
        R"("alignment":"center","position":"top","fields":["date","date",{"customText":null}],"enabled":true,"extra":1})");
    EXPECT_TRUE(e.enabled);
    // The list keeps its order and both "date" entries; it is not treated as a set.
    EXPECT_EQ(e.fields,
              (std::vector<EdgeLabelField>{EdgeLabelField::Date, EdgeLabelField::Date, EdgeLabelField::CustomText}));
    EXPECT_EQ(e.position, LabelPosition::Top);
    EXPECT_EQ(e.alignment, TextAlignment::Center);
    EXPECT_EQ(e.font_color, (FontColorMode{FontColorKind::Custom, {255, 0, 0}}));
    EXPECT_EQ(e.custom_text, "C");
    EXPECT_EQ(e.photographer_name, "P");
    // Written back in field order with the tag first, and customText as a plain string whichever
    // form it was read from.
    EXPECT_EQ(to_compact(e),
              R"({"enabled":true,"fields":["date","date","customText"],"position":"top","alignment":"center",)"
              R"("fontColor":{"type":"custom","color":[255,0,0]},"customText":"C","photographerName":"P"})");
    EdgeLabelConfig empty = reads<EdgeLabelConfig>(
        R"({"enabled":false,"fields":[],"position":"bottom","alignment":"left","fontColor":{"type":"autoContrast","color":[1,2,3]},"customText":"","photographerName":""})");
    EXPECT_TRUE(empty.fields.empty());
    // The colour [1,2,3] has no meaning for autoContrast and is dropped, so the result equals the
    // default colour mode.
    EXPECT_EQ(empty.font_color, FontColorMode{});
    // The whole label as an array, with the font colour in its own array form and nothing but the
    // tag.
    EXPECT_EQ(reads<EdgeLabelConfig>(R"([false,["fileName","format","date"],"bottom","left",["autoContrast"],"",""])"),
              edge_label_config_default());
}

TEST(EdgeLabel, DefaultRoundTripsAndIsWrittenCompact) {
    // This text is also the start for the failure cases below, which change one key at a time.
    const std::string compact = to_compact(edge_label_config_default());
    EXPECT_EQ(compact,
              R"({"enabled":false,"fields":["fileName","format","date"],"position":"bottom","alignment":"left",)"
              R"("fontColor":{"type":"autoContrast"},"customText":"","photographerName":""})");
    // Compact and indented text must both lead back to the same record.
    EXPECT_EQ(reads<EdgeLabelConfig>(compact), edge_label_config_default());
    EXPECT_EQ(reads<EdgeLabelConfig>(to_pretty(edge_label_config_default())), edge_label_config_default());
}

TEST(EdgeLabel, FailureTexts) {
    // Takes the default label as a JSON value, replaces one key and writes it out. The value must
    // be JSON text itself, so a string needs its inner quotes, as in R"("middle")".
    auto with = [](const std::string& key, const std::string& value) {
        model::JsonValue v = to_value(edge_label_config_default());
        v.set(key, parsed(value));
        return model::to_compact_json(v);
    };
    // Just the custom choice needs a colour. The default above has autoContrast and does without
    // one.
    fails<EdgeLabelConfig>(with("fontColor", R"({"type":"custom"})"), "missing field `color`");
    fails<EdgeLabelConfig>(with("fontColor", R"({"color":[1,2,3]})"), "missing field `type`");
    fails<EdgeLabelConfig>(with("fontColor", R"({"type":"custom","color":[255,0]})"),
                           "invalid length 2, expected an array of length 3");
    fails<EdgeLabelConfig>(with("fontColor", R"({"type":"custom","color":[256,0,0]})"),
                           "invalid value: integer `256`, expected u8");
    // Inside a tagged choice both readers give this same text for a surplus channel. For the
    // lineColor of the markers the text reader reports trailing characters instead.
    fails<EdgeLabelConfig>(with("fontColor", R"({"type":"custom","color":[1,2,3,4]})"),
                           "invalid length 4, expected 3 elements in sequence");
    fails<EdgeLabelConfig>(with("fontColor", R"({"type":"Custom"})"),
                           "unknown variant `Custom`, expected `autoContrast` or `custom`");
    // The tag is not counted, so an array with nothing but "custom" has length 0.
    fails<EdgeLabelConfig>(with("fontColor", R"(["custom"])"),
                           "invalid length 0, expected struct variant FontColorMode::Custom with 1 element");
    // A bare string is not a form of a tagged choice, unlike with plain choices such as position.
    fails<EdgeLabelConfig>(with("fontColor", R"("autoContrast")"),
                           "invalid type: string \"autoContrast\", expected internally tagged enum FontColorMode");
    fails<EdgeLabelConfig>(with("position", R"("middle")"),
                           "unknown variant `middle`, expected one of `top`, `bottom`, `left`, `right`");
    fails<EdgeLabelConfig>(with("alignment", R"("justify")"),
                           "unknown variant `justify`, expected one of `left`, `center`, `right`");
    fails<EdgeLabelConfig>(with("fields", R"(["fileName","logo"])"),
                           "unknown variant `logo`, expected one of `fileName`, `date`, `format`, `dpiInfo`, "
                           "`photographer`, `customText`, `panelDiagram`");
    // A single name is not taken for a list with one entry.
    fails<EdgeLabelConfig>(with("fields", R"("date")"), "invalid type: string \"date\", expected a sequence");
    // Six fields are missing, and the first in field order is named.
    fails<EdgeLabelConfig>(R"({"fields":[]})", "missing field `enabled`");
    fails<EdgeLabelConfig>(R"({"enabled":true,"position":"top"})", "missing field `fields`");
    // Six elements: the last text, photographerName, has no default in the array form.
    fails<EdgeLabelConfig>("[false,[],\"top\",\"left\",{\"type\":\"autoContrast\"},\"\"]",
                           "invalid length 6, expected struct EdgeLabelConfig with 7 elements");
    fails<EdgeLabelConfig>("7", "invalid type: integer `7`, expected struct EdgeLabelConfig");
    // A tag given twice is refused in text; a parsed value only knows the last one.
    const std::string twice =
        R"({"enabled":false,"fields":[],"position":"top","alignment":"left",)"
        R"("fontColor":{"type":"custom","color":[1,2,3],"type":"autoContrast"},"customText":"","photographerName":""})";
    // Column 116 is the closing quote of the second "type" key inside fontColor.
    EXPECT_EQ(from_json<EdgeLabelConfig>(twice).error(), "duplicate field `type` at line 1 column 116");
    // The later tag autoContrast counts, and the colour that belonged to "custom" is dropped with
    // it.
    EXPECT_EQ(from_value<EdgeLabelConfig>(parsed(twice))->font_color, FontColorMode{});
    const std::string color_twice =
        R"({"enabled":false,"fields":[],"position":"top","alignment":"left",)"
        R"("fontColor":{"type":"custom","color":[1,2,3],"color":[4,5,6]},"customText":"","photographerName":""})";
    // The first 24 characters are the message and the space after it; the position is left open.
    EXPECT_EQ(from_json<EdgeLabelConfig>(color_twice).error().substr(0, 24), "duplicate field `color` ");
    // A parsed value holds on to the later colour.
    EXPECT_EQ(from_value<EdgeLabelConfig>(parsed(color_twice))->font_color.color, (Rgb{4, 5, 6}));
}

// ---- export settings, crop, backside ---------------------------------------------------------------------

TEST(ExportSettings, ReadsAndFails) {
    // The fourth field, tiffCompression, is missing here and reads as true.
    ExportConfig e = reads<ExportConfig>(R"({"format":"jpeg","jpegQuality":98,"includeMarkers":true})");
    EXPECT_EQ(e, (ExportConfig{ExportFormat::Jpeg, 98, true, true}));
    // The range of jpegQuality is that of one byte, 0 to 255. Reading does not narrow it to useful
    // qualities, so 0 and 255 both pass.
    EXPECT_EQ(reads<ExportConfig>(R"(["pdf",0,false])"), (ExportConfig{ExportFormat::Pdf, 0, false, true}));
    EXPECT_EQ(reads<ExportConfig>(R"(["tiff",255,false,false])"),
              (ExportConfig{ExportFormat::Tiff, 255, false, false}));
    // A null for tiffCompression is refused although the key may be missing. In the array form two
    // elements are too few, while three are accepted above.
    fail_table<ExportConfig>({
        {R"({"format":"PDF","jpegQuality":98,"includeMarkers":true})",
         "unknown variant `PDF`, expected one of `tiff`, `jpeg`, `pdf`"},
        {R"({"format":"pdf","jpegQuality":256,"includeMarkers":true})", "invalid value: integer `256`, expected u8"},
        {R"({"format":"pdf","jpegQuality":98.5,"includeMarkers":true})",
         "invalid type: floating point `98.5`, expected u8"},
        {R"({"includeMarkers":true})", "missing field `format`"},
        {R"({"format":"pdf","includeMarkers":true})", "missing field `jpegQuality`"},
        {R"({"format":"pdf","jpegQuality":1,"includeMarkers":true,"tiffCompression":null})",
         "invalid type: null, expected a boolean"},
        {R"(["pdf",1])", "invalid length 2, expected struct ExportConfig with 4 elements"},
    });

    // 4294967295 is the largest u32. A width of 0 is accepted, so reading does not decide whether
    // a crop makes sense, and the extra key is skipped.
    EXPECT_EQ(reads<CropRect>(R"({"x":0,"y":4294967295,"width":0,"height":10,"extra":-1.5})"),
              (CropRect{0, 4294967295u, 0, 10}));
    // Pixel values must be non-negative integers. With x and width both missing, x is named
    // because it comes first.
    fail_table<CropRect>({
        {R"({"x":-1,"y":0,"width":1,"height":1})", "invalid value: integer `-1`, expected u32"},
        {R"({"x":10.5,"y":0,"width":1,"height":1})", "invalid type: floating point `10.5`, expected u32"},
        {R"({"y":0,"height":1})", "missing field `x`"},
        {R"({"x":0,"y":0,"height":1})", "missing field `width`"},
        {"[1,2,3]", "invalid length 3, expected struct CropRect with 4 elements"},
    });

    // A missing logo id gives an empty optional, the same as the null read below.
    BacksideConfig b = reads<BacksideConfig>(R"({"enabled":true,"mirrored":false,"infoText":["a","b"]})");
    EXPECT_EQ(b, (BacksideConfig{true, false, {"a", "b"}, std::nullopt}));
    EXPECT_EQ(reads<BacksideConfig>(R"({"enabled":true,"mirrored":false,"infoText":[],"logoProfileId":null})")
                  .logo_profile_id,
              std::nullopt);
    // In the array form the logo id is the fourth element.
    EXPECT_EQ(reads<BacksideConfig>(R"([true,true,[],"logo-1"])").logo_profile_id, "logo-1");
    // Three elements are refused although the object form may leave the logo id out: an array has
    // to hold at least a null there.
    fail_table<BacksideConfig>({
        {R"({"enabled":true,"mirrored":false})", "missing field `infoText`"},
        {R"({"enabled":true,"mirrored":false,"infoText":["a",1]})", "invalid type: integer `1`, expected a string"},
        {R"([true,true,[]])", "invalid length 3, expected struct BacksideConfig with 4 elements"},
        {"true", "invalid type: boolean `true`, expected struct BacksideConfig"},
    });
}

// ---- results and error texts ---------------------------------------------------------------------------

TEST(Results, CompactReplies) {
    // The path contains double quotes, which the reply must escape to remain valid JSON.
    ExportResult r{"/out/a \"b\".tif", 6891, 4922, 0, "TIFF"};
    EXPECT_EQ(write_export_result(r),
              R"({"outputPath":"/out/a \"b\".tif","widthPx":6891,"heightPx":4922,"fileSizeBytes":0,"format":"TIFF"})");
    EXPECT_EQ(write_export_results({}), "[]");
    // A list of results is the single replies between brackets, with nothing added to them.
    EXPECT_EQ(write_export_results({r}), "[" + write_export_result(r) + "]");
    // This size does not fit in 32 bits and must be written as an integer without loss. The format
    // is free text and keeps its spelling, "TIFF" above and "pdf" here.
    ExportResult big{"x", 1, 2, 123456789012345ull, "pdf"};
    EXPECT_EQ(write_export_result(big),
              R"({"outputPath":"x","widthPx":1,"heightPx":2,"fileSizeBytes":123456789012345,"format":"pdf"})");
    EXPECT_EQ(
        write_canvas_prepare_result({"data:image/jpeg;base64,AAAA", 100, 200, 3, 4}),
        R"({"previewDataUrl":"data:image/jpeg;base64,AAAA","outputWidthPx":100,"outputHeightPx":200,"frameDepthPx":3,"backMarginPx":4})");
    model::JsonValue q = model::JsonValue::object();
    q.set("rating", "green");
    // An empty list still writes the key, so the reply has "warnings" whether or not there are
    // any.
    set_warnings(q, {});
    EXPECT_EQ(model::to_compact_json(q), R"({"rating":"green","warnings":[]})");
    // A second call replaces the list from the first instead of adding to it.
    set_warnings(q, {"a", "b"});
    EXPECT_EQ(model::to_compact_json(q), R"({"rating":"green","warnings":["a","b"]})");
}

TEST(Results, ErrorTexts) {
    // Each kind of error puts its own prefix before the detail it was given; invalid_crop and
    // cancelled further down take no detail.
    EXPECT_EQ(ImageLoadError::file_not_found("/x.jpg").message(), "File not found: /x.jpg");
    EXPECT_EQ(ImageLoadError::unsupported_format("gif").message(),
              "Unsupported format: gif. Supported: JPEG, PNG, TIFF, WebP, HEIC");
    EXPECT_EQ(ImageLoadError::read_failed("bad").message(), "Failed to read image: bad");
    EXPECT_EQ(ImageLoadError::thumbnail_failed("t").message(), "Failed to generate thumbnail: t");
    EXPECT_EQ(ImageLoadError::metadata_failed("m").message(), "Failed to read metadata: m");
    EXPECT_EQ(ExportError::open_failed("o").message(), "Failed to open image: o");
    EXPECT_EQ(ExportError::invalid_crop().message(), "Crop area is invalid");
    EXPECT_EQ(ExportError::wrap_failed("w").message(), "Wrap failed: w");
    EXPECT_EQ(ExportError::write_failed("disk full").message(), "Failed to write file: disk full");
    EXPECT_EQ(ExportError::cancelled().message(), "Export cancelled");
    // The message is meant for reading, but the reply text of a cancelled export is a fixed
    // marker. For the other kind checked here the two texts are the same.
    EXPECT_EQ(ExportError::cancelled().reply_text(), "__export_cancelled__");
    EXPECT_EQ(ExportError::invalid_crop().reply_text(), "Crop area is invalid");
    // Converted to a general error, an export error carries the complete message with its prefix.
    EXPECT_EQ(ExportError::write_failed("x").error().message, "Failed to write file: x");
}

// ---- panels and triptych ----------------------------------------------------------------------------------

TEST(Panels, LayoutChoices) {
    // Columns belong to the grid alone; with another layout they are ignored, and the next line
    // shows that they are not written back either.
    EXPECT_EQ(reads<PanelLayout>(R"({"columns":3,"type":"horizontal"})"), PanelLayout{});
    EXPECT_EQ(to_compact(reads<PanelLayout>(R"({"columns":3,"type":"horizontal"})")), R"({"type":"horizontal"})");
    EXPECT_EQ(reads<PanelLayout>(R"({"type":"grid","columns":3})"), PanelLayout::grid(3));
    EXPECT_EQ(reads<PanelLayout>(R"(["grid",3])"), PanelLayout::grid(3));
    EXPECT_EQ(to_compact(PanelLayout::grid(3)), R"({"type":"grid","columns":3})");
    // The column count of 0 in a vertical layout stays out of the text.
    EXPECT_EQ(to_compact(PanelLayout{PanelLayoutKind::Vertical, 0}), R"({"type":"vertical"})");
    // The tag is looked for before the fields of the choice. Column counts must be integers, so
    // 2.0 is refused just like the dpi of a canvas.
    fail_table<PanelLayout>({
        {R"({"columns":3})", "missing field `type`"},
        {R"({"type":"grid"})", "missing field `columns`"},
        {R"({"type":"grid","columns":2.0})", "invalid type: floating point `2.0`, expected u32"},
        {R"({"type":"grid","columns":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"type":"Grid"})", "unknown variant `Grid`, expected one of `horizontal`, `vertical`, `grid`"},
        {R"(["grid"])", "invalid length 0, expected struct variant PanelLayout::Grid with 1 element"},
        {"3", "invalid type: integer `3`, expected internally tagged enum PanelLayout"},
    });
    // Column 21 is the closing quote of the second "type". The repeat is an error even though both
    // tags say the same.
    EXPECT_EQ(from_json<PanelLayout>(R"({"type":"grid","type":"grid","columns":1})").error(),
              "duplicate field `type` at line 1 column 21");
}

TEST(Panels, RecordsReadAsSentAndWriteInOrder) {
    // Keys arrive in another order than the record has, and the panel list mixes an object with an
    // array.
    MultiPanelConfig m = reads<MultiPanelConfig>(
        R"({"gapMm":10,"layout":{"type":"grid","columns":2},"panels":[{"index":0,"widthMm":300,"heightMm":400},[1,300.5,400]]})");
    ASSERT_EQ(m.panels.size(), 2u);
    EXPECT_EQ(m.panels[1], (PanelDefinition{1, 300.5, 400}));
    // Written in field order: panels, layout, gapMm. The second panel becomes an object again, and
    // its 400 gains a decimal point.
    EXPECT_EQ(
        to_compact(m),
        R"({"panels":[{"index":0,"widthMm":300.0,"heightMm":400.0},{"index":1,"widthMm":300.5,"heightMm":400.0}],)"
        R"("layout":{"type":"grid","columns":2},"gapMm":10.0})");
    // A configuration without panels can be read; a lower limit is not part of reading.
    EXPECT_TRUE(reads<MultiPanelConfig>(R"({"panels":[],"layout":{"type":"vertical"},"gapMm":0})").panels.empty());
    fail_table<PanelDefinition>({
        {R"({"index":0,"widthMm":1})", "missing field `heightMm`"},
        {"{}", "missing field `index`"},
        {"[0,1]", "invalid length 2, expected struct PanelDefinition with 3 elements"},
    });
    // The message comes from the innermost record and does not say that the field belongs to a
    // panel.
    fails<MultiPanelConfig>(R"({"panels":[{"index":0}],"layout":{"type":"vertical"},"gapMm":0})",
                            "missing field `widthMm`");
    fails<MultiPanelConfig>("[[],{\"type\":\"vertical\"}]",
                            "invalid length 2, expected struct MultiPanelConfig with 3 elements");

    // The group position may be negative, and an arrangement without rectangles is valid.
    PanelArrangement a =
        reads<PanelArrangement>(R"({"rects":[],"groupX":-1.5,"groupY":0,"groupWidth":10,"groupHeight":20})");
    EXPECT_EQ(to_compact(a), R"({"rects":[],"groupX":-1.5,"groupY":0.0,"groupWidth":10.0,"groupHeight":20.0})");
    // Source rectangles are doubles, unlike CropRect: fractions, a negative width and 1e3 are read
    // without complaint.
    PanelSourceRect r = reads<PanelSourceRect>(R"({"index":2,"x":-3.25,"y":0.5,"width":-1,"height":1e3})");
    EXPECT_EQ(r, (PanelSourceRect{2, -3.25, 0.5, -1, 1000}));
    EXPECT_EQ(to_compact(r), R"({"index":2,"x":-3.25,"y":0.5,"width":-1.0,"height":1000.0})");
    fails<PanelSourceRect>("[1,2,3,4]", "invalid length 4, expected struct PanelSourceRect with 5 elements");
    fails<PanelArrangement>(R"({"rects":{}})", "invalid type: map, expected a sequence");
    // A list of records can stand at the top level of a text as well.
    auto rects = reads<std::vector<PanelSourceRect>>(R"([{"index":0,"x":0,"y":0,"width":1,"height":1}])");
    EXPECT_EQ(rects.size(), 1u);

    // A panel count of 9 with no offsets is accepted, as is 0 with two offsets below. Reading does
    // not compare the two.
    TriptychConfig t = reads<TriptychConfig>(R"({"mode":"custom","panelCount":9,"gapMm":5,"offsetsMm":[]})");
    EXPECT_EQ(t, (TriptychConfig{TriptychMode::Custom, 9, 5, {}}));
    EXPECT_EQ(reads<TriptychConfig>(R"({"mode":"equal","panelCount":0,"gapMm":5,"offsetsMm":[1,-2.5]})").offsets_mm,
              (std::vector<double>{1, -2.5}));
    // A number in quotes is not converted, not even inside a list.
    fail_table<TriptychConfig>({
        {R"({"mode":"Equal","panelCount":3,"gapMm":5,"offsetsMm":[]})",
         "unknown variant `Equal`, expected `equal` or `custom`"},
        {R"({"mode":"equal","gapMm":5,"offsetsMm":[]})", "missing field `panelCount`"},
        {R"({"mode":"equal","panelCount":3,"gapMm":5,"offsetsMm":[1,"2"]})",
         "invalid type: string \"2\", expected f64"},
        {R"(["equal",3,5])", "invalid length 3, expected struct TriptychConfig with 4 elements"},
    });
}

// ---- collage -----------------------------------------------------------------------------------------------

TEST(Collage, ConfigDefaultsAndOptionalValues) {
    // The items are the one required key; what is missing besides them must equal the defaults of
    // the record.
    CollageConfig c = reads<CollageConfig>(R"({"items":[]})");
    EXPECT_EQ(c, CollageConfig{});
    EXPECT_EQ(c.background_color, std::nullopt);
    EXPECT_EQ(c.background_scale, 1.0);
    // imagePath and border are null while shadow and cropRect are missing; the four checks below
    // expect the same empty result.
    CollageItem item = reads<CollageItem>(
        R"({"id":"a","imagePath":null,"x":3,"y":4.5,"widthMm":10,"heightMm":20,"rotation":0,"zIndex":2,"opacity":1,)"
        R"("sourcePreview":"data:image/jpeg;base64,AA","border":null})");
    EXPECT_EQ(item.image_path, std::nullopt);
    EXPECT_EQ(item.x, 3.0);
    EXPECT_EQ(item.source_preview, "data:image/jpeg;base64,AA");
    EXPECT_EQ(item.border, std::nullopt);
    EXPECT_EQ(item.shadow, std::nullopt);
    EXPECT_EQ(item.crop_rect, std::nullopt);
    // An item with its optional parts filled in. zIndex has the largest u32, and rotation and the
    // shadow offset may be negative.
    CollageItem full = reads<CollageItem>(
        R"({"id":"b","imagePath":"/p.jpg","x":0,"y":0,"widthMm":1,"heightMm":1,"cropRect":{"x":1,"y":2,"width":3,"height":4},)"
        R"("rotation":-90,"zIndex":4294967295,"border":{"widthMm":2,"color":"#fff"},"shadow":{"color":"#000","blur":3,"offsetX":-1,"offsetY":2},"opacity":0.5})");
    EXPECT_EQ(full.crop_rect, (CropRect{1, 2, 3, 4}));
    EXPECT_EQ(full.border, (CollageBorder{2, "#fff"}));
    EXPECT_EQ(full.shadow, (CollageShadow{"#000", 3, -1, 2}));
    EXPECT_EQ(full.z_index, 4294967295u);
    // Four of six elements: null leaves the third one empty, and the vertical position keeps its
    // default of 0.5.
    CollageConfig arr = reads<CollageConfig>(R"([[],"#eeeeee",null,0.25])");
    EXPECT_EQ(arr.background_color, "#eeeeee");
    EXPECT_EQ(arr.background_pos_x, 0.25);
    EXPECT_EQ(arr.background_pos_y, 0.5);

    // Builds a collage with one item that lacks zIndex on purpose. A case either adds it in the
    // extra text, with a leading comma, or checks that it is missed.
    auto item_with = [](const std::string& extra) {
        return R"({"items":[{"id":"a","x":0,"y":0,"widthMm":1,"heightMm":1,"rotation":0,"opacity":1)" + extra + "}]}";
    };
    fails<CollageConfig>(item_with(R"(,"zIndex":2.0)"), "invalid type: floating point `2.0`, expected u32");
    fails<CollageConfig>(item_with(R"(,"zIndex":-1)"), "invalid value: integer `-1`, expected u32");
    fails<CollageConfig>(item_with(""), "missing field `zIndex`");
    // The border is optional, but once given it must be complete; the same goes for the shadow.
    fails<CollageConfig>(item_with(R"(,"zIndex":0,"border":{"widthMm":1})"), "missing field `color`");
    fails<CollageConfig>(item_with(R"(,"zIndex":0,"shadow":{"color":"#000"})"), "missing field `blur`");
    fails<CollageConfig>(item_with(R"(,"zIndex":0,"cropRect":{"x":0.5,"y":0,"width":1,"height":1})"),
                         "invalid type: floating point `0.5`, expected u32");
    // backgroundScale may be missing but not null, since it is a number with a default and not an
    // optional value. For an item in array form the message names the 13 fields it can have.
    fail_table<CollageConfig>({
        {R"({"items":[],"backgroundScale":null})", "invalid type: null, expected f64"},
        {R"({"backgroundColor":"#fff"})", "missing field `items`"},
        {R"([[],null])", "invalid length 2, expected struct CollageConfig with 6 elements"},
        {"{\"items\":[[\"a\"]]}", "invalid length 1, expected struct CollageItem with 13 elements"},
        {"1", "invalid type: integer `1`, expected struct CollageConfig"},
    });
    fail_table<CollageBorder>({{"[1]", "invalid length 1, expected struct CollageBorder with 2 elements"},
                               {"\"b\"", "invalid type: string \"b\", expected struct CollageBorder"}});
    fail_table<CollageShadow>({{R"(["#000",1,2])", "invalid length 3, expected struct CollageShadow with 4 elements"}});
}

TEST(Collage, TemplateSlotsLeaveOutWhatTheyDoNotHold) {
    // The four optional parts are not written as null but left out, so a slot with just its
    // position stays short.
    CollageTemplateItem four = reads<CollageTemplateItem>(R"({"x":0,"y":0.5,"width":1,"height":0.5})");
    EXPECT_EQ(to_compact(four), R"({"x":0.0,"y":0.5,"width":1.0,"height":0.5})");
    // Once a part has a value, it appears after the required fields.
    four.opacity = 0.8;
    EXPECT_EQ(to_compact(four), R"({"x":0.0,"y":0.5,"width":1.0,"height":0.5,"opacity":0.8})");
    // Four elements are enough here: missing optional parts at the end read as empty.
    CollageTemplateItem arr = reads<CollageTemplateItem>("[0,0,1,1]");
    EXPECT_EQ(arr, (CollageTemplateItem{0, 0, 1, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // To reach the border by position, the rotation before it is given as null and stays empty.
    CollageTemplateItem arr6 = reads<CollageTemplateItem>(R"([0,0,1,1,null,{"widthMm":1,"color":"#fff"}])");
    EXPECT_EQ(arr6.border, (CollageBorder{1, "#fff"}));
    EXPECT_EQ(arr6.rotation, std::nullopt);
    fails<CollageTemplateItem>("[0,0,1]", "invalid length 3, expected struct CollageTemplateItem with 8 elements");
    const char* nine = "[0,0,1,1,null,null,null,null,5]";
    // The parsed value counts nine elements against the eight fields of a slot.
    EXPECT_EQ(from_value<CollageTemplateItem>(parsed(nine)).error(),
              "invalid length 9, expected fewer elements in array");
    // Column 30 is the 5, the first element after the eight fields.
    EXPECT_EQ(from_json<CollageTemplateItem>(nine).error(), "trailing characters at line 1 column 30");
    CollageTemplateItem nulls =
        reads<CollageTemplateItem>(R"({"x":0,"y":0,"width":1,"height":1,"rotation":null,"shadow":null})");
    // A null that was read is not written back; it counts as a part the slot does not hold.
    EXPECT_EQ(to_compact(nulls), R"({"x":0.0,"y":0.0,"width":1.0,"height":1.0})");

    // The values are whole numbers in the text, so the indented form below also shows where
    // decimal points are added.
    CollageTemplate t = reads<CollageTemplate>(
        R"({"id":"t1","name":"Zwei","isBuiltIn":false,"items":[{"x":0,"y":0,"width":0.5,"height":1,"rotation":5,)"
        R"("border":{"widthMm":1,"color":"#fff"},"shadow":{"color":"#000","blur":1,"offsetX":0,"offsetY":1},"opacity":1}],"defaultGapMm":5})");
    // The slot lies three levels deep and its border and shadow one deeper, each level adding two
    // spaces. The optional parts are written in field order.
    EXPECT_EQ(to_pretty(t),
              "{\n"
              "  \"id\": \"t1\",\n"
              "  \"name\": \"Zwei\",\n"
              "  \"isBuiltIn\": false,\n"
              "  \"items\": [\n"
              "    {\n"
              "      \"x\": 0.0,\n"
              "      \"y\": 0.0,\n"
              "      \"width\": 0.5,\n"
              "      \"height\": 1.0,\n"
              "      \"rotation\": 5.0,\n"
              "      \"border\": {\n"
              "        \"widthMm\": 1.0,\n"
              "        \"color\": \"#fff\"\n"
              "      },\n"
              "      \"shadow\": {\n"
              "        \"color\": \"#000\",\n"
              "        \"blur\": 1.0,\n"
              "        \"offsetX\": 0.0,\n"
              "        \"offsetY\": 1.0\n"
              "      },\n"
              "      \"opacity\": 1.0\n"
              "    }\n"
              "  ],\n"
              "  \"defaultGapMm\": 5.0\n"
              "}");
    // What is saved must load as the same template, optional parts included.
    EXPECT_EQ(reads<CollageTemplate>(to_pretty(t)), t);
    // The text has no isBuiltIn, and the reader does not assume a value for it.
    fails<CollageTemplate>(R"({"id":"t","name":"n","items":[],"defaultGapMm":1})", "missing field `isBuiltIn`");
    // The fault lies in a slot of the list, but the message names just the field.
    fails<CollageTemplate>(
        R"({"id":"t","name":"n","isBuiltIn":false,"items":[{"x":0,"y":0,"width":1}],"defaultGapMm":1})",
        "missing field `height`");
}

// ---- stored documents ---------------------------------------------------------------------------------------

TEST(StoredDocs, LogoProfile) {
    LogoProfile l = reads<LogoProfile>(
        R"({"id":"l1","name":"Logo","filePath":"/l.png","thumbnailDataUrl":"data:image/png;base64,","position":"topCenter","sizePercent":20,"opacity":80,"marginMm":5})");
    EXPECT_EQ(l.position, LogoPosition::TopCenter);
    // Size and opacity are integers and written without a decimal point, while the margin is a
    // length and becomes 5.0.
    EXPECT_EQ(
        write_logo_profile(l),
        R"({"id":"l1","name":"Logo","filePath":"/l.png","thumbnailDataUrl":"data:image/png;base64,","position":"topCenter",)"
        R"("sizePercent":20,"opacity":80,"marginMm":5.0})");
    // The message lists the accepted names in a fixed order, so adding a position changes this
    // text.
    fails<LogoProfile>(
        R"({"id":"l1","name":"Logo","filePath":"/l.png","thumbnailDataUrl":"","position":"middle","sizePercent":20,"opacity":80,"marginMm":5})",
        "unknown variant `middle`, expected one of `center`, `topLeft`, `topRight`, `bottomLeft`, `bottomRight`, `topCenter`, `bottomCenter`");
    // Several keys are missing; filePath is the first of them in field order.
    fails<LogoProfile>(R"({"id":"l1","name":"Logo"})", "missing field `filePath`");
    // A fraction is refused here, although 5 is accepted for the margin: an integer can become a
    // double, but not the other way round.
    fails<LogoProfile>(
        R"({"id":"l1","name":"Logo","filePath":"/l.png","thumbnailDataUrl":"","position":"center","sizePercent":20.5,"opacity":80,"marginMm":5})",
        "invalid type: floating point `20.5`, expected u32");
}

TEST(StoredDocs, CalibrationProfileAliasesAndLeftOutKeys) {
    // factorY, factorX, testHeightMm and rollWidth are second names for factorLength, factorWidth,
    // testLengthMm and rollWidthMm. The file also lacks some keys that have defaults.
    CalibrationProfile p = reads<CalibrationProfile>(
        R"({"id":"c1","name":"Leinwand","factorY":1.02,"factorX":0.99,"testHeightMm":500,"rollWidth":1100})");
    EXPECT_EQ(p.factor_length, 1.02);
    EXPECT_EQ(p.factor_width, 0.99);
    // A missing test width reads as 0, and missing notes and creation date as empty texts.
    EXPECT_EQ(p.test_width_mm, 0u);
    EXPECT_EQ(p.test_length_mm, 500u);
    EXPECT_EQ(p.roll_width_mm, 1100u);
    EXPECT_EQ(p.notes, "");
    EXPECT_EQ(p.created_at, "");
    // Main names are written, so loading and saving a profile replaces the second names. An empty
    // orientation is written as null.
    EXPECT_EQ(
        write_calibration_profile(p),
        R"({"id":"c1","name":"Leinwand","factorLength":1.02,"factorWidth":0.99,"testWidthMm":0,"testLengthMm":500,)"
        R"("defaultOrientation":null,"rollWidthMm":1100,"notes":"","createdAt":""})");
    // An empty roll width is left out of the text, unlike the empty orientation above.
    p.roll_width_mm.reset();
    p.default_orientation = PrintOrientation::Crosswise;
    EXPECT_EQ(
        write_calibration_profile(p),
        R"({"id":"c1","name":"Leinwand","factorLength":1.02,"factorWidth":0.99,"testWidthMm":0,"testLengthMm":500,)"
        R"("defaultOrientation":"crosswise","notes":"","createdAt":""})");
    EXPECT_EQ(reads<CalibrationProfile>(to_pretty(p)), p);
    // Main key and alias fill the same field: given both, the main key is named. Also as arguments.
    fails<CalibrationProfile>(R"({"id":"c","name":"n","factorLength":1,"factorWidth":1,"rollWidth":1,"rollWidthMm":2})",
                              "duplicate field `rollWidthMm`");
    // The second name comes first in this text, and the message still uses the main name.
    fails<CalibrationProfile>(R"({"id":"c","name":"n","factorY":1,"factorLength":1,"factorWidth":1})",
                              "duplicate field `factorLength`");
    // With neither name present, the missing field is reported under its main name.
    fails<CalibrationProfile>(R"({"id":"c","name":"n","factorX":1})", "missing field `factorLength`");
    fails<CalibrationProfile>(R"({"id":"c","name":"n","factorY":1})", "missing field `factorWidth`");
    fails<CalibrationProfile>(R"({"id":"c","name":"n","factorY":1,"factorX":1,"defaultOrientation":"diagonal"})",
                              "unknown variant `diagonal`, expected `lengthwise` or `crosswise`");
    // In the array form the optional orientation must be present (null), the defaults need not.
    EXPECT_EQ(reads<CalibrationProfile>(R"(["c","n",1,1,10,20,null,null])").test_length_mm, 20u);
    // Five elements end before the orientation, which has no default in the array form; eight
    // elements are accepted in the line above.
    fails<CalibrationProfile>(R"(["c","n",1,1,10])",
                              "invalid length 5, expected struct CalibrationProfile with 10 elements");
}

TEST(StoredDocs, PresetLeavesOutEmptyParts) {
    // A stored preset with the canvas values directly in it, without description, multiPanel or
    // appMode.
    const char* text =
        R"({"id":"p1","name":"Quer","widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,)"
        R"("wrapMethod":{"type":"mirror"},"outputDpi":300,"feather":3,"isBuiltIn":false})";
    Preset p = reads<Preset>(text);
    EXPECT_EQ(p.description, std::nullopt);
    // An empty description is written as null in its place, while empty multiPanel and appMode
    // leave no key at all.
    EXPECT_EQ(
        to_compact(p),
        R"({"id":"p1","name":"Quer","description":null,"widthMm":600.0,"heightMm":400.0,"frameDepthMm":25.0,"overlapMm":3.0,)"
        R"("backMarginMm":25.0,"wrapMethod":{"type":"mirror"},"outputDpi":300,"feather":3,"isBuiltIn":false})");
    // Once set, the two parts follow isBuiltIn at the end of the record.
    p.multi_panel = MultiPanelConfig{{PanelDefinition{0, 1, 2}}, PanelLayout{}, 4};
    p.app_mode = "multipanel";
    EXPECT_EQ(
        to_compact(p),
        R"({"id":"p1","name":"Quer","description":null,"widthMm":600.0,"heightMm":400.0,"frameDepthMm":25.0,"overlapMm":3.0,)"
        R"("backMarginMm":25.0,"wrapMethod":{"type":"mirror"},"outputDpi":300,"feather":3,"isBuiltIn":false,)"
        R"("multiPanel":{"panels":[{"index":0,"widthMm":1.0,"heightMm":2.0}],"layout":{"type":"horizontal"},"gapMm":4.0},"appMode":"multipanel"})");
    // The nested panel configuration must survive saving and loading.
    EXPECT_EQ(reads<Preset>(to_pretty(p)), p);
    fails<Preset>(R"({"id":"p1","name":"Quer","widthMm":600})", "missing field `heightMm`");
    // isBuiltIn is required, like in a collage template.
    fails<Preset>(
        R"({"id":"p1","name":"Quer","widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300,"feather":3})",
        "missing field `isBuiltIn`");
}

TEST(StoredDocs, SettingsDefaultsAndTheirPrettyForm) {
    // The smallest settings text that can be read: the canvas, the markers and the feather value.
    const std::string minimal = "{\"canvasConfig\":" + to_compact(CanvasConfig{}) +
                                ",\"markerConfig\":" + to_compact(MarkerConfig{}) + ",\"feather\":3}";
    AppSettings s = reads<AppSettings>(minimal);
    // A missing modeWrapMethods reads as null, not as the empty object that the default settings
    // write.
    EXPECT_TRUE(s.mode_wrap_methods.is_null());
    AppSettings want;
    // The expected record gets the null explicitly, so that the comparison covers the remaining
    // fields with their defaults.
    want.mode_wrap_methods = model::JsonValue();
    EXPECT_EQ(s, want);
    // The feather value has no default when reading, although the default settings write 3.
    fails<AppSettings>(
        "{\"canvasConfig\":" + to_compact(CanvasConfig{}) + ",\"markerConfig\":" + to_compact(MarkerConfig{}) + "}",
        "missing field `feather`");
    fails<AppSettings>(R"({"feather":3})", "missing field `canvasConfig`");
    // The complete text of a fresh settings file, where key order, indentation and decimal points
    // all count. showHangingPoints is true here, while a marker record read without that key has
    // it off. Unset ids are written as null.
    EXPECT_EQ(to_pretty(default_app_settings()),
              R"({
  "canvasConfig": {
    "widthMm": 600.0,
    "heightMm": 400.0,
    "frameDepthMm": 25.0,
    "overlapMm": 3.0,
    "backMarginMm": 25.0,
    "wrapMethod": {
      "type": "mirror"
    },
    "outputDpi": 300
  },
  "markerConfig": {
    "showCutLines": true,
    "showFoldLines": true,
    "showStapleMarks": true,
    "stapleSpacingMm": 50.0,
    "lineColor": [
      91,
      156,
      245
    ],
    "lineWidth": 0.2,
    "showImageBorder": false,
    "showHangingPoints": true,
    "showPrintDirection": false
  },
  "feather": 3,
  "recentFiles": [],
  "edgeLabelConfig": {
    "enabled": false,
    "fields": [
      "fileName",
      "format",
      "date"
    ],
    "position": "bottom",
    "alignment": "left",
    "fontColor": {
      "type": "autoContrast"
    },
    "customText": "",
    "photographerName": ""
  },
  "selectedLogoId": null,
  "activeCalibrationProfileId": null,
  "theme": "dark",
  "fontSize": "medium",
  "exportFormat": "tiff",
  "tiffCompression": true,
  "units": "metric",
  "modeWrapMethods": {},
  "gridEnabled": false,
  "gridSizeMm": 5.0,
  "snapToGrid": true,
  "snapToEdges": true,
  "canvasPaddingMm": 0.0
})");
    // Writing and reading the defaults must not change them; modeWrapMethods is an empty object
    // here and has to stay one.
    EXPECT_EQ(reads<AppSettings>(to_pretty(default_app_settings())), default_app_settings());
}

TEST(StoredDocs, ModeWrapMethodsIsKeptAsAnyValueWithSortedKeys) {
    // "single" is given twice with different values, and "collage" comes after the first of them,
    // so both the sorting and the handling of repeats show in the result.
    std::string text =
        "{\"canvasConfig\":" + to_compact(CanvasConfig{}) + ",\"markerConfig\":" + to_compact(MarkerConfig{}) +
        R"(,"feather":3,"modeWrapMethods":{"single":{"type":"mirror"},"collage":{"type":"solidColor","color":"#fff"},"single":{"type":"stretch"}}})";
    AppSettings s = reads<AppSettings>(text);
    const std::string written = to_compact(s);
    // The stretch from the later "single" remains and the mirror is gone. A repeat inside this
    // free value is no error even for the text reader. Keys are sorted on the inner level too,
    // color before type.
    EXPECT_NE(written.find(
                  R"("modeWrapMethods":{"collage":{"color":"#fff","type":"solidColor"},"single":{"type":"stretch"}})"),
              std::string::npos)
        << written;
    // Anything the page sends is kept, null included.
    for (const char* v : {"null", "[1,2.5,\"x\"]", "7", "{}"}) {
        // The value is placed last in the text as it stands. The list has no spaces, so it can be
        // found again unchanged in the compact output.
        std::string t = "{\"canvasConfig\":" + to_compact(CanvasConfig{}) +
                        ",\"markerConfig\":" + to_compact(MarkerConfig{}) + ",\"feather\":3,\"modeWrapMethods\":" + v +
                        "}";
        // Looking for the value right after its key shows that the value was neither converted nor
        // replaced by a default.
        EXPECT_NE(to_compact(reads<AppSettings>(t)).find(std::string("\"modeWrapMethods\":") + v), std::string::npos)
            << v;
    }
}

TEST(StoredDocs, AFailedReadKeepsNothing) {
    // A settings file whose nested record fails names the nested failure and its place.
    std::string text = "{\n  \"canvasConfig\": {\"widthMm\": 1},\n  \"feather\": 3\n}";
    // Column 32 of the second line is the closing brace of the nested canvas. Reading ends there,
    // so the missing markerConfig is not reported.
    EXPECT_EQ(from_json<AppSettings>(text).error(), "missing field `heightMm` at line 2 column 32");
}
