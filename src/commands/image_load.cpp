/*
 * Reads facts about a source image and makes reduced JPEG previews of it, answering as JSON with
 * data URLs. Image information comes from headers and metadata without decoding pixels, apart from
 * HEIC, which is first converted to a JPEG. Previews also resolve HEIC first and then choose a
 * route by extension: JPEGs are decoded at a reduced scale, other formats are shrunk row by row
 * when too large, and a filmstrip thumbnail tries a TIFF's embedded JPEG before that. Failures
 * travel upwards as error results, and the outer functions wrap the finished values in JSON.
 */
#include "commands/image_load.hpp"

#include <sys/stat.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <new>

#include <fmt/format.h>

#include "image/buffered_file.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/decoders.hpp"
#include "image/encode.hpp"
#include "image/exif_reader.hpp"
#include "image/file_bytes.hpp"
#include "image/heic_convert.hpp"
#include "image/image_header.hpp"
#include "image/image_limits.hpp"
#include "image/order_metadata.hpp"
#include "image/resample.hpp"
#include "image/scaling.hpp"
#include "model/errors.hpp"
#include "model/file_read.hpp"
#include "model/numeric.hpp"
#include "model/path_text.hpp"
#include "model/utf8.hpp"

namespace vrl::commands {

using image::DecodedImage;
using image::ExifDirectory;
using model::ImageLoadError;

namespace {

// ---- image information ----

// The name load_image reports for a format.
std::string_view format_name(image::ImageFormat f) {
    switch (f) {
        case image::ImageFormat::Jpeg: return "JPEG";
        case image::ImageFormat::Png: return "PNG";
        case image::ImageFormat::Tiff: return "TIFF";
        case image::ImageFormat::WebP: return "WebP";
        case image::ImageFormat::Heic: return "HEIC";
    }
    return {};
}

// The extension lower-cased; empty when there is none (or it is not UTF-8).
std::string lower_extension(const std::string& path) {
    const auto ext = model::path_extension(path);
    if (!ext || !model::is_valid_utf8(*ext)) return {};
    return model::unicode_lower(*ext);
}

// A density of 0 means unknown; read_image_info then tries the JFIF header.
struct ExifFacts {
    double dpi_x = 0.0;
    double dpi_y = 0.0;
    std::optional<std::string> color_space;
};

ExifFacts exif_facts(const std::string& path) {
    ExifFacts f;
    auto exif = image::read_exif(path);
    if (!exif) return f;
    f.dpi_x = exif->first_rational(ExifDirectory::Primary, image::ExifTag::XResolution).value_or(0.0);
    f.dpi_y = exif->first_rational(ExifDirectory::Primary, image::ExifTag::YResolution).value_or(0.0);
    // Unit 3 means pixels per centimetre, so the values are converted to inches: 118 becomes
    // 299.72 dpi. A density that was missing stays 0.
    if (exif->first_unsigned(ExifDirectory::Primary, image::ExifTag::ResolutionUnit) == 3u) {
        f.dpi_x *= 2.54;
        f.dpi_y *= 2.54;
    }
    const auto cs = exif->first_unsigned(ExifDirectory::Exif, image::ExifTag::ColorSpace);
    // EXIF defines 1 as sRGB and 0xFFFF as uncalibrated; any other value leaves the name absent.
    if (cs == 1u) f.color_space = "sRGB IEC61966-2.1";
    else if (cs == 0xFFFFu) f.color_space = "Uncalibrated";
    return f;
}

// The JFIF density, looked for in at most 32 segments; false keeps what EXIF gave.
bool jfif_density(const std::string& path, double& dpi_x, double& dpi_y) {
    image::BufferedFile f;
    if (!f.open(path)) return false;
    uint8_t b[12];
    // Every JPEG starts with the marker FF D8; anything else is left alone, and the caller's two
    // densities stay untouched on each path that returns false.
    if (!f.read(b, 2) || b[0] != 0xFF || b[1] != 0xD8) return false;
    for (int seg = 0; seg < 32; ++seg) {
        // Four bytes are the segment's marker and its length. DA starts the compressed picture
        // data, after which no more header segments can be walked this way.
        if (!f.read(b, 4) || b[0] != 0xFF || b[1] == 0xDA) return false;
        // The length is big-endian and counts its own two bytes but not the marker, so a value
        // below 2 is malformed and would make the skip below wrap around.
        const uint16_t len = static_cast<uint16_t>((b[2] << 8) | b[3]);
        if (len < 2) return false;
        // A JFIF segment has at least 16 bytes by its length field: 2 for the length and 14 of
        // content. The first 12 of these hold the identifier, the version, the units and both
        // densities.
        if (b[1] == 0xE0 && len >= 16) {
            if (!f.read(b, 12)) return false;
            // Five bytes are compared so that the closing zero counts too; another APP0 segment,
            // such as JFXX, is skipped.
            if (std::memcmp(b, "JFIF\0", 5) == 0) {
                const uint8_t units = b[7];
                const uint16_t xd = static_cast<uint16_t>((b[8] << 8) | b[9]);
                const uint16_t yd = static_cast<uint16_t>((b[10] << 8) | b[11]);
                if (xd == 0 || yd == 0) return false;
                // Units 1 are dots per inch and 2 dots per centimetre. With 0 the two numbers give
                // just an aspect ratio, so no density is reported.
                if (units == 1) {
                    dpi_x = xd;
                    dpi_y = yd;
                    return true;
                }
                if (units == 2) {
                    dpi_x = xd * 2.54;
                    dpi_y = yd * 2.54;
                    return true;
                }
                return false;
            }
            // The length's 2 bytes and 12 content bytes are already consumed: for a length of 16,
            // 2 bytes remain to be skipped.
            f.skip(len - 14u);
            continue;
        }
        f.skip(len - 2u);
    }
    return false;
}

// ---- previews ----

model::Error read_failed(std::string why) { return ImageLoadError::read_failed(std::move(why)).error(); }

// With a null handle TurboJPEG gives its global error text, which is what a failed
// tjInitDecompress needs, as there is no handle to ask.
std::string tj_message(tjhandle tj) { return tjGetErrorStr2(tj); }

// Lets a unique_ptr own the decoder handle, so that every early return in the decoding functions
// releases it.
struct TjDeleter {
    void operator()(void* h) const {
        if (h) tjDestroy(h);
    }
};
using TjHandle = std::unique_ptr<void, TjDeleter>;

// Adobe's writers store CMYK inverted; the APP14 "Adobe" segment tells them apart.
bool has_adobe_marker(const uint8_t* data, size_t size) {
    // Starts behind the two-byte start marker and walks the segments; the loop condition keeps the
    // marker and length bytes inside the data.
    size_t pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const uint8_t m = data[pos + 1];
        // A marker may be preceded by any number of FF fill bytes, so the walk moves on one byte
        // until the real code follows.
        if (m == 0xFF) {
            ++pos;
            continue;
        }
        if (m == 0xDA || m == 0xD9) break;
        const size_t len = (size_t(data[pos + 2]) << 8) | data[pos + 3];
        if (len < 2) break;
        // Length 7 covers the length field and the five letters; pos + 9 covers the marker as
        // well, so the comparison stays within the buffer even if the segment is cut short.
        if (m == 0xEE && len >= 7 && pos + 9 <= size && std::memcmp(data + pos + 4, "Adobe", 5) == 0) return true;
        // The marker's 2 bytes are not part of the length: a segment at 2 with length 16 is
        // followed by one at 20.
        pos += 2 + len;
    }
    return false;
}

struct JpegHeader {
    int width = 0, height = 0, colorspace = 0;
};

model::Result<JpegHeader> jpeg_header(tjhandle tj, const std::vector<uint8_t>& bytes) {
    JpegHeader h;
    int subsamp = 0;
    if (tjDecompressHeader3(tj, bytes.data(), static_cast<unsigned long>(bytes.size()), &h.width, &h.height, &subsamp,
                            &h.colorspace) != 0)
        return read_failed(tj_message(tj));
    return h;
}

// Reads a JPEG file and decodes it at the reduction chosen for `target`.
model::Result<DecodedImage> decode_jpeg_for(const std::string& path, uint32_t target) {
    auto bytes = image::read_file_bytes(path);
    if (!bytes) return read_failed(bytes.error());
    TjHandle tj(tjInitDecompress());
    if (!tj) return read_failed(tj_message(nullptr));
    auto h = jpeg_header(tj.get(), *bytes);
    if (!h) return std::move(h).take_error();
    // The header alone gives the long side; the denominator must be known before decoding, because
    // the reduction happens inside the decoder. decode_jpeg_scaled then opens a handle of its own.
    const uint32_t long_side = static_cast<uint32_t>(std::max(h->width, h->height));
    const int den = jpeg_scale_denominator(long_side, target);
    return decode_jpeg_scaled(bytes->data(), bytes->size(), 1, den);
}

// The whole image through the decoder chosen by the extension.
model::Result<DecodedImage> decode_full(const std::string& path) {
    auto img = image::load_rgb_image(path);
    if (!img) return read_failed(img.error());
    return std::move(img).value();
}

// The JPEG a TIFF keeps in its thumbnail directory, when it is usable.
std::optional<DecodedImage> tiff_embedded_thumbnail(const std::string& path) {
    // Any missing entry, odd size, read error or decoding failure gives none, never an error, so
    // the caller can fall back to the main picture.
    auto exif = image::read_exif(path);
    if (!exif) return std::nullopt;
    const auto offset = exif->first_unsigned(ExifDirectory::Thumbnail, image::ExifTag::JpegInterchangeFormat);
    const auto length = exif->first_unsigned(ExifDirectory::Thumbnail, image::ExifTag::JpegInterchangeFormatLength);
    // The length comes from the file, so it is bounded to 1 to 1,000,000 bytes before a buffer is
    // filled from it.
    if (!offset || !length || *length < 1 || *length > 1'000'000) return std::nullopt;
    // Only the thumbnail's bytes are read; the check against the file size is the same.
    image::BufferedFile f;
    if (!f.open(path)) return std::nullopt;
    // Adding in 64 bits keeps two large 32-bit values from wrapping round to a small sum that
    // would pass the check.
    if (uint64_t(*offset) + *length > f.size()) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (!f.read_vector(*offset, *length, bytes)) return std::nullopt;
    auto img = image::decode_bytes(bytes.data(), bytes.size());  // recognised by content
    if (!img) return std::nullopt;
    return std::move(img).value();
}

enum class Route { Jpeg, Tiff, Other };

// Expects the path after HEIC resolution, since the extension alone decides. Extensions that are
// neither JPEG nor TIFF, unknown ones included, go to Other.
Route route_of(const std::string& resolved) {
    const auto f = image::format_of_extension(lower_extension(resolved));
    if (f == image::ImageFormat::Jpeg) return Route::Jpeg;
    if (f == image::ImageFormat::Tiff) return Route::Tiff;
    return Route::Other;
}

model::Result<std::string> data_url(const DecodedImage& img) {
    auto url = image::encode_jpeg_data_url(img);
    if (!url) return std::move(url).take_error();
    return std::move(url).value();
}

}  // namespace

