#pragma once
// Rows of an image already decoded, handed over as open_rgb_rows hands them over, for pictures that
// several crops read from one decode.
#include <memory>

#include "image/decode.hpp"
#include "image/rgb_image.hpp"

namespace vrl::image {

// The rows of `img`, which the caller keeps alive and unchanged until they are read: RGB8 rows in
// place, other layouts converted (as to_rgb converts) a band at a time. Several may read one image
// at once, from different threads.
std::unique_ptr<RgbRows> rows_of_decoded(const DecodedImage& img);
// The same for an image handed over, which the rows then keep.
std::unique_ptr<RgbRows> rows_of_decoded(DecodedImage&& img);

}  // namespace vrl::image
