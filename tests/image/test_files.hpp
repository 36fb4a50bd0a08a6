#pragma once
// Small image files made in code for the decoder and profile tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"

namespace vrl::test {

// A fresh folder under the system temp folder, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir();
    ~TempDir();
    std::string file(const std::string& name) const { return (path / name).string(); }
};

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

struct PngSpec {
    uint32_t width = 0, height = 0;
    int color_type = 2;  // PNG_COLOR_TYPE_*
    int bit_depth = 8;
    bool interlaced = false;
    // Samples in native order (16-bit as native uint16_t bytes), or palette indices.
    std::vector<uint8_t> samples;
    std::vector<uint8_t> palette;  // RGB triplets for palette images
    std::vector<uint8_t> icc;      // embedded as iCCP when not empty
};
std::vector<uint8_t> make_png(const PngSpec& spec);

// A TIFF written with libtiff: samples per pixel 1..4, 8 or 16 bits, optional ICC tag.
std::vector<uint8_t> make_tiff(uint32_t w, uint32_t h, uint16_t spp, uint16_t bps, const std::vector<uint8_t>& samples,
                               const std::vector<uint8_t>& icc = {}, bool tiled = false, uint16_t photometric = 0);

// A CMYK JPEG as Adobe's writers store it (inverted, with the Adobe marker).
std::vector<uint8_t> make_cmyk_jpeg(uint32_t w, uint32_t h, const std::vector<uint8_t>& cmyk);

// A deterministic, photo-like RGB image (smooth gradients with some texture).
image::RgbImage photo_like(uint32_t w, uint32_t h, uint32_t seed = 1);

}  // namespace vrl::test