// ---- image information ----

std::string normalize_color_space_name(std::string_view text) {
    // Either part is enough, so "sRGB IEC61966-2.1" becomes "sRGB", while "Uncalibrated" passes
    // through unchanged.
    if (text.find("sRGB") != std::string_view::npos || text.find("IEC61966") != std::string_view::npos) return "sRGB";
    return std::string(text);
}

// Optional values that are absent are written as null, so every key is present in each answer.
model::JsonValue to_json(const ImageInfo& i) {
    auto opt_text = [](const std::optional<std::string>& s) {
        return s ? model::JsonValue(*s) : model::JsonValue(nullptr);
    };
    auto opt_u32 = [](const std::optional<uint32_t>& v) {
        return v ? model::JsonValue(*v) : model::JsonValue(nullptr);
    };
    model::JsonObject o;
    o.push_back({"path", i.path});
    o.push_back({"width", i.width});
    o.push_back({"height", i.height});
    o.push_back({"dpiX", i.dpi_x});
    o.push_back({"dpiY", i.dpi_y});
    o.push_back({"colorSpace", i.color_space});
    o.push_back({"iccProfileName", opt_text(i.icc_profile_name)});
    o.push_back({"bitDepth", i.bit_depth});
    o.push_back({"fileSizeBytes", static_cast<unsigned long long>(i.file_size_bytes)});
    o.push_back({"format", i.format});
    o.push_back({"fileName", i.file_name});
    o.push_back({"thumbnailDataUrl", i.thumbnail_data_url});
    o.push_back({"plenwickOrder", opt_text(i.plenwick_order)});
    o.push_back({"plenwickItem", opt_text(i.plenwick_item)});
    o.push_back({"plenwickCustomer", opt_text(i.plenwick_customer)});
    o.push_back({"plenwickWidth", opt_u32(i.plenwick_width)});
    o.push_back({"plenwickHeight", opt_u32(i.plenwick_height)});
    return model::JsonValue(std::move(o));
}

