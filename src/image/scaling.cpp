/*
 * Scales whole RGB images with the convolution resampler, after handling the zero sizes it does
 * not accept. resize_rgb_image returns a new image, while resize_into streams rows through
 * ImageRows straight into the caller's view. fit_within goes through resample_decoded, which
 * converts only layouts other than RGB8.
 */
#include "image/scaling.hpp"

#include <algorithm>
#include <cstring>

#include "image/convert.hpp"
#include "image/resample.hpp"
#include "model/numeric.hpp"

namespace vrl::image {

RgbImage resize_rgb_image(const RgbImage& img, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0) return RgbImage(std::max(width, 1u), std::max(height, 1u));
    if (img.width == 0 || img.height == 0) return RgbImage(width, height);  // nothing to sample
    return resample(img, width, height, ResampleFilter::Lanczos3);
}

namespace {

// An image in memory handed to the row resampler, its rows read where they are.
class ImageRows final : public RowSource {
public:
    explicit ImageRows(const RgbImage& img) : img_(img) {}
    model::Result<const uint8_t*> next_rows(uint32_t rows, size_t& stride) override {
        stride = img_.stride();
        // The image outlives the resampling, so this pointer meets the lifetime RowSource asks
        // for. There is no bounds check: the caller must not ask for more rows than remain.
        const uint8_t* p = img_.row(next_);
        next_ += rows;
        return p;
    }

private:
    const RgbImage& img_;
    uint32_t next_ = 0;
};

}  // namespace

void resize_into(const RgbImage& img, const RgbView& dst) {
    if (img.width == 0 || img.height == 0) {  // nothing to sample: black, as resize_rgb_image gives
        for (uint32_t y = 0; y < dst.height; ++y) std::memset(dst.row(y), 0, dst.row_bytes());
        return;
    }
    ImageRows rows(img);
    // Reading rows from memory cannot fail.
    (void)resample_rows(rows, img.width, img.height, dst.width, dst.height, ResampleFilter::Lanczos3, dst.data,
                        dst.stride);
}

RgbImage resample_decoded(const DecodedImage& img, uint32_t dw, uint32_t dh, ResampleFilter filter) {
    if (img.layout != PixelLayout::Rgb8) return resample(to_rgb(img), dw, dh, filter);
    // The sized constructor would fill a pixel buffer that the assignment below replaces at once.
    RgbImage out;
    out.width = dw;
    out.height = dh;
    out.pixels = resample(img.data.data(), img.width, img.height, 3, dw, dh, filter);
    return out;
}

DecodedImage fit_within(const DecodedImage& img, uint32_t n) {
    if (img.width <= n && img.height <= n) return img;
    const double s = static_cast<double>(n) / std::max(img.width, img.height);
    // For 3000 x 2000 and n = 1000 the sides become 1000 x 667. With 5000 x 2 and n = 100 the
    // height rounds to 0, which max lifts to 1.
    const uint32_t w = std::max(1u, model::round_u32(img.width * s));
    const uint32_t h = std::max(1u, model::round_u32(img.height * s));
    return to_decoded(resample_decoded(img, w, h, ResampleFilter::Triangle));
}

}  // namespace vrl::image
