/*
 * Keeps JSON as a tree of values, writes it as compact or indented text, and reads it back with
 * errors that carry a line and column. TextDe walks the text with one index, i_; its readers throw
 * DeFail, which parse_json turns into an error result. ValueDe offers typed reads with matching
 * messages over a tree already built. For containers in text, next_key and has_next_element stop
 * in front of the closing bracket, while end_map and end_seq consume it.
 */
#include "model/json.hpp"

#include <charconv>
#include <cmath>
#include <map>

#include "model/format.hpp"
#include "model/json_de.hpp"
#include "model/utf8.hpp"

namespace vrl::model {

// ---- Value ---------------------------------------------------------------------------------------

int64_t JsonValue::as_int() const {
    // A UInt is cast, so one above INT64_MAX comes back negative. With a type other than Int or
    // UInt std::get throws, so check type() first.
    if (type() == JsonType::Int) return std::get<2>(v_);
    return static_cast<int64_t>(std::get<3>(v_));
}

uint64_t JsonValue::as_uint() const { return std::get<3>(v_); }

double JsonValue::as_double() const {
    switch (type()) {
        case JsonType::Int: return static_cast<double>(std::get<2>(v_));
        case JsonType::UInt: return static_cast<double>(std::get<3>(v_));
        // std::get throws here unless the value is a Float. The integer casts above may round
        // beyond 2^53.
        default: return std::get<4>(v_);
    }
}

const JsonValue* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const auto& o = as_object();
    // Searching from the end makes the last of several equal keys win, the same one that
    // sorted_members keeps. The pointer aims into this object and is good only until its members
    // change.
    for (auto it = o.rbegin(); it != o.rend(); ++it)
        if (it->key == key) return &it->value;
    return nullptr;
}

JsonValue& JsonValue::set(std::string key, JsonValue v) {
    auto& o = as_object();
    JsonValue* found = nullptr;
    for (auto it = o.begin(); it != o.end();) {
        if (it->key == key) {
            // The first match takes the new value and keeps its place. v has been moved from by
            // then, so later repeats are erased rather than assigned: setting a on {a, b, a}
            // leaves {a, b}.
            if (found) {
                it = o.erase(it);
                continue;
            }
            it->value = std::move(v);
            found = &it->value;
        }
        ++it;
    }
    if (found) return *found;
    o.push_back(JsonMember{std::move(key), std::move(v)});
    return o.back().value;
}

// Gives pointers to the members in byte order of their keys, one per key. They point into this
// object, which must outlive them and stay unchanged. A value that is not an object gives an empty
// list.
std::vector<const JsonMember*> JsonValue::sorted_members() const {
    std::vector<const JsonMember*> out;
    if (!is_object()) return out;
    const auto& o = as_object();
    out.reserve(o.size());
    for (const auto& m : o) out.push_back(&m);
    // Stable: among repeats of a key the document order survives, then the last one is kept.
    std::stable_sort(out.begin(), out.end(), [](const JsonMember* a, const JsonMember* b) { return a->key < b->key; });
    std::vector<const JsonMember*> uniq;
    uniq.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        // Equal keys are neighbours after the sort, so an entry is dropped when the next one has
        // the same key: a=1, a=2, b=3 becomes a=2, b=3.
        if (i + 1 < out.size() && out[i + 1]->key == out[i]->key) continue;
        uniq.push_back(out[i]);
    }
    return uniq;
}

bool operator==(const JsonValue& a, const JsonValue& b) { return a.v_ == b.v_; }

// Rebuilds the value with object keys sorted and repeats reduced to the last one, at every depth;
// array order is kept. Documents that differ only in the order of their keys get the same form.
JsonValue normalized_json(const JsonValue& v) {
    switch (v.type()) {
        case JsonType::Array: {
            JsonArray a;
            a.reserve(v.as_array().size());
            for (const auto& e : v.as_array()) a.push_back(normalized_json(e));
            return JsonValue(std::move(a));
        }
        case JsonType::Object: {
            JsonObject o;
            for (const JsonMember* m : v.sorted_members()) o.push_back(JsonMember{m->key, normalized_json(m->value)});
            return JsonValue(std::move(o));
        }
        default: return v;
    }
}

// ---- number and string forms -------------------------------------------------------------------