model::Result<ImageInfo> read_image_info(const std::string& path) {
    struct stat st {};
    // Any stat failure counts as "not found"; the same call gives the file size.
    if (model::names_no_file(path) || ::stat(path.c_str(), &st) != 0)
        return ImageLoadError::file_not_found(path).error();

    const std::string ext = lower_extension(path);
    const auto format = image::format_of_extension(ext);
    if (!format) return ImageLoadError::unsupported_format(ext).error();

    // Metadata and pixel size are read from the working file, which for HEIC is the converted
    // JPEG. The reported path, file size, format and name remain those of the file the caller
    // named.
    std::string working = path;
    image::ImageFormat working_format = *format;
    if (*format == image::ImageFormat::Heic) {
        auto converted = image::convert_heic_to_jpeg(path);
        if (!converted) return std::move(converted).take_error();
        working = *converted;
        working_format = image::ImageFormat::Jpeg;
    }

    ExifFacts facts = exif_facts(working);
    // Both densities must be positive, otherwise the pair is replaced as a whole. The negated form
    // also sends NaN to the fallback. If JFIF has nothing either, the EXIF values stay.
    if (!(facts.dpi_x > 0.0 && facts.dpi_y > 0.0)) {
        double x = 0, y = 0;
        if (jfif_density(working, x, y)) {
            facts.dpi_x = x;
            facts.dpi_y = y;
        }
    }

    auto size = image::read_image_size(working, working_format);
    if (!size) return read_failed(size.error());

    ImageInfo info;
    info.path = path;
    info.width = size->width;
    info.height = size->height;
    info.dpi_x = facts.dpi_x;
    info.dpi_y = facts.dpi_y;
    info.color_space = facts.color_space ? normalize_color_space_name(*facts.color_space) : "sRGB (assumed)";
    // Carries the EXIF colour space text before shortening, and stays null when sRGB was merely
    // assumed.
    info.icc_profile_name = facts.color_space;
    info.bit_depth = 8;
    info.file_size_bytes = static_cast<uint64_t>(st.st_size);
    info.format = std::string(format_name(*format));
    const auto name = model::path_file_name(path);
    info.file_name = name && model::is_valid_utf8(*name) ? *name : "unknown";

    // Order data stored in the file takes precedence; the file name is parsed when there is none.
    auto order = image::read_order_metadata(working);
    if (!order) order = image::parse_order_file_name(info.file_name);
    if (order) {
        info.plenwick_order = order->order;
        info.plenwick_item = order->item;
        info.plenwick_customer = order->customer;
        info.plenwick_width = order->width;
        info.plenwick_height = order->height;
    }
    return info;
}

