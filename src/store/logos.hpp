#pragma once
// The logo library: copies of the user's logo images in the folder "logos", described by
// "logos/profiles.json".
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::store {

inline constexpr uint32_t kLogoThumbnailSide = 128;

// Errors: "Failed to get app data dir: {}", "Failed to create logos dir: {}".
model::Result<std::string> logos_dir();

// An absent or unparsable "profiles.json" is an empty list. Errors besides the folder's: "Read failed: {}".
model::Result<std::vector<model::LogoProfile>> load_logo_profiles();
// Errors besides the folder's: "Serialize failed: {}", "Write failed: {}".
model::Status save_logo_profiles(const std::vector<model::LogoProfile>& list);

// Scales to fit 128 x 128 (enlarging small logos) by area averaging; JPEG quality 80 data URL.
// Error: "Thumbnail encode failed: {}".
model::Result<std::string> logo_thumbnail_data_url(const image::RgbImage& logo);
// The size the thumbnail gets: factor min(128 / w, 128 / h), sides rounded, at least 1.
void logo_thumbnail_size(uint32_t w, uint32_t h, uint32_t& tw, uint32_t& th);
// Exact-area resampling to dw x dh (both at least 1): each output pixel averages the source
// area it covers.
image::RgbImage area_average_resize(const image::RgbImage& src, uint32_t dw, uint32_t dh);

// The command bodies. upload_logo_impl runs on the command's worker thread.
// Errors of the upload besides the store's: "Copy failed: {}", "Failed to open logo: {}",
// "Thumbnail encode failed: {}".
model::Result<model::LogoProfile> upload_logo_impl(const std::string& source_path, const std::string& name);
model::Status update_logo(const model::LogoProfile& profile);  // "Logo profile not found"
model::Status delete_logo(const std::string& logo_id);
model::Result<std::vector<model::LogoProfile>> list_logos();

}  // namespace vrl::store