std::string format_json_f64(double d) {
    // JSON has no notation for NaN or infinity, so they are written as null and do not read back
    // as numbers.
    if (!std::isfinite(d)) return "null";
    return detail::shortest_f64(d);
}

void append_json_quoted(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string quote_json(std::string_view s) {
    std::string out;
    append_json_quoted(out, s);
    return out;
}

// ---- writers ---------------------------------------------------------------------------------------

namespace {

void write_scalar(std::string& out, const JsonValue& v) {
    switch (v.type()) {
        case JsonType::Null: out += "null"; break;
        case JsonType::Bool: out += v.as_bool() ? "true" : "false"; break;
        case JsonType::Int: out += std::to_string(v.as_int()); break;
        case JsonType::UInt: out += std::to_string(v.as_uint()); break;
        case JsonType::Float: out += format_json_f64(v.as_double()); break;
        case JsonType::String: append_json_quoted(out, v.as_string()); break;
        // Arrays and objects would write nothing here; both writers deal with them before calling.
        default: break;
    }
}

void indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 2, ' '); }

}  // namespace

// Appends to out and recurses into the children. Members go out in stored order, repeated keys
// included; pass the value through normalized_json first where sorted, unique keys matter.
void write_compact_json(std::string& out, const JsonValue& v) {
    if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& e : v.as_array()) {
            if (!first) out += ',';
            first = false;
            write_compact_json(out, e);
        }
        out += ']';
    } else if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& m : v.as_object()) {
            if (!first) out += ',';
            first = false;
            append_json_quoted(out, m.key);
            out += ':';
            write_compact_json(out, m.value);
        }
        out += '}';
    } else {
        write_scalar(out, v);
    }
}