model::Result<std::string> load_image(const std::string& path) {
    auto info = read_image_info(path);
    if (!info) return std::move(info).take_error();
    return model::to_compact_json(to_json(*info));
}

// ---- previews ----

int jpeg_scale_denominator(uint32_t long_side, uint32_t target) {
    // Picks the strongest reduction whose rounded-up long side still reaches the target, so the
    // later fit shrinks rather than enlarges. For target 400, a side of 3193 gives 3200 >= 3200
    // and thus 8 (400 pixels), whereas 3192 misses by one and gets 4 (798 pixels). Widening to 64
    // bits keeps 8 * t from overflowing.
    const uint64_t l = long_side, t = target;
    if (l + 7 >= 8 * t) return 8;
    if (l + 3 >= 4 * t) return 4;
    if (l + 1 >= 2 * t) return 2;
    return 1;
}

// Works in a fixed order: header, scaled size, size and memory limits, then allocation and
// decoding. The limits must come before the allocation because the dimensions are merely what the
// header claims. The result is tightly packed 8-bit RGB whatever the source's colour space.
model::Result<DecodedImage> decode_jpeg_scaled(const uint8_t* data, size_t size, int num, int den) {
    TjHandle tj(tjInitDecompress());
    if (!tj) return read_failed(tj_message(nullptr));
    int w = 0, h = 0, subsamp = 0, cs = 0;
    if (tjDecompressHeader3(tj.get(), data, static_cast<unsigned long>(size), &w, &h, &subsamp, &cs) != 0)
        return read_failed(tj_message(tj.get()));
    // Rules out a division by zero and a negative factor, which would turn huge in the unsigned
    // arithmetic below.
    if (num <= 0 || den <= 0) return read_failed("invalid scaling factor");
    // Rounds up as TurboJPEG does for its scaled sizes: 3193 at 1/8 is (3193 + 7) / 8 = 400.
    // Rounding down would make the buffer and the requested size too small for that scale.
    const uint64_t sw = (uint64_t(w) * num + den - 1) / den;
    const uint64_t sh = (uint64_t(h) * num + den - 1) / den;
    // TurboJPEG does not convert these two to RGB, so they are decoded to four channels and
    // converted afterwards.
    const bool cmyk = cs == TJCS_CMYK || cs == TJCS_YCCK;
    if (model::Status ok = image::check_image_size(sw, sh, cmyk ? 4 : 3); !ok) return read_failed(ok.error());

    // The decoder's coefficient buffer for a progressive file has the full size, whatever the scale.
    const uint64_t px_bytes = sw * sh * (cmyk ? 4 : 3);
    // Without frame information the pixel bytes alone are counted.
    const auto frame = image::detail::jpeg_frame(data, size);
    if (model::Status ok = image::check_image_bytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h),
                                                    px_bytes + (frame ? frame->coefficient_bytes : 0));
        !ok)
        return read_failed(ok.error());

    DecodedImage out;
    out.width = static_cast<uint32_t>(sw);
    out.height = static_cast<uint32_t>(sh);
    out.layout = image::PixelLayout::Rgb8;
    try {
        // Not cleared first: TurboJPEG writes every pixel or fails, and pages that a failing
        // decode (a header claiming far more than the data holds) never reaches stay unused.
        std::unique_ptr<uint8_t[]> px(new uint8_t[static_cast<size_t>(px_bytes)]);
        // Stop at the first warning: a file that ends early is a failure, never grey filler.
        const int rc =
            tjDecompress2(tj.get(), data, static_cast<unsigned long>(size), px.get(), int(sw), int(sw * (cmyk ? 4 : 3)),
                          int(sh), cmyk ? TJPF_CMYK : TJPF_RGB, TJFLAG_STOPONWARNING);
        if (rc != 0) return read_failed(tj_message(tj.get()));
        if (cmyk) {
            // The converted picture has three bytes per pixel, so it needs its own buffer beside
            // the four-channel one.
            out.data.resize(static_cast<size_t>(sw * sh) * 3);
            image::detail::cmyk_to_rgb(px.get(), out.data.data(), static_cast<size_t>(sw * sh),
                                       has_adobe_marker(data, size));
        } else {
            out.data.assign(px.get(), px.get() + px_bytes);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary read error instead of an exception leaving
        // this function.
        return read_failed(fmt::format("image of {} x {} pixels is too large to allocate", sw, sh));
    }
    return out;
}

