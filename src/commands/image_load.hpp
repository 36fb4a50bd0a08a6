#pragma once
// Image intake commands: load_image (image information) and the thumbnail and preview
// commands. Each command function takes its parsed argument and gives the compact JSON reply
// or the ImageLoadError text; the command table runs them (the previews on worker threads).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/rgb_image.hpp"
#include "model/json.hpp"
#include "model/result.hpp"

namespace vrl::commands {

// What load_image answers; written with its 17 keys in this order.
struct ImageInfo {
    std::string path;
    uint32_t width = 0;
    uint32_t height = 0;
    double dpi_x = 0.0;
    double dpi_y = 0.0;
    std::string color_space;
    std::optional<std::string> icc_profile_name;
    uint32_t bit_depth = 8;
    uint64_t file_size_bytes = 0;
    std::string format;
    std::string file_name;
    std::string thumbnail_data_url;
    std::optional<std::string> plenwick_order;
    std::optional<std::string> plenwick_item;
    std::optional<std::string> plenwick_customer;
    std::optional<uint32_t> plenwick_width;
    std::optional<uint32_t> plenwick_height;
};

model::JsonValue to_json(const ImageInfo& info);

// "sRGB" for a text naming sRGB or IEC61966, any other text unchanged.
std::string normalize_color_space_name(std::string_view text);

// The body of load_image. Errors are ImageLoadError texts.
model::Result<ImageInfo> read_image_info(const std::string& path);

// Texts answered when a preview worker ends without a result.
inline constexpr std::string_view kThumbnailPanicked = "Thumbnail thread panicked";
inline constexpr std::string_view kSourcePreviewPanicked = "Source preview thread panicked";

// Command bodies: compact JSON reply or the ImageLoadError text.
model::Result<std::string> load_image(const std::string& path);
model::Result<std::string> generate_thumbnail(const std::string& path);       // thumbnailDataUrl, sourcePreviewDataUrl
model::Result<std::string> generate_source_preview(const std::string& path);  // sourcePreviewDataUrl
model::Result<std::string> generate_filmstrip_thumbnail(const std::string& path);  // thumbnailDataUrl

// Long sides of the two preview sizes.
inline constexpr uint32_t kSourcePreviewSize = 1000;
inline constexpr uint32_t kThumbnailSize = 200;

struct ThumbnailUrls {
    std::string thumbnail_data_url;
    std::string source_preview_data_url;
};
model::Result<ThumbnailUrls> generate_thumbnail_body(const std::string& path);
model::Result<std::string> generate_source_preview_body(const std::string& path);
model::Result<std::string> generate_filmstrip_thumbnail_body(const std::string& path);

// The reduced source (long side at most 1000) for the canvas preview and the assembly view.
model::Result<image::DecodedImage> load_preview_source(const std::string& path);

// A JPEG file decoded at the strongest DCT reduction that still reaches 1000, then fitted.
model::Result<image::DecodedImage> decode_jpeg_preview(const std::string& path);

// TurboJPEG decode at num/den (1/8, 1/4, 1/2 or 1/1) to packed RGB; CMYK and YCCK files are
// decoded as CMYK and converted.
model::Result<image::DecodedImage> decode_jpeg_scaled(const uint8_t* data, size_t size, int num, int den);

// The strongest reduction 1/den (den 8, 4, 2 or 1) whose long side, rounded up, still reaches
// `target`.
int jpeg_scale_denominator(uint32_t long_side, uint32_t target);

}  // namespace vrl::commands