// level is the depth of v itself. The caller has already indented the line v starts on, so only
// the children (level + 1) and the closing bracket (level) are indented here. Empty containers
// stay on one line.
void write_pretty_json(std::string& out, const JsonValue& v, int level) {
    if (v.is_array()) {
        if (v.as_array().empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        bool first = true;
        for (const auto& e : v.as_array()) {
            if (!first) out += ",\n";
            first = false;
            indent(out, level + 1);
            write_pretty_json(out, e, level + 1);
        }
        out += '\n';
        indent(out, level);
        out += ']';
    } else if (v.is_object()) {
        if (v.as_object().empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& m : v.as_object()) {
            if (!first) out += ",\n";
            first = false;
            indent(out, level + 1);
            append_json_quoted(out, m.key);
            out += ": ";
            write_pretty_json(out, m.value, level + 1);
        }
        out += '\n';
        indent(out, level);
        out += '}';
    } else {
        write_scalar(out, v);
    }
}

std::string to_compact_json(const JsonValue& v) {
    std::string out;
    write_compact_json(out, v);
    return out;
}

std::string to_pretty_json(const JsonValue& v) {
    std::string out;
    write_pretty_json(out, v, 0);
    return out;
}

Result<JsonValue> parse_json(std::string_view text) {
    detail::TextDe de(text);
    // Without end() after any(), a text such as "1 2" would be accepted as 1. fix() runs before
    // message(), which takes the position from f.
    try {
        JsonValue v = de.any();
        de.end();
        return v;
    } catch (detail::DeFail& f) {
        de.fix(f);
        return err(de.message(f));
    }
}

// ================================================================================================

namespace detail {

// Unlike fmt_num, this form still shows that the number is a float: 5 becomes 5.0, and very large
// or small values get an exponent. Zero is answered early because shortest_digits wants a non-zero
// value; its sign is kept, as in -0.0.
std::string shortest_f64(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    std::string out = std::signbit(d) ? "-" : "";
    if (d == 0.0) return out + "0.0";
    std::string digits;
    int e = 0;
    shortest_digits(d, digits, e);
    const int len = static_cast<int>(digits.size());
    const int kk = e + 1;  // position of the decimal point
    const int k = kk - len;
    // kk is where the point falls and k how many zeros follow the digits. 1500 has digits 15 and e
    // 3, so kk is 4, k is 2 and the text is 1500.0. 1e15 has kk 16 and is still written out; 1e16
    // has kk 17 and takes the exponent form.
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        out += digits.substr(0, static_cast<size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Reached for kk from -4 to 0. 0.00001 has kk -4 and gets four zeros after the point;
        // 0.000001 has kk -5 and is written 1e-6 below.
        out += "0.";
        out.append(static_cast<size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (len > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'e';
        out += std::to_string(kk - 1);
    }
    return out;
}

std::string debug_quote(std::string_view s) {
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case 0: out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\u{";
                    if (c >= 16) out += hex[c >> 4];
                    out += hex[c & 15];
                    out += '}';
                } else if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(s[i + 1]) <= 0x9f) {
                    // C1 control characters
                    unsigned char c2 = static_cast<unsigned char>(s[i + 1]);
                    out += "\\u{";
                    out += hex[c2 >> 4];
                    out += hex[c2 & 15];
                    out += '}';
                    ++i;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

// Names a value for error messages. Scalars show their content, while arrays and objects give only
// their kind, so the message does not grow with the size of a container.
std::string describe(const JsonValue& v) {
    switch (v.type()) {
        case JsonType::Null: return "null";
        case JsonType::Bool: return v.as_bool() ? "boolean `true`" : "boolean `false`";
        case JsonType::Int: return "integer `" + std::to_string(v.as_int()) + "`";
        case JsonType::UInt: return "integer `" + std::to_string(v.as_uint()) + "`";
        case JsonType::Float: return "floating point `" + shortest_f64(v.as_double()) + "`";
        case JsonType::String: return "string " + debug_quote(v.as_string());
        case JsonType::Array: return "sequence";
        case JsonType::Object: return "map";
    }
    return "null";
}

// Lists accepted names for a message: one name stands alone, two are joined by "or", and three or
// more follow "one of", separated by commas.
std::string one_of(std::span<const std::string_view> names) {
    std::string out;
    if (names.size() == 1) return "`" + std::string(names[0]) + "`";
    if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    out = "one of ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += "`";
        out += names[i];
        out += "`";
    }
    return out;
}

// Goes through to_value so that a number read from text is worded exactly like one held in a tree.
std::string Num::describe() const { return detail::describe(to_value()); }

// ---- TextDe ------------------------------------------------------------------------------------------

std::string TextDe::message(const DeFail& f) const {
    size_t pos = f.pos < 0 ? i_ : std::min(static_cast<size_t>(f.pos), s_.size());
    // The offending byte is the one before `pos` (the first byte of an empty text): its line and
    // column, both counted from 1. A newline belongs to the line it ends.
    const size_t at = pos == 0 ? 0 : pos - 1;
    size_t line = 1, col = 1;
    for (size_t k = 0; k < at; ++k) {
        if (s_[k] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return f.msg + " at line " + std::to_string(line) + " column " + std::to_string(col);
}

void TextDe::end() {
    if (peek_ws() >= 0) peek_error("trailing characters");
}

void TextDe::ident(std::string_view rest) {
    // The caller has consumed the first letter, which is why null is checked with "ull". What
    // follows the word is not looked at: in "nullx" the x is left for the next reader to refuse.
    for (char want : rest) {
        if (i_ >= s_.size()) error_here("EOF while parsing a value");
        char got = s_[i_++];
        if (got != want) error_here("expected ident");
    }
}

Num TextDe::number() {
    // Reads s_[i_] without a bounds check, so callers must first have peeked a minus or a digit.
    if (s_[i_] == '-') {
        ++i_;
        return integer(false);
    }
    return integer(true);
}

Num TextDe::integer(bool positive) {
    // For a negative number the minus is already consumed; stepping back one keeps it in tok, so
    // the float conversion sees the sign.
    const size_t start = positive ? i_ : i_ - 1;
    if (i_ >= s_.size()) error_here("EOF while parsing a value");
    char first = s_[i_++];
    if (first == '0') {
        // A leading zero must stand alone in the integer part: 0, 0.5 and 0e1 pass, 01 is refused.
        if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') peek_error("invalid number");
    } else if (first < '1' || first > '9') {
        error_here("invalid number");
    }
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    const size_t int_end = i_;
    bool is_float = false;
    if (i_ < s_.size() && s_[i_] == '.') {
        is_float = true;
        ++i_;
        // At least one digit must follow the point. from_chars would accept "1.", so the grammar
        // has to be enforced here, before any conversion.
        if (i_ >= s_.size()) peek_error("EOF while parsing a value");
        if (s_[i_] < '0' || s_[i_] > '9') peek_error("invalid number");
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
        is_float = true;
        ++i_;
        if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
        if (i_ >= s_.size()) error_here("EOF while parsing a value");
        char c = s_[i_++];
        if (c < '0' || c > '9') error_here("invalid number");
        while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    }
    Num n;
    std::string_view tok = s_.substr(start, i_ - start);
    if (!is_float) {
        std::string_view digits = s_.substr(positive ? start : start + 1, int_end - (positive ? start : start + 1));
        uint64_t mag = 0;
        // The digits are read without their sign into an unsigned magnitude. If that does not fit
        // in 64 bits, the whole token is read again as a double below: 18446744073709551616
        // becomes about 1.8e19.
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), mag);
        if (r.ec == std::errc()) {
            if (positive) {
                n.kind = Num::U64;
                n.u = mag;
                return n;
            }
            if (mag == 0) {  // "-0" reads as the float -0.0
                n.kind = Num::F64;
                n.d = -0.0;
                return n;
            }
            if (mag <= static_cast<uint64_t>(INT64_MAX) + 1) {
                n.kind = Num::I64;
                // 2^63 does not exist as a positive int64_t, so it is mapped to INT64_MIN instead
                // of being negated. A larger magnitude, such as -9223372036854775809, goes on to
                // the float path.
                n.i = mag == static_cast<uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<int64_t>(mag);
                return n;
            }
        }
        // Too large for a 64-bit integer: becomes a float.
    }
    n.kind = Num::F64;
    double d = 0.0;
    auto r = std::from_chars(tok.data(), tok.data() + tok.size(), d);
    // from_chars gives the same code for too large and too small and leaves d untouched, so the
    // token is scanned again to tell the two apart: too large is an error, too small becomes zero.
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: decide by the decimal magnitude.
        long long mag = 0;
        size_t p = positive ? 0 : 1;
        bool seen_nonzero = false;
        long long int_digits = 0, lead_frac_zeros = 0;
        for (; p < tok.size() && tok[p] >= '0' && tok[p] <= '9'; ++p) {
            if (tok[p] != '0') seen_nonzero = true;
            if (seen_nonzero) ++int_digits;
        }
        if (p < tok.size() && tok[p] == '.') {
            for (++p; p < tok.size() && tok[p] >= '0' && tok[p] <= '9'; ++p) {
                if (!seen_nonzero && tok[p] == '0') ++lead_frac_zeros;
                else seen_nonzero = true;
            }
        }
        long long ex = 0;
        if (p < tok.size() && (tok[p] == 'e' || tok[p] == 'E')) {
            ++p;
            bool neg = false;
            if (p < tok.size() && (tok[p] == '+' || tok[p] == '-')) neg = tok[p++] == '-';
            for (; p < tok.size(); ++p) {
                // ex stops growing once it reaches nine digits, so an exponent of any length
                // cannot overflow it.
                if (ex < 100000000) ex = ex * 10 + (tok[p] - '0');
            }
            if (neg) ex = -ex;
        }
        // mag estimates where the first non-zero digit lies relative to the point. 1e400 gives 1 +
        // 400 = 401, so it is an overflow; 0.001e-400 gives -2 - 400 = -402, so it reads as zero
        // with its sign kept.
        mag = (int_digits > 0 ? int_digits : -lead_frac_zeros) + ex;
        if (mag > 0) error_here("number out of range");
        d = positive ? 0.0 : -0.0;
    } else if (r.ec != std::errc() || !std::isfinite(d)) {
        error_here("number out of range");
    }
    n.d = d;
    return n;
}

// Reads exactly four hex digits, in either case, and leaves the index after them; 00e9 gives 0xE9.
// Surrogates are returned as they are, and parse_str pairs them.
uint16_t TextDe::hex4() {
    uint16_t n = 0;
    for (int k = 0; k < 4; ++k) {
        if (i_ >= s_.size()) {
            i_ = s_.size();
            error_here("EOF while parsing a string");
        }
        char c = s_[i_++];
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else error_here("invalid escape");
        n = static_cast<uint16_t>(n * 16 + v);
    }
    return n;
}

// Starts after the opening quote and consumes the closing one. Plain stretches are copied in one
// append; the inner loop stops only at a quote, a backslash, a control byte or the end of the
// text.
std::string TextDe::parse_str() {
    std::string out;
    for (;;) {
        size_t run = i_;
        while (i_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[i_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++i_;
        }
        out.append(s_.substr(run, i_ - run));
        if (i_ >= s_.size()) error_here("EOF while parsing a string");
        char c = s_[i_++];
        if (c == '"') break;
        if (c != '\\') error_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (i_ >= s_.size()) error_here("EOF while parsing a string");
        char e = s_[i_++];
        switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint16_t n1 = hex4();
                uint32_t cp = n1;
                if (n1 >= 0xDC00 && n1 <= 0xDFFF) error_here("lone leading surrogate in hex escape");
                if (n1 >= 0xD800 && n1 <= 0xDBFF) {
                    if (i_ >= s_.size()) error_here("EOF while parsing a string");
                    if (s_[i_] != '\\') {
                        // Steps over the unexpected byte first, because message() points at the
                        // byte before the position.
                        ++i_;
                        error_here("unexpected end of hex escape");
                    }
                    ++i_;
                    if (i_ >= s_.size()) error_here("EOF while parsing a string");
                    if (s_[i_] != 'u') {
                        ++i_;
                        error_here("unexpected end of hex escape");
                    }
                    ++i_;
                    uint16_t n2 = hex4();
                    if (n2 < 0xDC00 || n2 > 0xDFFF) error_here("lone leading surrogate in hex escape");
                    cp = ((static_cast<uint32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
                }
                append_utf8(out, cp);
                break;
            }
            default: error_here("invalid escape");
        }
    }
    // Raw bytes were copied above without a check, so the finished string is checked once here. A
    // bad sequence is therefore reported after the closing quote, not where it stands.
    if (!is_valid_utf8(out)) error_here("invalid unicode code point");
    return out;
}

// Does not return: it reads the value that was found so that the error can name it. If that value
// is itself malformed, its syntax error is thrown instead. For a list or an object only the
// opening bracket is read. Callers skip whitespace beforehand, since this uses peek().
void TextDe::peek_invalid_type(std::string_view expected) {
    std::string found;
    int c = peek();
    switch (c) {
        case 'n': ++i_; ident("ull"); found = "null"; break;
        case 't': ++i_; ident("rue"); found = "boolean `true`"; break;
        case 'f': ++i_; ident("alse"); found = "boolean `false`"; break;
        case '"': ++i_; found = "string " + debug_quote(parse_str()); break;
        case '[': ++i_; found = "sequence"; break;  // the bracket is the offending character
        case '{': ++i_; found = "map"; break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                found = number().describe();
                break;
            }
            peek_error("expected value");
    }
    error_here(invalid_type(found, expected));
}

// Returns false in front of the closing brace, which end_map() consumes. first must start as true;
// it lets the first key come without a comma and makes one necessary before each later key.
bool TextDe::next_key(bool& first, std::string& key) {
    int c = peek_ws();
    if (c == '}') return false;
    if (c == ',' && !first) {
        ++i_;
        c = peek_ws();
    } else if (c >= 0) {
        // On the first call any byte gets through here, so "{," is reported below as a key that is
        // not a string, not as a missing comma.
        if (first) first = false;
        else peek_error("expected `,` or `}`");
    } else {
        peek_error("EOF while parsing an object");
    }
    if (c == '"') {
        ++i_;
        key = parse_str();
        return true;
    }
    if (c == '}') peek_error("trailing comma");
    if (c >= 0) peek_error("key must be a string");
    peek_error("EOF while parsing a value");
}

void TextDe::colon() {
    int c = peek_ws();
    if (c == ':') {
        ++i_;
        return;
    }
    if (c >= 0) peek_error("expected `:`");
    peek_error("EOF while parsing an object");
}

// Returns true with the index in front of an element, and false in front of the closing bracket,
// which it leaves for end_seq(). In "[1,]" the comma is consumed before the bracket is seen, hence
// the separate trailing comma error.
bool TextDe::has_next_element(bool& first) {
    int c = peek_ws();
    if (c < 0) peek_error("EOF while parsing a list");
    if (c == ']') return false;
    if (first) {
        first = false;
        return true;
    }
    if (c == ',') {
        ++i_;
        c = peek_ws();
        if (c == ']') peek_error("trailing comma");
        if (c < 0) peek_error("EOF while parsing a value");
        return true;
    }
    peek_error("expected `,` or `]`");
}

// Also covers a reader that stopped early: if two elements were taken from [1,2,3], the comma is
// found here and the third element is reported as trailing characters.
void TextDe::end_seq() {
    int c = peek_ws();
    if (c == ']') {
        ++i_;
        return;
    }
    if (c == ',') {
        ++i_;
        if (peek_ws() == ']') peek_error("trailing comma");
        peek_error("trailing characters");
    }
    if (c >= 0) peek_error("trailing characters");
    peek_error("EOF while parsing a list");
}

void TextDe::end_map() {
    int c = peek_ws();
    if (c == '}') {
        ++i_;
        return;
    }
    // Reached when the reader of the object stopped before its closing brace; a comma gets this
    // error whatever follows it.
    if (c == ',') peek_error("trailing comma");
    if (c >= 0) peek_error("trailing characters");
    peek_error("EOF while parsing an object");
}

double TextDe::f64() {
    try {
        int c = peek_ws();
        if (c < 0) peek_error("EOF while parsing a value");
        // Integers are accepted and widened, so 3 and 3.0 read the same.
        if (c == '-' || (c >= '0' && c <= '9')) return number().as_double();
        peek_invalid_type("f64");
    } catch (DeFail& f) {
        fix(f);
        throw;
    }
}

uint64_t TextDe::uint(uint64_t max, std::string_view name) {
    int c = peek_ws();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c == '-' || (c >= '0' && c <= '9')) {
        Num n = number();
        // Only a non-negative integer up to max passes. With max 255, 256 and -1 are invalid
        // values, while 3.0, -0 and integers too large for 64 bits are floats by now and count as
        // an invalid type.
        if (n.kind == Num::U64 && n.u <= max) return n.u;
        if (n.kind == Num::F64) error_here(invalid_type(n.describe(), name));
        error_here(invalid_value(n.describe(), name));
    }
    peek_invalid_type(name);
}

bool TextDe::boolean() {
    int c = peek_ws();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c == 't') {
        ++i_;
        ident("rue");
        return true;
    }
    if (c == 'f') {
        ++i_;
        ident("alse");
        return false;
    }
    peek_invalid_type("a boolean");
}

std::string TextDe::string() {
    int c = peek_ws();
    if (c < 0) peek_error("EOF while parsing a value");
    if (c == '"') {
        ++i_;
        return parse_str();
    }
    peek_invalid_type("a string");
}

// Consumes a null and returns true; otherwise only whitespace is skipped and the value is left for
// the next reader. End of text also gives false, so that reader reports it. A value starting with
// n that is not null fails here.
bool TextDe::option_none() {
    if (peek_ws() == 'n') {
        ++i_;
        ident("ull");
        return true;
    }
    return false;
}

// Builds a tree from whatever value comes next, calling itself for nested ones. Whatever follows
// the value is left unread, so parse_json still has to call end().
JsonValue TextDe::any() {
    int c = peek_ws();
    if (c < 0) peek_error("EOF while parsing a value");
    switch (c) {
        case 'n':
            ++i_;
            ident("ull");
            return JsonValue();
        case 't':
            ++i_;
            ident("rue");
            return JsonValue(true);
        case 'f':
            ++i_;
            ident("alse");
            return JsonValue(false);
        case '"': ++i_; return JsonValue(parse_str());
        case '[': {
            JsonArray a;
            seq("any value", [&](SeqAcc& acc) {
                while (acc.next()) a.push_back(any());
            });
            return JsonValue(std::move(a));
        }
        case '{': {
            JsonObject o;
            structure("any value", [&](MapAcc& acc) {
                std::string key;
                while (acc.next_key(key)) {
                    JsonValue v = acc.value().any();
                    // Repeated keys are kept in document order; find() and sorted_members() later
                    // pick the last. key is moved from here and filled again by next_key.
                    o.push_back(JsonMember{std::move(key), std::move(v)});
                }
            }, [](SeqAcc&) {});
            return JsonValue(std::move(o));
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) return number().to_value();
            peek_error("expected value");
    }
}

void TextDe::ignore() {
    int c = peek_ws();
    if (c < 0) peek_error("EOF while parsing a value");
    switch (c) {
        case 'n': ++i_; ident("ull"); return;
        case 't': ++i_; ident("rue"); return;
        case 'f': ++i_; ident("alse"); return;
        case '"': ++i_; parse_str(); return;
        case '[':
            seq("any value", [&](SeqAcc& acc) {
                while (acc.next()) ignore();
            });
            return;
        case '{':
            structure("any value", [&](MapAcc& acc) {
                std::string key;
                while (acc.next_key(key)) acc.value().ignore();
            }, [](SeqAcc&) {});
            return;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                // Unknown fields are only checked for syntax, not for range.
                try {
                    number();
                } catch (DeFail& f) {
                    // number() has consumed the whole token before it reports the range, so
                    // reading can simply go on: 1e400 in an ignored field passes, 01 does not. The
                    // failure is recognised by its text, which must stay equal to the one thrown
                    // in integer().
                    if (f.msg != "number out of range") throw;
                }
                return;
            }
            peek_error("expected value");
    }
}

