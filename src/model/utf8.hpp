#pragma once
// UTF-8 in one place: the strict form (no overlongs, surrogates or values past U+10FFFF).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrl::model {

// Decodes the code point at s[i] (i < s.size()) and gives its length. On ill-formed input cp is -1
// and the length is that of the maximal ill-formed subpart (at least 1).
size_t decode_utf8(std::string_view s, size_t i, int32_t& cp);

bool is_valid_utf8(std::string_view s);

// Each maximal ill-formed subpart becomes one U+FFFD.
std::string lossy_utf8(std::string_view s);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, uint32_t cp);

}  // namespace vrl::model
