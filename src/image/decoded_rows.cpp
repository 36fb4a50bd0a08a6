/*
 * Serves a decoded image as successive bands of RGB8 rows. Each call starts where the last one
 * ended: RGB8 pixels are returned as pointers into the image itself, other layouts are converted
 * in parallel into one of two alternating buffers.
 */
#include "image/decoded_rows.hpp"

#include <new>
#include <utility>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "image/convert.hpp"

namespace vrl::image {

namespace {

// Reads an image the caller keeps, or one it holds itself.
class DecodedRgbRows final : public RgbRows {
public:
    explicit DecodedRgbRows(const DecodedImage& img) : img_(img) { size_from(img_); }
    // img_ binds to owned_, so owned_ must stay declared before it: members are initialised in
    // declaration order.
    explicit DecodedRgbRows(DecodedImage&& img) : owned_(std::move(img)), img_(owned_) { size_from(img_); }
    model::Result<const uint8_t*> next_rows(uint32_t rows, size_t& stride) override {
        // done_ counts from row y_, and the sum is 64-bit so it cannot wrap. With y_ = 5, x_ = 10,
        // a stride of 400 and 4-byte pixels, the first call starts at byte 2040.
        const uint8_t* first =
            img_.data.data() + (uint64_t{y_} + done_) * img_.stride() + static_cast<size_t>(x_) * img_.pixel_bytes();
        done_ += rows;
        if (img_.layout == PixelLayout::Rgb8) {
            stride = img_.stride();
            return first;
        }
        stride = static_cast<size_t>(w_) * 3;
        std::vector<uint8_t>& out = slot_[turn_];
        // Calls fill slots 0, 1, 0, so a third converted band overwrites the first.
        turn_ ^= 1;
        try {
            // Buffers only grow; a shorter last band reuses the space.
            if (out.size() < stride * rows) out.resize(stride * rows);
        } catch (const std::bad_alloc&) {
            return model::err("Not enough memory to decode the image");
        }
        // Each task writes its own output rows, so no lock is needed, and the call returns once
        // all are converted.
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, rows, 16), [&](const tbb::blocked_range<uint32_t>& r) {
            for (uint32_t i = r.begin(); i != r.end(); ++i)
                convert_row(img_.layout, first + i * img_.stride(), out.data() + i * stride, w_);
        });
        return static_cast<const uint8_t*>(out.data());
    }

private:
    void size_from(const DecodedImage& img) {
        width_ = w_ = img.width;
        height_ = h_ = img.height;
    }

    DecodedImage owned_;  // empty when the caller keeps the image
    const DecodedImage& img_;
    uint32_t done_ = 0;
    std::vector<uint8_t> slot_[2];  // two, as next_rows' rows stay valid for two more calls
    unsigned turn_ = 0;
};

}  // namespace

std::unique_ptr<RgbRows> rows_of_decoded(const DecodedImage& img) { return std::make_unique<DecodedRgbRows>(img); }

std::unique_ptr<RgbRows> rows_of_decoded(DecodedImage&& img) { return std::make_unique<DecodedRgbRows>(std::move(img)); }

}  // namespace vrl::image
