/*
 * Turns doubles into decimal text: to_chars supplies the shortest digits and a power of ten, and
 * fmt_num places the point or pads with zeros.
 */
#include "model/format.hpp"

#include <charconv>
#include <cmath>

namespace vrl::model {

void shortest_digits(double v, std::string& digits, int& exp10) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    size_t e = s.find('e');
    digits.clear();
    for (char c : s.substr(0, e))
        if (c != '.') digits += c;
    exp10 = 0;
    std::string_view es = s.substr(e + 1);
    bool neg = false;
    if (!es.empty() && (es[0] == '+' || es[0] == '-')) {
        neg = es[0] == '-';
        es.remove_prefix(1);
    }
    // from_chars takes no leading plus, so the sign is stripped by hand: e+21 leaves 21, e-07
    // leaves 07 and is negated to -7.
    std::from_chars(es.data(), es.data() + es.size(), exp10);
    if (neg) exp10 = -exp10;
}

std::string fmt_num(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    std::string out = std::signbit(v) ? "-" : "";
    if (v == 0.0) return out + "0";
    std::string digits;
    int exp10 = 0;
    shortest_digits(v, digits, exp10);
    const int len = static_cast<int>(digits.size());
    // 0.05 has digits 5 and exp10 -2, so point is -1 and one zero follows "0."; 600 has digits 6
    // and point 3, so two zeros are appended.
    const int point = exp10 + 1;  // digits before the decimal point
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<size_t>(-point), '0');
        out += digits;
    } else if (point < len) {
        out += digits.substr(0, static_cast<size_t>(point));
        out += '.';
        out += digits.substr(static_cast<size_t>(point));
    } else {
        out += digits;
        out.append(static_cast<size_t>(point - len), '0');
    }
    return out;
}

}  // namespace vrl::model