// Accepts "name" or {"name": null} and returns the index of the name in names, so the order of
// names is part of the contract with the caller.
int TextDe::plain_enum(std::span<const std::string_view> names) {
    try {
        int c = peek_ws();
        if (c < 0) peek_error("EOF while parsing a value");
        if (c == '"') {
            ++i_;
            std::string s = parse_str();
            int idx = find_name(names, s);
            if (idx < 0) error_here(unknown_variant(s, names));
            return idx;
        }
        if (c == '{') {
            enter();
            ++i_;
            c = peek_ws();
            if (c == '}') {
                ++i_;
                // The closing brace of an empty object is consumed first, so the error is placed
                // on it.
                error_here(invalid_value("map", "map with a single key"));
            }
            if (c < 0) peek_error("EOF while parsing an object");
            if (c != '"') peek_error("key must be a string");
            ++i_;
            std::string s = parse_str();
            int idx = find_name(names, s);
            if (idx < 0) error_here(unknown_variant(s, names));
            colon();
            // The form with braces carries no data, so anything but null after the colon is
            // refused.
            if (!option_none()) peek_invalid_type("unit");
            c = peek_ws();
            if (c == '}') {
                ++i_;
                // Gives back the nesting level taken by enter(). The error paths do not, as the
                // exception ends the read.
                ++depth_;
                return idx;
            }
            if (c < 0) peek_error("EOF while parsing an object");
            error_here(invalid_value("map", "map with a single key"));
        }
        peek_invalid_type("string or map");
    } catch (DeFail& f) {
        fix(f);
        throw;
    }
}

