#include "image/decode.hpp"

#include <new>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/file_bytes.hpp"
#include "image/heif_decode.hpp"

namespace vrl::image {

namespace {

bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

Result<DecodedImage> decode_by_extension(const std::string& path, const std::string& ext,
                                         const std::vector<uint8_t>* bytes) {
    enum class Kind { Jpeg, Png, Tiff, Webp, Heif } kind;
    if (ext == "jpg" || ext == "jpeg") kind = Kind::Jpeg;
    else if (ext == "png") kind = Kind::Png;
    else if (ext == "tif" || ext == "tiff") kind = Kind::Tiff;
    else if (ext == "webp") kind = Kind::Webp;
    else if (ext == "heic" || ext == "heif") kind = Kind::Heif;
    else if (ext.empty()) return err("The image format could not be determined");
    else return err(fmt::format("The image format could not be determined from the extension \".{}\"", ext));

    if (kind == Kind::Heif) return decode_heif_primary(path);

    std::vector<uint8_t> own;
    if (!bytes) {
        auto r = read_file_bytes(path);
        if (!r) return err(r.error());
        own = std::move(r).value();
        bytes = &own;
    }
    const uint8_t* d = bytes->data();
    const size_t n = bytes->size();
    switch (kind) {
        case Kind::Jpeg: return detail::decode_jpeg(d, n);
        case Kind::Png: return detail::decode_png(d, n);
        case Kind::Tiff: return detail::decode_tiff(d, n);
        case Kind::Webp: return detail::decode_webp(d, n);
        case Kind::Heif: break;
    }
    return err("The image format could not be determined");
}

}  // namespace

std::string file_extension(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..") return {};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string_view ext = name.substr(dot + 1);
    if (!valid_utf8(ext)) return {};
    std::string out(ext);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

Result<DecodedImage> load_rgb_image(const std::string& path) {
    try {
        const std::string ext = file_extension(path);
        if (ext == "jpg" || ext == "jpeg") {
            auto bytes = read_file_bytes(path);
            if (bytes) {
                auto img = detail::decode_jpeg_turbo(bytes->data(), bytes->size());
                if (img) return img;
                // TurboJPEG reports nothing of its own; the decoder below gives the message.
                return decode_by_extension(path, ext, &bytes.value());
            }
        }
        return decode_by_extension(path, ext, nullptr);
    } catch (const std::bad_alloc&) {
        return err("Not enough memory to decode the image");
    }
}

}  // namespace vrl::image
