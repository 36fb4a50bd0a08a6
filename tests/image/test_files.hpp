#pragma once
// Image files with chosen layouts, made in code for the decoder and profile tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/intake_fixtures.hpp"  // TempDir, write_bytes
#include "image/rgb_image.hpp"

namespace vrl::test {

struct PngSpec {
    uint32_t width = 0, height = 0;
    int color_type = 2;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    // Samples in native order (16-bit as native uint16_t bytes), or palette indices.
    std::vector<uint8_t> samples{};
    std::vector<uint8_t> palette{};  // RGB triplets for palette images
    std::vector<uint8_t> icc{};      // embedded as iCCP when not empty
};
std::vector<uint8_t> make_png_spec(const PngSpec& spec);

// A TIFF written with libtiff: samples per pixel 1..4, 8 or 16 bits, optional ICC tag.
std::vector<uint8_t> make_tiff(uint32_t w, uint32_t h, uint16_t spp, uint16_t bps, const std::vector<uint8_t>& samples,
                               const std::vector<uint8_t>& icc = {}, bool tiled = false, uint16_t photometric = 0);

// A CMYK JPEG as Adobe's writers store it (inverted, with the Adobe marker).
std::vector<uint8_t> make_cmyk_jpeg_pixels(uint32_t w, uint32_t h, const std::vector<uint8_t>& cmyk);

// A deterministic, photo-like RGB image (smooth gradients with some texture).
image::RgbImage photo_like(uint32_t w, uint32_t h, uint32_t seed = 1);

}  // namespace vrl::test