// Reads a value whose kind is named by a tag field. The tag may stand anywhere in the object, so
// the other fields are buffered as a JsonValue until the kind is known; out.index is the position
// of the tag in names. The array form has the tag as its first element.
Tagged TextDe::tagged(std::string_view tag, std::span<const std::string_view> names, std::string_view expected) {
    Tagged out;
    auto read_tag = [&]() -> int {
        int c = peek_ws();
        if (c < 0) peek_error("EOF while parsing a value");
        if (c != '"') {
            try {
                peek_invalid_type("variant identifier");
            } catch (DeFail& f) {
                fix(f);
                throw;
            }
        }
        ++i_;
        std::string s = parse_str();
        int idx = find_name(names, s);
        if (idx < 0) error_here(unknown_variant(s, names));
        return idx;
    };
    structure(
        expected,
        [&](MapAcc& acc) {
            JsonObject rest;
            bool have_tag = false;
            std::string key;
            while (acc.next_key(key)) {
                if (key == tag) {
                    // Checked before the value is read, so a second tag fails even when it repeats
                    // the same name.
                    if (have_tag) fail(duplicate_field(tag));
                    // Called only to move on to the value; read_tag then reads it straight from
                    // the text.
                    acc.value();
                    out.index = read_tag();
                    have_tag = true;
                } else {
                    JsonValue v = acc.value().any();
                    rest.push_back(JsonMember{std::move(key), std::move(v)});
                }
            }
            if (!have_tag) fail(missing_field(tag));
            out.content = JsonValue(std::move(rest));
        },
        [&](SeqAcc& acc) {
            if (!acc.next()) fail(missing_field(tag));
            out.index = read_tag();
            JsonArray rest;
            while (acc.next()) rest.push_back(any());
            // The elements after the tag become an array of their own: ["a", 1, 2] gives the index
            // of a and the content [1, 2].
            out.content = JsonValue(std::move(rest));
        });
    return out;
}

