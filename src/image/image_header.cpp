/*
 * Finds an image's pixel size by reading just enough of its header for the format at hand.
 * read_image_size looks at the first 12 bytes, lets format_of_content pick the format and falls
 * back on the caller's choice when that gives nothing. JPEG, PNG and WebP are then parsed from the
 * file that is already open, while TIFF and HEIC go by path to helpers that open it themselves. A
 * zero width or height is an error in the four readers here.
 */
#include "image/image_header.hpp"

#include <tiffio.h>
#include <webp/decode.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "image/buffered_file.hpp"
#include "image/byte_order.hpp"
#include "image/heif_decode.hpp"
#include "image/tiff_memory.hpp"

namespace vrl::image {
namespace {

// Walks the markers to the first start-of-frame; only segment headers are read.
model::Result<ImageSize> jpeg_size(BufferedFile& f) {
    uint8_t b[2];
    // The loop reads on from the current position, so it needs to stand at offset 2 after this
    // call, where the first marker begins.
    if (!f.read_at(0, b, 2) || b[0] != 0xFF || b[1] != 0xD8) return model::err("not a JPEG file");
    while (true) {
        if (!f.read(b, 1)) return model::err("JPEG file ends before its frame header");
        if (b[0] != 0xFF) return model::err("invalid JPEG marker");
        uint8_t m;
        do {
            if (!f.read(&m, 1)) return model::err("JPEG file ends before its frame header");
        } while (m == 0xFF);
        if (m == 0xD9 || m == 0xDA) return model::err("JPEG file has no frame header");
        // Restart markers and TEM stand alone with no length field; reading one here would take
        // the next marker's bytes for a length.
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;
        uint8_t lb[2];
        if (!f.read(lb, 2)) return model::err("JPEG file ends before its frame header");
        const uint16_t len = be16(lb);
        if (len < 2) return model::err("invalid JPEG segment length");
        // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) lie in the frame
        // header range but carry no image size.
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            uint8_t h[5];
            // Seven is the length field's own two bytes plus the five read here: precision,
            // height, width. For 08 0B B8 0F A0 the height is 0x0BB8 = 3000 and the width 0x0FA0 =
            // 4000.
            if (len < 7 || !f.read(h, 5)) return model::err("JPEG frame header is truncated");
            const uint32_t height = be16(h + 1), width = be16(h + 3);
            if (width == 0 || height == 0) return model::err("JPEG frame header has no image size");
            return ImageSize{width, height};
        }
        // The length counts its own two bytes, which are already read, so a segment of length 2
        // skips nothing. The check for len < 2 above keeps this from wrapping round.
        f.skip(len - 2u);
    }
}

model::Result<ImageSize> png_size(BufferedFile& f) {
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, chunk type 4, width 4,
    // height 4.
    uint8_t h[24];
    if (!f.read_at(0, h, 24) || std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) != 0) return model::err("not a PNG file");
    if (std::memcmp(h + 12, "IHDR", 4) != 0) return model::err("PNG file does not start with its IHDR chunk");
    const uint32_t w = be32(h + 16), hh = be32(h + 20);
    // PNG limits each side to 2^31 - 1.
    if (w == 0 || hh == 0 || w > 0x7FFFFFFFu || hh > 0x7FFFFFFFu)
        return model::err("PNG header has an invalid image size");
    return ImageSize{w, hh};
}

model::Result<ImageSize> webp_size(BufferedFile& f) {
    // The size sits in the first chunk's header (VP8, VP8L or VP8X).
    uint8_t h[64] = {};
    // A file shorter than 64 bytes is read only as far as it goes, and WebPGetFeatures is told
    // that length.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof h, f.size()));
    if (n < 12 || !f.read_at(0, h, n)) return model::err("not a WebP file");
    WebPBitstreamFeatures feat;
    const VP8StatusCode rc = WebPGetFeatures(h, n, &feat);
    if (rc != VP8_STATUS_OK || feat.width <= 0 || feat.height <= 0)
        return model::err(fmt::format("invalid WebP header (status {})", static_cast<int>(rc)));
    return ImageSize{static_cast<uint32_t>(feat.width), static_cast<uint32_t>(feat.height)};
}

// libtiff reads the first directory only; no strip is touched.
model::Result<ImageSize> tiff_size(const std::string& path) {
    std::string message;
    const detail::TiffFile tif = detail::open_tiff_file(path, &message);
    if (!tif) return model::err(message.empty() ? "cannot open TIFF file" : message);
    uint32_t w = 0, h = 0;
    // TIFFGetField returns 1 when the tag is there, so a missing width or length ends in the error
    // below and not in a size of 0.
    const bool ok =
        TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) == 1;
    if (!ok || w == 0 || h == 0) return model::err("TIFF file has no image size");
    return ImageSize{w, h};
}

}  // namespace

std::optional<ImageFormat> format_of_extension(std::string_view ext) {
    if (ext == "jpg" || ext == "jpeg") return ImageFormat::Jpeg;
    if (ext == "png") return ImageFormat::Png;
    if (ext == "tif" || ext == "tiff") return ImageFormat::Tiff;
    if (ext == "webp") return ImageFormat::WebP;
    if (ext == "heic" || ext == "heif") return ImageFormat::Heic;
    return std::nullopt;
}

std::optional<ImageFormat> format_of_content(const uint8_t* head, size_t n) {
    if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return ImageFormat::Jpeg;
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
    // Both byte orders of classic TIFF (*) and of BigTIFF (+).
    if (n >= 4 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0 ||
                   std::memcmp(head, "II+\0", 4) == 0 || std::memcmp(head, "MM\0+", 4) == 0))
        return ImageFormat::Tiff;
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return ImageFormat::WebP;
    if (n >= 8 && std::memcmp(head + 4, "ftyp", 4) == 0) return ImageFormat::Heic;
    return std::nullopt;
}

model::Result<ImageSize> read_image_size(const std::string& path, ImageFormat by_extension) {
    BufferedFile f;
    if (!f.open(path)) return model::err(f.error());
    uint8_t head[12] = {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(12, f.size()));
    // An empty file skips the read; with n = 0 no signature matches, so the extension picks the
    // reader that reports the error.
    if (n && !f.read_at(0, head, n)) return model::err("cannot read the file");
    // Content wins over the name: a PNG saved as .jpg goes to png_size.
    const ImageFormat fmt_ = format_of_content(head, n).value_or(by_extension);
    switch (fmt_) {
        case ImageFormat::Jpeg: return jpeg_size(f);
        case ImageFormat::Png: return png_size(f);
        case ImageFormat::WebP: return webp_size(f);
        // The helper opens the path itself, so this handle is given up first.
        case ImageFormat::Tiff: f.close(); return tiff_size(path);
        case ImageFormat::Heic: {
            // The shown size, as the converted JPEG and load_image have it.
            f.close();
            auto size = heif_primary_size(path);
            if (!size) return std::move(size).take_error();
            return ImageSize{size->first, size->second};
        }
    }
    return model::err("unknown image format");
}

}  // namespace vrl::image
