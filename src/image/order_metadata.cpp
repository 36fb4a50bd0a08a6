/*
 * Collects order data from an image's embedded text or from its file name. read_order_metadata
 * tries the JPEG comment, then two EXIF fields, and hands each text to parse_order_text until one
 * yields a complete order. parse_order_file_name stands apart: read_order_metadata does not call
 * it, so a caller that wants the file name as a fallback has to ask for it. Failures of all kinds
 * come back as an empty optional, without a reason.
 */
#include "image/order_metadata.hpp"

#include <cstring>

#include "image/buffered_file.hpp"
#include "model/numeric.hpp"
#include "model/path_text.hpp"
#include "model/utf8.hpp"

namespace vrl::image {
namespace {

std::string_view trim_char(std::string_view s, char c) {
    while (!s.empty() && s.front() == c) s.remove_prefix(1);
    while (!s.empty() && s.back() == c) s.remove_suffix(1);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The pieces are views into s, which must outlive them. Empty pieces are kept, and an empty s
// gives one empty piece.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (true) {
        const size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, at - start));
        start = at + 1;
    }
}

bool all_ascii(std::string_view s, int (*pred)(int)) {
    // Empty text fails, so "pos" without a number is refused in parse_order_file_name.
    if (s.empty()) return false;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80 || !pred(static_cast<unsigned char>(c))) return false;
    return true;
}
int ascii_digit(int c) { return c >= '0' && c <= '9'; }
int ascii_alnum(int c) { return ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string ascii_upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}

// The first comment segment of a JPEG, within the first 5,000,000 bytes.
std::optional<OrderMetadata> from_jpeg_comment(const std::string& path) {
    BufferedFile f;
    if (!f.open(path)) return std::nullopt;
    uint8_t b[2];
    if (!f.read(b, 2) || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    uint64_t n = 2;
    // n counts the bytes passed so far and is checked before a segment is read, so a comment that
    // starts below the limit is still read whole.
    while (n <= 4'999'999) {
        if (!f.read(b, 2) || b[0] != 0xFF) return std::nullopt;
        if (b[1] == 0xFF) {
            n += 2;
            continue;
        }
        if (b[1] == 0xD9 || b[1] == 0xDA) return std::nullopt;
        uint8_t lb[2];
        if (!f.read(lb, 2)) return std::nullopt;
        const uint16_t len = static_cast<uint16_t>((lb[0] << 8) | lb[1]);
        if (len < 2) return std::nullopt;
        // The first comment decides: if it is not valid UTF-8 or not a full order, later comments
        // are not looked at and the caller goes on to EXIF.
        if (b[1] == 0xFE) {
            std::string text(len - 2u, '\0');
            if (!text.empty() && !f.read(text.data(), text.size())) return std::nullopt;
            if (!model::is_valid_utf8(text)) return std::nullopt;
            return parse_order_text(text);
        }
        if (f.tell() + (len - 2u) > f.size()) return std::nullopt;  // the discard would fail
        f.skip(len - 2u);
        n += uint64_t(len) + 2;
    }
    return std::nullopt;
}

}  // namespace

// Keys may come in any order, unknown ones are ignored, and a repeated key overrides the earlier
// value. "order=A1 | item=2 | customer=C7 | size=300x400" gives width 300 and height 400, taken as
// millimetres without conversion.
std::optional<OrderMetadata> parse_order_text(std::string_view text) {
    std::optional<std::string> order, item, customer;
    std::optional<std::pair<uint32_t, uint32_t>> size;
    for (std::string_view piece : split(text, '|')) {
        piece = model::trim_unicode_space(piece);
        if (starts_with(piece, "order=")) {
            order = std::string(model::trim_unicode_space(piece.substr(6)));
        } else if (starts_with(piece, "item=")) {
            item = std::string(model::trim_unicode_space(piece.substr(5)));
        } else if (starts_with(piece, "customer=")) {
            customer = std::string(model::trim_unicode_space(piece.substr(9)));
        } else if (starts_with(piece, "size=")) {
            const std::string_view rest = model::trim_unicode_space(piece.substr(5));
            const size_t x = rest.find('x');
            // A size that cannot be read is passed over and leaves an earlier good one in place.
            if (x == std::string_view::npos) continue;
            const auto w = model::parse_u32_decimal(model::trim_unicode_space(rest.substr(0, x)));
            const auto h = model::parse_u32_decimal(model::trim_unicode_space(rest.substr(x + 1)));
            if (w && h) size = std::make_pair(*w, *h);
        }
    }
    // Only presence counts here: "customer=" with nothing after it is an empty customer, not a
    // missing one.
    if (!order || !item || !customer || !size) return std::nullopt;
    return OrderMetadata{*order, *item, *customer, size->first, size->second};
}