// ---- ValueDe ------------------------------------------------------------------------------------------

std::vector<const JsonMember*> ValueDe::members() const {
    // Without content_ the members come sorted with the last of each repeated key, so a duplicate
    // cannot be noticed. With it they come in document order, repeats included. v_ must be an
    // object in that case.
    if (!content_) return v_->sorted_members();
    std::vector<const JsonMember*> out;
    for (const auto& m : v_->as_object()) out.push_back(&m);
    return out;
}

double ValueDe::f64() {
    if (!v_->is_number()) fail(invalid_type(describe(*v_), "f64"));
    return v_->as_double();
}

uint64_t ValueDe::uint(uint64_t max, std::string_view name) {
    switch (v_->type()) {
        case JsonType::UInt:
            if (v_->as_uint() <= max) return v_->as_uint();
            fail(invalid_value(describe(*v_), name));
        // Refused whatever its value. The text parser produces Int only for negative numbers, as
        // non-negative ones that fit become UInt.
        case JsonType::Int: fail(invalid_value(describe(*v_), name));
        default: fail(invalid_type(describe(*v_), name));
    }
}

bool ValueDe::boolean() {
    if (!v_->is_bool()) fail(invalid_type(describe(*v_), "a boolean"));
    return v_->as_bool();
}

std::string ValueDe::string() {
    if (!v_->is_string()) fail(invalid_type(describe(*v_), "a string"));
    return v_->as_string();
}

