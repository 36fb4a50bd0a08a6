#include "image/decode.hpp"

#include <algorithm>
#include <new>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/file_bytes.hpp"
#include "image/heif_decode.hpp"
#include "image/image_header.hpp"
#include "image/path_text.hpp"
#include "model/utf8.hpp"

namespace vrl::image {

namespace {

Result<DecodedImage> decode_by_extension(const std::string& path, const std::string& ext,
                                         const std::vector<uint8_t>* bytes) {
    const std::optional<ImageFormat> kind = format_of_extension(ext);
    if (!kind) {
        if (ext.empty()) return err("The image format could not be determined");
        return err(fmt::format("The image format could not be determined from the extension \".{}\"", ext));
    }
    if (*kind == ImageFormat::Heic) return decode_heif_primary(path);

    std::vector<uint8_t> own;
    if (!bytes) {
        auto r = read_file_bytes(path);
        if (!r) return err(r.error());
        own = std::move(r).value();
        bytes = &own;
    }
    const uint8_t* d = bytes->data();
    const size_t n = bytes->size();
    switch (*kind) {
        case ImageFormat::Jpeg: return detail::decode_jpeg(d, n);
        case ImageFormat::Png: return detail::decode_png(d, n);
        case ImageFormat::Tiff: return detail::decode_tiff(d, n);
        case ImageFormat::WebP: return detail::decode_webp(d, n);
        case ImageFormat::Heic: break;
    }
    return err("The image format could not be determined");
}

}  // namespace

std::string file_extension(std::string_view path) {
    std::optional<std::string> ext = path_extension(path);
    if (!ext || !utf8::is_valid(*ext)) return {};
    for (char& c : *ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return *ext;
}

Result<DecodedImage> decode_bytes(const uint8_t* data, size_t size) {
    const std::optional<ImageFormat> f = format_of_content(data, std::min<size_t>(size, 12));
    if (f == ImageFormat::Jpeg) {
        auto turbo = detail::decode_jpeg_turbo(data, size);
        if (turbo) return turbo;
        return detail::decode_jpeg(data, size);
    }
    if (f == ImageFormat::Png) return detail::decode_png(data, size);
    if (f == ImageFormat::Tiff) return detail::decode_tiff(data, size);
    if (f == ImageFormat::WebP) return detail::decode_webp(data, size);
    return err("The image format could not be determined");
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
