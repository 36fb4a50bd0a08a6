/*
 * Turns a finished sheet into a file on disk and encoded images back into pixels. Both write
 * overloads end in the one taking rows, which checks the JPEG size limit, hands the rows to the
 * writer for the chosen format and reads the file size once the write has succeeded. Reading goes
 * the other way: file bytes are loaded and passed to the same content-based decoder that callers
 * use for bytes in memory, while data URL text is only reduced to its bytes.
 */
#include "image/print_file.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>

#include "image/base64.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/file_bytes.hpp"
#include "image/jpeg_stamp.hpp"
#include "image/pdf_writer.hpp"
#include "image/sheet_rows.hpp"
#include "image/tiff_writer.hpp"
#include "model/atomic_file.hpp"

namespace vrl::image {

model::Result<model::ExportResult> write_print_file(const std::string& path, const image::RgbImage& sheet, uint32_t dpi,
                                                    const model::ExportConfig& export_config,
                                                    const std::optional<std::vector<uint8_t>>& icc_profile) {
    return write_print_file(path, SheetRows::of(sheet), dpi, export_config, icc_profile);
}

model::Result<model::ExportResult> write_print_file(const std::string& path, const SheetRows& sheet, uint32_t dpi,
                                                    const model::ExportConfig& export_config,
                                                    const std::optional<std::vector<uint8_t>>& icc_profile) {
    model::ExportResult r;
    r.output_path = path;
    r.width_px = sheet.width();
    r.height_px = sheet.height();
    // PDF is held to this limit too, since its page is a single JPEG; TIFF alone skips it. The
    // longer side decides, so 70000 x 100 is refused before anything is encoded or written.
    if (export_config.format != model::ExportFormat::Tiff && std::max(sheet.width(), sheet.height()) > 65535)
        return model::err(fmt::format("a JPEG image can be at most 65535 pixels a side, the sheet is {} x {}",
                                      sheet.width(), sheet.height()));
    switch (export_config.format) {
        case model::ExportFormat::Pdf: {
            // Only the sheet and dpi matter here: jpeg_quality and icc_profile have no effect on a
            // PDF.
            if (auto s = image::write_pdf(path, sheet, dpi); !s) return std::move(s).take_error();
            r.format = "PDF";
            break;
        }
        case model::ExportFormat::Jpeg: {
            // The JFIF density has 16 bits; a larger value would stamp a wrong print size.
            if (dpi > 65535)
                return model::err(fmt::format("{} dpi does not fit the JPEG density field (at most 65535 dpi)", dpi));
            // Written from TurboJPEG's buffer: the encoded file is not copied.
            image::JpegBuffer jpeg;
            if (model::Status st = image::compress_jpeg(sheet, export_config.jpeg_quality, jpeg); !st)
                return model::err(fmt::format("turbojpeg compress failed: {}", st.error()));
            // A view into the encoder's buffer, so jpeg must outlive every use of it below.
            const std::span<uint8_t> bytes(jpeg.data, jpeg.size);
            // The density is stamped in place before the branch, so the file carries it with or
            // without a profile. The cast cannot truncate after the check above.
            set_jpeg_dpi(bytes, static_cast<uint16_t>(dpi));
            model::Status s = icc_profile ? model::write_file_atomic(path, embed_icc_in_jpeg(bytes, *icc_profile))
                                          : model::write_file_atomic(path, bytes);
            if (!s) return std::move(s).take_error();
            r.format = "JPEG";
            break;
        }
        case model::ExportFormat::Tiff: {
            if (auto s = image::write_tiff(path, sheet, dpi, icc_profile, export_config.tiff_compression); !s)
                return std::move(s).take_error();
            r.format = "TIFF";
            break;
        }
    }
    // The error_code overload does not throw, so a size that cannot be read leaves the export a
    // success with size 0.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    r.file_size_bytes = ec ? 0 : size;
    return r;
}

model::Result<image::DecodedImage> decode_image_bytes(std::span<const uint8_t> b) {
    return image::decode_bytes(b.data(), b.size());
}

// The path serves only to load the bytes; its extension plays no part in choosing the decoder.
model::Result<image::DecodedImage> decode_image_file_by_content(const std::string& path) {
    auto bytes = image::read_file_bytes(path);
    if (!bytes) return std::move(bytes).take_error();
    return decode_image_bytes(*bytes);
}

model::Result<std::vector<uint8_t>> data_url_bytes(const std::string& text) {
    std::string_view body = text;
    // At most one prefix is removed, and the match is exact, including case:
    // "data:image/png;base64,AAAA" leaves "AAAA". Text shorter than a prefix simply fails to
    // match, as substr stops at the end.
    for (std::string_view prefix : {"data:image/jpeg;base64,", "data:image/png;base64,"}) {
        if (body.substr(0, prefix.size()) == prefix) {
            body.remove_prefix(prefix.size());
            break;
        }
    }
    auto bytes = image::base64_decode(body);
    if (!bytes) return model::err("Base64 decode failed: Invalid Base64 text");
    return std::move(*bytes);
}

}  // namespace vrl::image