int ValueDe::plain_enum(std::span<const std::string_view> names) {
    if (v_->is_string()) {
        int idx = find_name(names, v_->as_string());
        if (idx < 0) fail(unknown_variant(v_->as_string(), names));
        return idx;
    }
    if (v_->is_object()) {
        auto ms = members();
        // The count is taken after members(), so without content_ a key repeated twice still
        // counts as one.
        if (ms.size() != 1) fail(invalid_value("map", "map with a single key"));
        int idx = find_name(names, ms[0]->key);
        if (idx < 0) fail(unknown_variant(ms[0]->key, names));
        if (!ms[0]->value.is_null()) fail(invalid_type(describe(ms[0]->value), "unit"));
        return idx;
    }
    fail(invalid_type(describe(*v_), "string or map"));
}

Tagged ValueDe::tagged(std::string_view tag, std::span<const std::string_view> names, std::string_view expected) {
    Tagged out;
    // Takes the tag's value as an argument because it comes from a member or from an array
    // element, and both must fail with the same messages.
    auto read_tag = [&](const JsonValue& t) -> int {
        if (!t.is_string()) fail(invalid_type(describe(t), "variant identifier"));
        int idx = find_name(names, t.as_string());
        if (idx < 0) fail(unknown_variant(t.as_string(), names));
        return idx;
    };
    if (v_->is_object()) {
        JsonObject rest;
        bool have_tag = false;
        for (const JsonMember* m : members()) {
            if (m->key == tag) {
                // Can only happen when members() keeps repeats, that is with content_ set.
                if (have_tag) fail(duplicate_field(tag));
                out.index = read_tag(m->value);
                have_tag = true;
            } else {
                // Copies the member, so the content in the result does not depend on the tree
                // being read.
                rest.push_back(*m);
            }
        }
        if (!have_tag) fail(missing_field(tag));
        out.content = JsonValue(std::move(rest));
        return out;
    }
    if (v_->is_array()) {
        const auto& a = v_->as_array();
        if (a.empty()) fail(missing_field(tag));
        out.index = read_tag(a[0]);
        // Everything after the tag, copied into a new array; an array holding only the tag gives
        // an empty one, not a null.
        out.content = JsonValue(JsonArray(a.begin() + 1, a.end()));
        return out;
    }
    fail(invalid_type(describe(*v_), expected));
}

}  // namespace detail
}  // namespace vrl::model
