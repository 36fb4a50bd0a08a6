#pragma once
// Colour profiles carried unchanged from sources into print files (image/jpeg_stamp.hpp puts
// them into a JPEG).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vrl::utils {

using IccProfile = std::vector<uint8_t>;

// The profile to carry into an RGB print made from this source, through a process-wide cache
// keyed by the path text and checked against the file's last-write time and size. A grey or
// CMYK profile is left out: it does not describe the RGB pixels converted from such a source.
std::optional<IccProfile> source_icc_profile(const std::string& path);

// The profile stored in a JPEG, PNG or TIFF file (chosen by extension), exactly as stored.
std::optional<IccProfile> extract_icc_profile(const std::string& path);

// The walkers behind extract_icc_profile, on a file's bytes.
std::optional<IccProfile> icc_from_jpeg(std::span<const uint8_t> file);
std::optional<IccProfile> icc_from_png(std::span<const uint8_t> file);
std::optional<IccProfile> icc_from_tiff(std::span<const uint8_t> file);

// Largest inflated profile accepted from a PNG; a larger stream is treated as corrupt.
inline constexpr size_t kMaxInflatedProfile = size_t{64} << 20;

// A zlib stream (RFC 1950) inflated; none when corrupt, truncated or over kMaxInflatedProfile.
std::optional<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> compressed);

// The profile's data colour space signature (header bytes 16..19, e.g. "RGB ", "GRAY", "CMYK"),
// empty when the profile is too short to have one.
std::string icc_color_space(std::span<const uint8_t> profile);

}  // namespace vrl::utils
