#pragma once
// Strict JSON value, text reader and the two writers used for every reply and stored file.
//
//   JsonValue          null / bool / integer (signed or unsigned) / float / string / array / object.
//                      Integers and floats stay apart: a literal with a fraction or an exponent is
//                      a float, "12.0" included. Objects keep the document order of their members,
//                      repeated keys included (a record reader needs them to refuse a field given
//                      twice); find() and sorted_members() give the view where the last member of a
//                      repeated key wins.
//   parse_json(text)   one whole document -> Result<JsonValue>; failures carry
//                      " at line {} column {}" (1-based); anything but white space after the value
//                      gives "trailing characters"; a number beyond the double range is refused.
//   to_compact_json / to_pretty_json   no white space at all / two-space indentation, ": "
//                      after keys, "{}" and "[]" when empty, no newline at the end. Floats in the
//                      shortest form that reads back ("600.0", "0.2", "1e-7"), non-finite as null,
//                      standard escapes, non-ASCII written raw.
//   format_json_f64    the float form used by the writers (and by the "floating point `{}`" texts).
//   quote_json         a string as a JSON string literal.
//   normalized_json    a copy whose objects have ascending keys, the last of a repeated key kept
//                      (how generic values such as `modeWrapMethods` are kept and written).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/result.hpp"

namespace vrl::model {

enum class JsonType { Null, Bool, Int, UInt, Float, String, Array, Object };

class JsonValue;
using JsonArray = std::vector<JsonValue>;
struct JsonMember;
using JsonObject = std::vector<JsonMember>;

class JsonValue {
public:
    JsonValue();
    JsonValue(std::nullptr_t);
    JsonValue(bool b);
    // Integers: non-negative values are kept as unsigned, negative ones as signed.
    JsonValue(int n);
    JsonValue(long n);
    JsonValue(long long n);
    JsonValue(unsigned n);
    JsonValue(unsigned long n);
    JsonValue(unsigned long long n);
    JsonValue(double d);
    JsonValue(std::string s);
    JsonValue(std::string_view s);
    JsonValue(const char* s);
    JsonValue(JsonArray a);
    JsonValue(JsonObject o);

    static JsonValue object();
    static JsonValue array();

    JsonType type() const;
    bool is_null() const { return type() == JsonType::Null; }
    bool is_bool() const { return type() == JsonType::Bool; }
    bool is_integer() const { return type() == JsonType::Int || type() == JsonType::UInt; }
    bool is_float() const { return type() == JsonType::Float; }
    bool is_number() const { return is_integer() || is_float(); }
    bool is_string() const { return type() == JsonType::String; }
    bool is_array() const { return type() == JsonType::Array; }
    bool is_object() const { return type() == JsonType::Object; }

    // Accessors; calling one on the wrong type is a programming error (std::bad_variant_access).
    bool as_bool() const;
    int64_t as_int() const;    // Int, or UInt that fits
    uint64_t as_uint() const;  // UInt
    double as_double() const;  // any number
    const std::string& as_string() const;
    std::string& as_string();
    const JsonArray& as_array() const;
    JsonArray& as_array();
    const JsonObject& as_object() const;
    JsonObject& as_object();

    // Object lookup: the last member with this key, or nullptr (also when not an object).
    const JsonValue* find(std::string_view key) const;
    // Object update: replaces the value of an existing key (all of its repeats) or appends.
    JsonValue& set(std::string key, JsonValue v);
    // Array append.
    void push_back(JsonValue v);

    // Members in ascending byte order of their keys; of a repeated key only the last one.
    std::vector<const JsonMember*> sorted_members() const;

    friend bool operator==(const JsonValue& a, const JsonValue& b);

private:
    using Storage = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, JsonArray, JsonObject>;
    Storage v_;
};

struct JsonMember {
    std::string key;
    JsonValue value;
    friend bool operator==(const JsonMember& a, const JsonMember& b) { return a.key == b.key && a.value == b.value; }
};

// Defined here, once Member is complete.
inline JsonValue::JsonValue() = default;
inline JsonValue::JsonValue(std::nullptr_t) {}
inline JsonValue::JsonValue(bool b) : v_(b) {}
inline JsonValue::JsonValue(int n) : JsonValue(static_cast<long long>(n)) {}
inline JsonValue::JsonValue(long n) : JsonValue(static_cast<long long>(n)) {}
inline JsonValue::JsonValue(long long n)
    : v_(n < 0 ? Storage(std::in_place_index<2>, static_cast<int64_t>(n))
               : Storage(std::in_place_index<3>, static_cast<uint64_t>(n))) {}
inline JsonValue::JsonValue(unsigned n) : v_(std::in_place_index<3>, static_cast<uint64_t>(n)) {}
inline JsonValue::JsonValue(unsigned long n) : v_(std::in_place_index<3>, static_cast<uint64_t>(n)) {}
inline JsonValue::JsonValue(unsigned long long n) : v_(std::in_place_index<3>, static_cast<uint64_t>(n)) {}
inline JsonValue::JsonValue(double d) : v_(d) {}
inline JsonValue::JsonValue(std::string s) : v_(std::move(s)) {}
inline JsonValue::JsonValue(std::string_view s) : v_(std::string(s)) {}
inline JsonValue::JsonValue(const char* s) : v_(std::string(s)) {}
inline JsonValue::JsonValue(JsonArray a) : v_(std::move(a)) {}
inline JsonValue::JsonValue(JsonObject o) : v_(std::move(o)) {}
inline JsonValue JsonValue::object() { return JsonValue(JsonObject{}); }
inline JsonValue JsonValue::array() { return JsonValue(JsonArray{}); }
inline JsonType JsonValue::type() const { return static_cast<JsonType>(v_.index()); }
inline bool JsonValue::as_bool() const { return std::get<1>(v_); }
inline const std::string& JsonValue::as_string() const { return std::get<5>(v_); }
inline std::string& JsonValue::as_string() { return std::get<5>(v_); }
inline const JsonArray& JsonValue::as_array() const { return std::get<6>(v_); }
inline JsonArray& JsonValue::as_array() { return std::get<6>(v_); }
inline const JsonObject& JsonValue::as_object() const { return std::get<7>(v_); }
inline JsonObject& JsonValue::as_object() { return std::get<7>(v_); }
inline void JsonValue::push_back(JsonValue v) { as_array().push_back(std::move(v)); }

// Reads one whole document. Failure texts carry " at line {} column {}".
Result<JsonValue> parse_json(std::string_view text);

std::string to_compact_json(const JsonValue& v);
std::string to_pretty_json(const JsonValue& v);
void write_compact_json(std::string& out, const JsonValue& v);
void write_pretty_json(std::string& out, const JsonValue& v, int level = 0);

// Shortest float that reads back to the same value, ".0" for whole values, exponent form
// below 1e-5 and from 1e16 ("1e-7", "1e16"); "null" for NaN and infinities.
std::string format_json_f64(double d);
// JSON string literal: quotes, \" \\ \b \f \n \r \t, other control characters as \u00XX.
std::string quote_json(std::string_view s);
void append_json_quoted(std::string& out, std::string_view s);

JsonValue normalized_json(const JsonValue& v);

}  // namespace vrl::model
