/*
 * Pins down the JSON parser, the two JSON writers and the number formats used in messages. Parsing
 * tests go from text to a JsonValue and check its type, value and member order, or the exact error
 * with line and column. Writing tests compare whole output strings and then parse them again,
 * which ties both directions together. Objects keep repeated keys as parsed, while lookup, sorting
 * and set() settle on one value for a key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/format.hpp"
#include "model/json.hpp"

using namespace vrl;
using model::JsonType;
using model::JsonValue;

namespace {

// The failing text is part of the message, since many tests call this in a loop. On failure a JSON
// null is returned and the test goes on.
JsonValue parsed(std::string_view text) {
    auto r = model::parse_json(text);
    EXPECT_TRUE(r) << text << ": " << r.error();
    return r ? *r : JsonValue();
}

}  // namespace

TEST(Json, NumbersKeepIntegerAndFloatApart) {
    struct Case {
        const char* text;
        JsonType type;
        double value;
    };
    // Integers reach from -2^63 to 2^64-1; one step beyond either end becomes a float instead of
    // an error. A decimal point or an exponent makes a float even of a whole number such as 12.0.
    const Case cases[] = {
        {"0", JsonType::UInt, 0},
        {"300", JsonType::UInt, 300},
        {"18446744073709551615", JsonType::UInt, 18446744073709551615.0},
        {"18446744073709551616", JsonType::Float, 18446744073709551616.0},  // beyond u64: a float
        {"-1", JsonType::Int, -1},
        {"-9223372036854775808", JsonType::Int, -9223372036854775808.0},
        {"-9223372036854775809", JsonType::Float, -9223372036854775809.0},
        {"-0", JsonType::Float, -0.0},  // negative zero cannot be an integer
        {"12.0", JsonType::Float, 12},
        {"1e2", JsonType::Float, 100},
        {"1E+2", JsonType::Float, 100},
        {"2.5e-3", JsonType::Float, 0.0025},
        {"1e-400", JsonType::Float, 0},  // underflow reads as zero
        {"0.1", JsonType::Float, 0.1},
    };
    for (const auto& c : cases) {
        JsonValue v = parsed(c.text);
        EXPECT_EQ(v.type(), c.type) << c.text;
        EXPECT_EQ(v.as_double(), c.value) << c.text;
    }
    // Compared as integers as well, because as a double 2^64-1 rounds to 2^64 and the table could
    // not tell the two apart.
    EXPECT_EQ(parsed("18446744073709551615").as_uint(), 18446744073709551615ull);
    EXPECT_EQ(parsed("-9223372036854775808").as_int(), std::numeric_limits<int64_t>::min());
    // -0.0 equals 0.0 in a comparison, so the sign needs its own check.
    EXPECT_TRUE(std::signbit(parsed("-0").as_double()));
}

TEST(Json, SyntaxFailuresNameTheirPlace) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines and columns count from 1. When the input ends too early, the column is that of the
    // last character, as in "[1" with column 2, or 1 for empty input. Otherwise it is the
    // character that could not be accepted: in "[1,]" the bracket at column 4. A number too large
    // for a double is refused, while one too small reads as zero.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 1"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"-x", "invalid number at line 1 column 2"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"trux", "expected ident at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"+1", "expected value at line 1 column 1"},
        {".5", "expected value at line 1 column 1"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
        {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"[1] x", "trailing characters at line 1 column 5"},
        {"{}\n\n  }", "trailing characters at line 3 column 3"},
        {"[\n  1,\n  x\n]", "expected value at line 3 column 3"},
    };
    for (const auto& c : cases) {
        // The text goes in as a C string, so no case here can contain a NUL.
        auto r = model::parse_json(c.text);
        ASSERT_FALSE(r) << c.text;
        EXPECT_EQ(r.error(), c.error) << c.text;
    }
}

TEST(Json, NestingIsLimitedInsteadOfOverflowingTheStack) {
    // 127 nested lists are accepted, the deepest nesting that is.
    std::string deep(127, '[');
    deep += std::string(127, ']');
    EXPECT_TRUE(model::parse_json(deep));
    std::string too_deep(100000, '[');
    auto r = model::parse_json(too_deep);
    ASSERT_FALSE(r);
    // Each bracket takes one column, so the column shows that the parser gave up at the 128th
    // bracket and did not descend through the other levels.
    EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");
}

TEST(Json, StringsDecodeEscapesAndKeepUtf8) {
    JsonValue v = parsed(R"(["\"\\\/\b\f\n\r\t", "\u00e9\ud83d\ude00", "é"])");
    const auto& a = v.as_array();
    EXPECT_EQ(a[0].as_string(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(a[1].as_string(), "\xc3\xa9\xf0\x9f\x98\x80");
    EXPECT_EQ(a[2].as_string(), "é");
}

TEST(Json, ObjectsKeepDocumentOrderAndRepeats) {
    JsonValue v = parsed(R"({"b":1,"a":2,"b":3})");
    // The value holds all three members, the repeat of "b" included. Dropping repeats is left to
    // find, sorted_members and normalized_json.
    ASSERT_EQ(v.as_object().size(), 3u);
    EXPECT_EQ(v.as_object()[0].key, "b");
    EXPECT_EQ(v.find("b")->as_uint(), 3u);  // the later member wins
    auto sorted = v.sorted_members();
    // Sorting also removes the earlier "b", so two members remain and "b" has the value 3.
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0]->key, "a");
    EXPECT_EQ(sorted[1]->key, "b");
    EXPECT_EQ(sorted[1]->value.as_uint(), 3u);
    EXPECT_EQ(model::to_compact_json(model::normalized_json(v)), R"({"a":2,"b":3})");
    // Byte order, not alphabetical: upper case before lower case, then non-ASCII.
    JsonValue w = parsed(R"({"é":1,"b":2,"B":3,"a":{"z":1,"y":2}})");
    // The first byte of "é" in UTF-8 is 0xC3, above every ASCII letter, so it sorts last. The
    // object inside "a" is sorted too.
    EXPECT_EQ(model::to_compact_json(model::normalized_json(w)), R"({"B":3,"a":{"y":2,"z":1},"b":2,"é":1})");
}

TEST(Json, FloatsAreWrittenInTheirShortestForm) {
    struct Case {
        double value;
        const char* text;
    };
    // A float keeps a decimal point or an exponent, so it reads back as a float. Plain notation is
    // expected from 0.00001 up to 1e15, and an exponent at 1e-6 and 1e16. JSON has no notation for
    // NaN or infinity, so those become null.
    const Case cases[] = {
        {600.0, "600.0"},
        {0.2, "0.2"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {1.2345678901234568e17, "1.2345678901234568e17"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {5e-324, "5e-324"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(model::to_compact_json(JsonValue(c.value)), c.text) << c.text;
    // What is written reads back to the same value.
    for (double d : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, 6.02214076e23, 1e300 * 3.3}) {
        JsonValue back = parsed(model::to_compact_json(JsonValue(d)));
        // Exact equality is right here: the shortest form still has enough digits to identify one
        // double.
        EXPECT_EQ(back.as_double(), d);
    }
}

TEST(Json, WritersEscapeAndIndentExactly) {
    JsonValue v = model::JsonValue::object();
    v.set("s", JsonValue("q\" b\\ \n\t\x01\x1f\x7f é /"));
    v.set("n", JsonValue());
    v.set("i", JsonValue(-3));
    v.set("u", JsonValue(7u));
    v.set("e", JsonValue::array());
    v.set("o", JsonValue::object());
    model::JsonArray a{JsonValue(true), JsonValue(1.5),
                       JsonValue(model::JsonObject{model::JsonMember{"k", JsonValue(false)}})};
    v.set("a", JsonValue(std::move(a)));
    // Members appear in the order in which they were set, not sorted.
    EXPECT_EQ(model::to_compact_json(v),
              "{\"s\":\"q\\\" b\\\\ \\n\\t\\u0001\\u001f\x7f é /\",\"n\":null,\"i\":-3,\"u\":7,\"e\":[],\"o\":{},"
              "\"a\":[true,1.5,{\"k\":false}]}");
    // Two spaces per level; an empty list or object stays on one line, and so does a value after
    // its key.
    EXPECT_EQ(model::to_pretty_json(v),
              "{\n"
              "  \"s\": \"q\\\" b\\\\ \\n\\t\\u0001\\u001f\x7f é /\",\n"
              "  \"n\": null,\n"
              "  \"i\": -3,\n"
              "  \"u\": 7,\n"
              "  \"e\": [],\n"
              "  \"o\": {},\n"
              "  \"a\": [\n"
              "    true,\n"
              "    1.5,\n"
              "    {\n"
              "      \"k\": false\n"
              "    }\n"
              "  ]\n"
              "}");
    EXPECT_EQ(model::quote_json("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    // What the writers produce parses back to the same value.
    EXPECT_EQ(parsed(model::to_pretty_json(v)), v);
    EXPECT_EQ(parsed(model::to_compact_json(v)), v);
}

TEST(Json, SetReplacesEveryRepeatOfAKey) {
    JsonValue v = parsed(R"({"a":1,"b":2,"a":3})");
    // The new value takes the place of the first "a", and the later "a" disappears, so "a" still
    // comes before "b".
    v.set("a", JsonValue(9));
    EXPECT_EQ(model::to_compact_json(v), R"({"a":9,"b":2})");
}

TEST(Format, MessageNumbersAreShortestAndLocaleFree) {
    // Unlike the JSON writer, message numbers drop the ".0" of a whole value.
    EXPECT_EQ(model::fmt_num(600.0), "600");
    EXPECT_EQ(model::fmt_num(0.1), "0.1");
    EXPECT_EQ(model::fmt_num(-2.5), "-2.5");
    // Large and small values are written out in full instead of with an exponent.
    EXPECT_EQ(model::fmt_num(1e21), "1000000000000000000000");
    EXPECT_EQ(model::fmt_num(1e-7), "0.0000001");
    EXPECT_EQ(model::fmt_num(123.456), "123.456");
    EXPECT_EQ(model::fmt_num(0.0), "0");
    EXPECT_EQ(model::fmt_fixed(12.345, 0), "12");
    EXPECT_EQ(model::fmt_fixed(12.355, 1), "12.4");
    EXPECT_EQ(model::fmt_fixed(3.14159, 2), "3.14");
    EXPECT_EQ(model::fmt_fixed(250.0, 0), "250");
    // Rounding to zero keeps the minus sign.
    EXPECT_EQ(model::fmt_fixed(-0.04, 1), "-0.0");
    EXPECT_EQ(model::fmt_zero10(uint64_t{42}), "0000000042");
    // Ten digits is a minimum width: 42 is filled up with zeros, but an eleven-digit number is not
    // cut.
    EXPECT_EQ(model::fmt_zero10(uint64_t{12345678901}), "12345678901");
}