std::optional<std::pair<uint32_t, uint32_t>> find_size_token(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) {
        const size_t x = t.find('x');
        // Each text is cut at its first x. "box" has no number in front of it, so the search moves
        // on to the next text.
        if (x == std::string::npos) continue;
        const auto w = model::parse_u32_decimal(std::string_view(t).substr(0, x));
        const auto h = model::parse_u32_decimal(std::string_view(t).substr(x + 1));
        if (w && h) return std::make_pair(*w, *h);
    }
    return std::nullopt;
}

// "WZK-1234-ab7-pos2-foto-60x80" gives order "WZK-1234-AB7", item "2", width 600 and height 800.
std::optional<OrderMetadata> parse_order_file_name(std::string_view file_name) {
    const std::string lower = model::unicode_lower(file_name);
    // The pieces point into lower, so it has to live as long as they are used.
    const auto pieces = split(lower, '-');
    // Four fixed pieces and at least one more that can hold the size.
    if (pieces.size() < 5) return std::nullopt;
    if (pieces[0] != "wzk") return std::nullopt;
    if (pieces[1].size() != 4 || !all_ascii(pieces[1], ascii_digit)) return std::nullopt;
    if (!all_ascii(pieces[2], ascii_alnum)) return std::nullopt;
    if (!starts_with(pieces[3], "pos") || !all_ascii(pieces[3].substr(3), ascii_digit)) return std::nullopt;
    std::vector<std::string> rest(pieces.begin() + 4, pieces.end());
    const auto size = find_size_token(rest);
    // The first size found must lie within 5 to 500 cm on both sides; if it does not, the name is
    // refused without trying later pieces. The range also keeps the conversion to millimetres
    // below from overflowing.
    if (!size || size->first < 5 || size->first > 500 || size->second < 5 || size->second > 500) return std::nullopt;
    OrderMetadata m;
    // The name was lower-cased for matching, so prefix and code are put back into capitals here.
    m.order = "WZK-" + ascii_upper(pieces[1]) + "-" + ascii_upper(pieces[2]);
    m.item = std::string(pieces[3].substr(3));
    m.width = size->first * 10;
    m.height = size->second * 10;
    return m;
}

std::optional<std::string> exif_text_field(const ExifData& exif, uint16_t tag, ExifDirectory dir) {
    const ExifField* f = exif.field(dir, tag);
    if (!f) return std::nullopt;
    std::string out;
    const std::string_view raw(reinterpret_cast<const char*>(f->value.data()), f->value.size());
    if (f->type == ExifType::Ascii) {
        std::string joined;
        // An ASCII value can hold several NUL-terminated strings. They are joined without a
        // separator, and a piece that is not valid UTF-8 is dropped while the others stay.
        for (std::string_view piece : split(raw, '\0'))
            if (model::is_valid_utf8(piece)) joined.append(piece);
        out = std::string(trim_char(model::trim_unicode_space(joined), '"'));
    } else if (f->type == ExifType::Undefined) {
        std::string_view body = raw;
        // UserComment starts with an eight-byte character code, which is not part of the text. A
        // value of eight bytes or fewer is kept whole.
        if (body.size() > 8 && (starts_with(body, "ASCII") || starts_with(body, "UNICODE") ||
                                body.substr(0, 8) == std::string_view("\0\0\0\0\0\0\0\0", 8)))
            body.remove_prefix(8);
        const std::string text = model::lossy_utf8(body);
        std::string_view v = model::trim_unicode_space(text);
        // Spaces can sit in front of NUL padding, hence the second space trim: "abc \0\0" becomes
        // "abc " here and "abc" after it. Quotes go last, once they are the outermost characters.
        v = trim_char(v, '\0');
        v = model::trim_unicode_space(v);
        out = std::string(trim_char(v, '"'));
    } else {
        return std::nullopt;
    }
    // Text that was only padding or quotes counts as absent.
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<OrderMetadata> read_order_metadata(const std::string& path) {
    // A file that is not a JPEG fails the check of its first two bytes in there and comes here to
    // EXIF.
    if (auto m = from_jpeg_comment(path)) return m;
    auto exif = read_exif(path);
    if (!exif) return std::nullopt;
    // A UserComment that exists but holds no full order does not end the search; ImageDescription
    // is still tried.
    if (auto t = exif_text_field(*exif, ExifTag::UserComment, ExifDirectory::Exif))
        if (auto m = parse_order_text(*t)) return m;
    if (auto t = exif_text_field(*exif, ExifTag::ImageDescription, ExifDirectory::Primary))
        if (auto m = parse_order_text(*t)) return m;
    return std::nullopt;
}

}  // namespace vrl::image
