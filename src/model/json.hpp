#pragma once
// Strict JSON value, text reader and the two writers used for every reply and stored file.
//
//   json::Value        null / bool / integer (signed or unsigned) / float / string / array / object.
//                      Integers and floats stay apart: a literal with a fraction or an exponent is
//                      a float, "12.0" included. Objects keep the document order of their members,
//                      repeated keys included (a record reader needs them to refuse a field given
//                      twice); find() and sorted_members() give the view where the last member of a
//                      repeated key wins.
//   json::parse(text)  one whole document -> Result<Value>; failures carry
//                      " at line {} column {}" (1-based); anything but white space after the value
//                      gives "trailing characters"; a number beyond the double range is refused.
//   json::to_compact / json::to_pretty   no white space at all / two-space indentation, ": "
//                      after keys, "{}" and "[]" when empty, no newline at the end. Floats in the
//                      shortest form that reads back ("600.0", "0.2", "1e-7"), non-finite as null,
//                      standard escapes, non-ASCII written raw.
//   json::format_f64   the float form used by the writers (and by the "floating point `{}`" texts).
//   json::quote        a string as a JSON string literal.
//   json::normalized   a copy whose objects have ascending keys, the last of a repeated key kept
//                      (how generic values such as `modeWrapMethods` are kept and written).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "model/result.hpp"

namespace vrl::json {

enum class Type { Null, Bool, Int, UInt, Float, String, Array, Object };

class Value;
using Array = std::vector<Value>;
struct Member;
using Object = std::vector<Member>;

class Value {
public:
    Value();
    Value(std::nullptr_t);
    Value(bool b);
    // Integers: non-negative values are kept as unsigned, negative ones as signed.
    Value(int n);
    Value(long n);
    Value(long long n);
    Value(unsigned n);
    Value(unsigned long n);
    Value(unsigned long long n);
    Value(double d);
    Value(std::string s);
    Value(std::string_view s);
    Value(const char* s);
    Value(Array a);
    Value(Object o);

    static Value object();
    static Value array();

    Type type() const;
    bool is_null() const { return type() == Type::Null; }
    bool is_bool() const { return type() == Type::Bool; }
    bool is_integer() const { return type() == Type::Int || type() == Type::UInt; }
    bool is_float() const { return type() == Type::Float; }
    bool is_number() const { return is_integer() || is_float(); }
    bool is_string() const { return type() == Type::String; }
    bool is_array() const { return type() == Type::Array; }
    bool is_object() const { return type() == Type::Object; }

    // Accessors; calling one on the wrong type is a programming error (std::bad_variant_access).
    bool as_bool() const;
    int64_t as_int() const;    // Int, or UInt that fits
    uint64_t as_uint() const;  // UInt
    double as_double() const;  // any number
    const std::string& as_string() const;
    std::string& as_string();
    const Array& as_array() const;
    Array& as_array();
    const Object& as_object() const;
    Object& as_object();

    // Object lookup: the last member with this key, or nullptr (also when not an object).
    const Value* find(std::string_view key) const;
    // Object update: replaces the value of an existing key (all of its repeats) or appends.
    Value& set(std::string key, Value v);
    // Array append.
    void push_back(Value v);

    // Members in ascending byte order of their keys; of a repeated key only the last one.
    std::vector<const Member*> sorted_members() const;

    friend bool operator==(const Value& a, const Value& b);

private:
    using Storage = std::variant<std::monostate, bool, int64_t, uint64_t, double, std::string, Array, Object>;
    Storage v_;
};

struct Member {
    std::string key;
    Value value;
    friend bool operator==(const Member& a, const Member& b) { return a.key == b.key && a.value == b.value; }
};

// Defined here, once Member is complete.
inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : v_(b) {}
inline Value::Value(int n) : Value(static_cast<long long>(n)) {}
inline Value::Value(long n) : Value(static_cast<long long>(n)) {}
inline Value::Value(long long n)
    : v_(n < 0 ? Storage(std::in_place_index<2>, static_cast<int64_t>(n))
               : Storage(std::in_place_index<3>, static_cast<uint64_t>(n))) {}
inline Value::Value(unsigned n) : v_(std::in_place_index<3>, static_cast<uint64_t>(n)) {}
inline Value::Value(unsigned long n) : v_(std::in_place_index<3>, static_cast<uint64_t>(n)) {}
inline Value::Value(unsigned long long n) : v_(std::in_place_index<3>, static_cast<uint64_t>(n)) {}
inline Value::Value(double d) : v_(d) {}
inline Value::Value(std::string s) : v_(std::move(s)) {}
inline Value::Value(std::string_view s) : v_(std::string(s)) {}
inline Value::Value(const char* s) : v_(std::string(s)) {}
inline Value::Value(Array a) : v_(std::move(a)) {}
inline Value::Value(Object o) : v_(std::move(o)) {}
inline Value Value::object() { return Value(Object{}); }
inline Value Value::array() { return Value(Array{}); }
inline Type Value::type() const { return static_cast<Type>(v_.index()); }
inline bool Value::as_bool() const { return std::get<1>(v_); }
inline const std::string& Value::as_string() const { return std::get<5>(v_); }
inline std::string& Value::as_string() { return std::get<5>(v_); }
inline const Array& Value::as_array() const { return std::get<6>(v_); }
inline Array& Value::as_array() { return std::get<6>(v_); }
inline const Object& Value::as_object() const { return std::get<7>(v_); }
inline Object& Value::as_object() { return std::get<7>(v_); }
inline void Value::push_back(Value v) { as_array().push_back(std::move(v)); }

// Reads one whole document. Failure texts carry " at line {} column {}".
Result<Value> parse(std::string_view text);

std::string to_compact(const Value& v);
std::string to_pretty(const Value& v);
void write_compact(std::string& out, const Value& v);
void write_pretty(std::string& out, const Value& v, int level = 0);

// Shortest float that reads back to the same value, ".0" for whole values, exponent form
// below 1e-5 and from 1e16 ("1e-7", "1e16"); "null" for NaN and infinities.
std::string format_f64(double d);
// JSON string literal: quotes, \" \\ \b \f \n \r \t, other control characters as \u00XX.
std::string quote(std::string_view s);
void append_quoted(std::string& out, std::string_view s);

Value normalized(const Value& v);

}  // namespace vrl::json
