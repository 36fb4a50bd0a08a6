#pragma once
// Internal to src/model: the two reading modes behind parse_json and the record readers.
//
// TextDe reads straight from JSON text (document order, positions, repeated keys visible);
// ValueDe reads an already parsed JsonValue (object keys ascending, last repeat wins), or, in
// "content" mode, the buffered remainder of a tagged enum object in its stored order.
// Both throw DeFail internally; the public entry points catch it and return Result.
// A DeFail without a position gets the reader's current position at the next enclosing value,
// so a failure inside an object points at the place where that object was left.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "model/json.hpp"

namespace vrl::model::detail {

struct DeFail {
    std::string msg;
    std::ptrdiff_t pos = -1;  // byte index; line/column (1-based) are those of the byte before it
};

[[noreturn]] inline void fail(std::string m) { throw DeFail{std::move(m), -1}; }

// Float in the shortest round-trip form, exponent outside 1e-5..1e16; "NaN", "inf" when not finite.
std::string shortest_f64(double d);
// A string as the failure texts show it: in double quotes, \" \\ \n \r \t \0 and \u{..} escapes.
std::string debug_quote(std::string_view s);
// "null", "boolean `true`", "integer `5`", "floating point `1.5`", "string \"x\"", "sequence", "map"
std::string describe(const JsonValue& v);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`"
std::string one_of(std::span<const std::string_view> names);

inline std::string invalid_type(const std::string& found, std::string_view exp) {
    return "invalid type: " + found + ", expected " + std::string(exp);
}
inline std::string invalid_value(const std::string& found, std::string_view exp) {
    return "invalid value: " + found + ", expected " + std::string(exp);
}
inline std::string invalid_length(size_t n, std::string_view exp) {
    return "invalid length " + std::to_string(n) + ", expected " + std::string(exp);
}
inline std::string missing_field(std::string_view k) { return "missing field `" + std::string(k) + "`"; }
inline std::string duplicate_field(std::string_view k) { return "duplicate field `" + std::string(k) + "`"; }
inline std::string unknown_variant(std::string_view v, std::span<const std::string_view> names) {
    return "unknown variant `" + std::string(v) + "`, expected " + one_of(names);
}
inline std::string elements_in_sequence(size_t n) {
    return std::to_string(n) + (n == 1 ? " element in sequence" : " elements in sequence");
}

inline int find_name(std::span<const std::string_view> names, std::string_view s) {
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == s) return static_cast<int>(i);
    return -1;
}

// A number as read from text.
struct Num {
    enum Kind { U64, I64, F64 } kind = U64;
    uint64_t u = 0;
    int64_t i = 0;
    double d = 0.0;
    double as_double() const { return kind == U64 ? static_cast<double>(u) : kind == I64 ? static_cast<double>(i) : d; }
    std::string describe() const;
    JsonValue to_value() const {
        return kind == U64 ? JsonValue(u) : kind == I64 ? JsonValue(static_cast<long long>(i)) : JsonValue(d);
    }
};

// Result of reading an internally tagged enum: the tag's index and the rest, buffered.
struct Tagged {
    int index = 0;
    JsonValue content;  // Object (other members, in order) or Array (the elements after the tag)
};

// ------------------------------------------------------------------------------------------------

class TextDe {
public:
    explicit TextDe(std::string_view s) : s_(s) {}

    // Final text of a failure: message plus " at line {} column {}".
    std::string message(const DeFail& f) const;
    void fix(DeFail& f) const {
        if (f.pos < 0) f.pos = static_cast<std::ptrdiff_t>(i_);
    }
    // After the document: only white space may follow.
    void end();

    // ---- value readers (each consumes one value)
    double f64();
    uint64_t uint(uint64_t max, std::string_view name);
    bool boolean();
    std::string string();
    bool option_none();  // consumes a null and returns true, else leaves the value
    JsonValue any();
    void ignore();
    int plain_enum(std::span<const std::string_view> names);
    Tagged tagged(std::string_view tag, std::span<const std::string_view> names, std::string_view expected);

    struct MapAcc {
        explicit MapAcc(TextDe& d) : de(d) {}
        TextDe& de;
        bool first = true;
        bool next_key(std::string& key) { return de.next_key(first, key); }
        TextDe& value() {
            de.colon();
            return de;
        }
    };
    struct SeqAcc {
        explicit SeqAcc(TextDe& d) : de(d) {}
        TextDe& de;
        bool first = true;
        size_t n = 0;
        bool next() {
            bool more = de.has_next_element(first);
            if (more) ++n;
            return more;
        }
        TextDe& elem() { return de; }
        size_t count() const { return n; }
    };

    // A record: on_map(MapAcc&) for an object, on_seq(SeqAcc&) for an array; other values fail
    // with the invalid-type text naming `expected`.
    template <class OnMap, class OnSeq>
    void structure(std::string_view expected, OnMap&& on_map, OnSeq&& on_seq) {
        try {
            int c = peek_ws();
            if (c < 0) peek_error("EOF while parsing a value");
            if (c == '[') {
                nested<SeqAcc>(on_seq, &TextDe::end_seq);
            } else if (c == '{') {
                nested<MapAcc>(on_map, &TextDe::end_map);
            } else {
                peek_invalid_type(expected);
            }
        } catch (DeFail& f) {
            fix(f);
            throw;
        }
    }

    // A list (or a fixed-size array): only an array is accepted.
    template <class OnSeq>
    void seq(std::string_view expected, OnSeq&& on_seq) {
        try {
            int c = peek_ws();
            if (c < 0) peek_error("EOF while parsing a value");
            if (c != '[') peek_invalid_type(expected);
            nested<SeqAcc>(on_seq, &TextDe::end_seq);
        } catch (DeFail& f) {
            fix(f);
            throw;
        }
    }

    size_t index() const { return i_; }

private:
    friend struct MapAcc;
    friend struct SeqAcc;

    int peek() const { return i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1; }
    int peek_ws() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r')) ++i_;
        return peek();
    }
    [[noreturn]] void peek_error(std::string m) const {
        throw DeFail{std::move(m), static_cast<std::ptrdiff_t>(std::min(i_ + 1, s_.size()))};
    }
    [[noreturn]] void error_here(std::string m) const { throw DeFail{std::move(m), static_cast<std::ptrdiff_t>(i_)}; }
    [[noreturn]] void peek_invalid_type(std::string_view expected);
    void enter() {
        if (--depth_ == 0) peek_error("recursion limit exceeded");
    }

    void ident(std::string_view rest);
    Num number();               // at '-' or a digit
    Num integer(bool positive);  // after the sign
    std::string parse_str();    // after the opening quote
    uint16_t hex4();

    bool next_key(bool& first, std::string& key);
    void colon();
    bool has_next_element(bool& first);
    void end_seq();
    void end_map();

    // At '[' or '{': the contents through `on`, then the closing bracket. After a failure inside,
    // the bracket is still looked for, so a failure without a position points where the value was left.
    template <class Acc, class On>
    void nested(On& on, void (TextDe::*close)()) {
        enter();
        ++i_;
        Acc acc{*this};
        try {
            on(acc);
        } catch (DeFail&) {
            ++depth_;
            try { (this->*close)(); } catch (DeFail&) {}
            throw;
        }
        ++depth_;
        (this->*close)();
    }

    std::string_view s_;
    size_t i_ = 0;
    int depth_ = 128;
};

// ------------------------------------------------------------------------------------------------

class ValueDe {
public:
    ValueDe() = default;
    explicit ValueDe(const JsonValue& v, bool content = false) : v_(&v), content_(content) {}

    double f64();
    uint64_t uint(uint64_t max, std::string_view name);
    bool boolean();
    std::string string();
    bool option_none() { return v_->is_null(); }
    JsonValue any() { return *v_; }
    void ignore() {}
    int plain_enum(std::span<const std::string_view> names);
    Tagged tagged(std::string_view tag, std::span<const std::string_view> names, std::string_view expected);

    template <class OnMap, class OnSeq>
    void structure(std::string_view expected, OnMap&& on_map, OnSeq&& on_seq);
    template <class OnSeq>
    void seq(std::string_view expected, OnSeq&& on_seq);

    const JsonValue& value() const { return *v_; }
    bool content() const { return content_; }
    std::vector<const JsonMember*> members() const;
    // Elements left over after a record or triple was read from an array.
    void check_seq_end(size_t consumed) const {
        size_t total = v_->as_array().size();
        if (consumed < total) {
            if (content_) fail(invalid_length(total, elements_in_sequence(consumed)));
            fail(invalid_length(total, "fewer elements in array"));
        }
    }

private:
    const JsonValue* v_ = nullptr;
    bool content_ = false;
};

struct ValueMapAcc {
    ValueMapAcc(std::vector<const JsonMember*> m, bool c) : members(std::move(m)), content(c) {}
    std::vector<const JsonMember*> members;
    bool content = false;
    size_t pos = 0;
    ValueDe cur;
    bool next_key(std::string& key) {
        if (pos >= members.size()) return false;
        key = members[pos]->key;
        cur = ValueDe(members[pos]->value, content);
        ++pos;
        return true;
    }
    ValueDe& value() { return cur; }
};

struct ValueSeqAcc {
    ValueSeqAcc(const JsonArray* arr, bool c) : a(arr), content(c) {}
    const JsonArray* a = nullptr;
    bool content = false;
    size_t pos = 0;
    ValueDe cur;
    bool next() {
        if (pos >= a->size()) return false;
        cur = ValueDe((*a)[pos], content);
        ++pos;
        return true;
    }
    ValueDe& elem() { return cur; }
    size_t count() const { return pos; }
};

template <class OnMap, class OnSeq>
void ValueDe::structure(std::string_view expected, OnMap&& on_map, OnSeq&& on_seq) {
    if (v_->is_object()) {
        ValueMapAcc acc{members(), content_};
        on_map(acc);
    } else if (v_->is_array()) {
        ValueSeqAcc acc{&v_->as_array(), content_};
        on_seq(acc);
        check_seq_end(acc.pos);
    } else {
        fail(invalid_type(describe(*v_), expected));
    }
}

template <class OnSeq>
void ValueDe::seq(std::string_view expected, OnSeq&& on_seq) {
    if (!v_->is_array()) fail(invalid_type(describe(*v_), expected));
    ValueSeqAcc acc{&v_->as_array(), content_};
    on_seq(acc);
    check_seq_end(acc.pos);
}

}  // namespace vrl::model::detail
