#pragma once
// Our own separable convolution resampler for packed 8-bit images with 3 or 4 channels.
//
// Weights are precomputed per output coordinate in 14-bit fixed point and sum to exactly one,
// so a constant image stays constant. Work is split over rows with oneTBB; the inner loops are
// plain loops over contiguous bytes for the compiler to vectorise.
#include <cstdint>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

enum class ResampleFilter {
    Lanczos3,  // support 3, widened by the scale when shrinking
    Triangle,  // bilinear, support 1
    Box,       // support 0.5
};

// Resamples src (width sw, height sh, `channels` interleaved bytes a pixel, rows packed) to
// exactly dw x dh. Every size must be at least 1 and channels 3 or 4.
std::vector<uint8_t> resample(const uint8_t* src, uint32_t sw, uint32_t sh, unsigned channels, uint32_t dw,
                              uint32_t dh, ResampleFilter filter);

RgbImage resample(const RgbImage& src, uint32_t dw, uint32_t dh, ResampleFilter filter);

// A zeroed buffer of n bytes; a large one asks for huge pages first, so that faulting it in costs
// a 512th of the page faults. Not `resident`: a large one's pages are given back after the fill
// and come back (zero) as they are written, so the buffer does not count until then.
std::vector<uint8_t> zeroed_buffer(size_t n, bool resident = true);

// Rows of a picture handed over top to bottom, a band at a time, so that it is never held whole.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next `rows` rows, packed RGB8: row i at the result + i * stride. The pixels may live in
    // the source's own buffer, which stays valid until two more calls have been made.
    virtual model::Result<const uint8_t*> next_rows(uint32_t rows, size_t& stride) = 0;
};

// The same pixels as resample() of the whole sw x sh picture, 3 channels, written to dst (row y at
// dst + y * dst_stride) while the rows arrive: the source is read on the calling thread while the
// rows read before are filtered on the others. Fails with the source's error.
model::Status resample_rows(RowSource& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, ResampleFilter filter,
                            uint8_t* dst, size_t dst_stride);

// The part [x, x + w) x [y, y + h) of resample_rows' dw x dh output, its row 0 at dst: only the
// part is filtered and held, the source read to its end all the same.
model::Status resample_rows_part(RowSource& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t x,
                                 uint32_t y, uint32_t w, uint32_t h, ResampleFilter filter, uint8_t* dst,
                                 size_t dst_stride);

namespace detail {

inline constexpr int kWeightBits = 14;

// Weights of one axis: for output i, taps weights starting at input index start[i].
struct AxisWeights {
    uint32_t taps = 0;
    std::vector<uint32_t> start;
    std::vector<int16_t> w;  // out * taps
};

AxisWeights axis_weights(uint32_t in, uint32_t out, ResampleFilter filter);

// Tests only: run the plain x86-64 kernels even where AVX2 ones exist.
void force_baseline_kernels(bool on);

}  // namespace detail

}  // namespace vrl::image