model::Result<DecodedImage> decode_jpeg_preview(const std::string& path) {
    // Decoding reduces by 1, 2, 4 or 8 at most, which seldom hits the preview size exactly;
    // fit_within does the rest on the much smaller picture.
    auto img = decode_jpeg_for(path, kSourcePreviewSize);
    if (!img) return img;
    return image::fit_within(*img, kSourcePreviewSize);
}

// fit_within(decode_full(path), n). A source larger than n is shrunk from its rows as they are
// decoded, so that a large PNG or TIFF is never held whole; one that fits is kept as decoded, in
// its own layout.
model::Result<DecodedImage> decode_fit_within(const std::string& path, uint32_t n) {
    // An unknown extension is tried as JPEG. A header that cannot be read is not an error yet: the
    // full decode below then either succeeds or supplies the message.
    const auto header = image::read_image_size(
        path, image::format_of_extension(lower_extension(path)).value_or(image::ImageFormat::Jpeg));
    if (header.ok() && std::max(header->width, header->height) > n) {
        auto rows = image::open_rgb_rows(path);
        if (!rows) return read_failed(rows.error());
        const uint32_t w = (*rows)->width(), h = (*rows)->height();
        // The row reader's own dimensions are tested again, and they set the scale; if they
        // already fit, the full decode below handles the picture.
        if (w > n || h > n) {
            // The longer side sets one scale for both: 6000 x 4000 with n = 300 gives 0.05 and so
            // 300 x 200. For 10000 x 10 the short side would round to 0, so it is raised to 1.
            const double s = static_cast<double>(n) / std::max(w, h);
            image::RgbImage out(std::max(1u, model::round_u32(w * s)), std::max(1u, model::round_u32(h * s)));
            if (model::Status st =
                    image::resample_rows(**rows, w, h, out.width, out.height, image::ResampleFilter::Triangle,
                                         out.pixels.data(), out.stride());
                !st)
                return read_failed(st.error());
            return image::to_decoded(std::move(out));
        }
    }
    auto img = decode_full(path);
    if (!img) return img;
    return image::fit_within(*img, n);
}

