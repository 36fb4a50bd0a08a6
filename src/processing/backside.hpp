#pragma once
// The user's logo printed into a long back margin of a finished sheet, upside down like the
// edge label there, so that it reads on the back of the frame.
#include <cstdint>

#include "image/rgb_image.hpp"
#include "model/records.hpp"

namespace vrl::processing {

// Scales `logo` to `size_percent` of the back margin (4 pixels at least, the margin at most,
// never wider than the sheet), turns it by 180 degrees, centres it horizontally and in the
// top margin (top* positions) or the bottom margin (all others), and blends it with its alpha
// times `opacity` percent. Draws nothing when the back margin is below 4 pixels or the logo
// has no pixels.
void overlay_logo(image::RgbImage& sheet, uint32_t back_margin_px, const image::DecodedImage& logo,
                  const model::LogoProfile& profile);

}  // namespace vrl::processing
