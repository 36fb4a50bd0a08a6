/*
 * Decodes, checks, repairs and writes UTF-8, with one strict decoder behind both the validity test
 * and the repair. Both walk the text by adding the length the decoder returns, which is at least 1
 * even on bad input, so the walk ends. The encoder stands apart and does not check its argument.
 */
#include "model/utf8.hpp"

namespace vrl::model {

// Sample: E2 82 AC starts with v = 2, becomes 130 after 82 and 8364 (U+20AC) after AC, and returns
// 3.
size_t decode_utf8(std::string_view s, size_t i, int32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // The second byte's range is narrower after E0, ED, F0 and F4: that is what rules out
    // overlongs, surrogates and values past U+10FFFF.
    size_t need = 0;
    uint8_t lo = 0x80, hi = 0xBF;
    int32_t v = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        v = c & 0x1F;
    } else if (c == 0xE0) {
        need = 2;
        lo = 0xA0;
        v = c & 0x0F;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        need = 2;
        v = c & 0x0F;
    } else if (c == 0xED) {
        need = 2;
        hi = 0x9F;
        v = c & 0x0F;
    } else if (c == 0xF0) {
        need = 3;
        lo = 0x90;
        v = c & 0x07;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
        v = c & 0x07;
    } else if (c == 0xF4) {
        need = 3;
        hi = 0x8F;
        v = c & 0x07;
    } else {
        // 80 to C1 and F5 to FF cannot start a sequence.
        cp = -1;
        return 1;
    }
    size_t k = 1;
    for (; k <= need; ++k) {
        // Text that ends inside a sequence is ill-formed; k equals the bytes accepted so far, so a
        // trailing E2 82 gives 2.
        if (i + k >= s.size()) {
            cp = -1;
            return k;
        }
        const uint8_t d = b(i + k);
        const uint8_t l = (k == 1) ? lo : 0x80, h = (k == 1) ? hi : 0xBF;
        // The rejected byte is not counted, so the caller decodes it afresh: in E2 41 the first
        // call returns 1 and the 41 survives as a letter.
        if (d < l || d > h) {
            cp = -1;
            return k;
        }
        v = (v << 6) | (d & 0x3F);
    }
    cp = v;
    return k;
}

bool is_valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        int32_t cp;
        i += decode_utf8(s, i, cp);
        // Zero is a valid code point, hence the test for negative values.
        if (cp < 0) return false;
    }
    return true;
}

std::string lossy_utf8(std::string_view s) {
    std::string out;
    // Exact for well-formed text; one bad byte can grow to three, so the string may still have to
    // grow.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        int32_t cp;
        const size_t n = decode_utf8(s, i, cp);
        if (cp < 0) out += "\xEF\xBF\xBD";
        else out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

// The ranges pick the shortest form, the one decode_utf8 accepts. A surrogate would be written as
// three bytes that decode_utf8 then rejects, so callers must pass scalar values.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace vrl::model