model::Result<DecodedImage> load_preview_source(const std::string& path) {
    auto resolved = image::resolve_heic_path(path);
    if (!resolved) return std::move(resolved).take_error();
    // JPEG is handled apart because its decoder can reduce while decoding, which saves both time
    // and memory.
    if (route_of(*resolved) == Route::Jpeg) return decode_jpeg_preview(*resolved);
    return decode_fit_within(*resolved, kSourcePreviewSize);
}

model::Result<ThumbnailUrls> generate_thumbnail_body(const std::string& path) {
    auto decoded = load_preview_source(path);
    if (!decoded) return std::move(decoded).take_error();
    const DecodedImage& preview = *decoded;
    // The thumbnail is made from the finished preview, so the source is decoded just once for both
    // pictures.
    const DecodedImage thumb = image::fit_within(preview, kThumbnailSize);
    auto preview_url = data_url(preview);
    if (!preview_url) return std::move(preview_url).take_error();
    auto thumb_url = data_url(thumb);
    if (!thumb_url) return std::move(thumb_url).take_error();
    return ThumbnailUrls{std::move(*thumb_url), std::move(*preview_url)};
}

model::Result<std::string> generate_source_preview_body(const std::string& path) {
    auto img = load_preview_source(path);
    if (!img) return std::move(img).take_error();
    return data_url(*img);
}

model::Result<std::string> generate_filmstrip_thumbnail_body(const std::string& path) {
    auto resolved = image::resolve_heic_path(path);
    if (!resolved) return std::move(resolved).take_error();
    const Route route = route_of(*resolved);
    if (route == Route::Jpeg) {
        // Aims straight at the thumbnail size, which allows a stronger reduction than going
        // through the larger preview.
        auto img = decode_jpeg_for(*resolved, kThumbnailSize);
        if (!img) return std::move(img).take_error();
        return data_url(image::fit_within(*img, kThumbnailSize));
    }
    if (route == Route::Tiff) {
        // The embedded JPEG spares decoding the main picture. If it is absent or cannot be
        // encoded, control falls through to the row-by-row path without reporting an error.
        if (auto thumb = tiff_embedded_thumbnail(*resolved)) {
            if (auto url = data_url(image::fit_within(*thumb, kThumbnailSize))) return url;
        }
    }
    auto img = decode_fit_within(*resolved, kThumbnailSize);
    if (!img) return std::move(img).take_error();
    return data_url(*img);
}

// Both pictures must succeed: a failure in either gives an error and no partial object.
model::Result<std::string> generate_thumbnail(const std::string& path) {
    auto urls = generate_thumbnail_body(path);
    if (!urls) return std::move(urls).take_error();
    model::JsonObject o;
    o.push_back({"thumbnailDataUrl", urls->thumbnail_data_url});
    o.push_back({"sourcePreviewDataUrl", urls->source_preview_data_url});
    return model::to_compact_json(model::JsonValue(std::move(o)));
}

model::Result<std::string> generate_source_preview(const std::string& path) {
    auto url = generate_source_preview_body(path);
    if (!url) return std::move(url).take_error();
    model::JsonObject o;
    o.push_back({"sourcePreviewDataUrl", *url});
    return model::to_compact_json(model::JsonValue(std::move(o)));
}

// Answers with the same thumbnailDataUrl key as generate_thumbnail, but without a source preview.
model::Result<std::string> generate_filmstrip_thumbnail(const std::string& path) {
    auto url = generate_filmstrip_thumbnail_body(path);
    if (!url) return std::move(url).take_error();
    model::JsonObject o;
    o.push_back({"thumbnailDataUrl", *url});
    return model::to_compact_json(model::JsonValue(std::move(o)));
}

}  // namespace vrl::commands
