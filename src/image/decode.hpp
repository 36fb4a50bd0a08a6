#pragma once
// Decoding a source file into the layout its decoder produced.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "image/resample.hpp"
#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

// The text after the last dot of the path's final component, ASCII letters lower-cased.
// Empty when there is none: no dot, only a leading dot (".jpg"), "..", or not valid UTF-8.
std::string file_extension(std::string_view path);

// JPEG through TurboJPEG first; otherwise, and when that fails, the decoder chosen by the
// extension (JPEG via libjpeg incl. CMYK/YCCK, PNG, TIFF, WebP, HEIC/HEIF). The error is the
// decoder's message. No orientation, colour conversion or profile handling is done here.
model::Result<DecodedImage> load_rgb_image(const std::string& path);

// An opened source whose rows are handed over as RGB8 (converted as to_rgb converts), only the
// rectangle set by crop() (the whole image until then), top to bottom.
class RgbRows : public RowSource {
public:
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    // Before the first next_rows; the rectangle lies inside the image.
    void crop(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { x_ = x, y_ = y, w_ = w, h_ = h; }

protected:
    uint32_t width_ = 0, height_ = 0;
    uint32_t x_ = 0, y_ = 0, w_ = 0, h_ = 0;
};

// The image opened as load_rgb_image opens it, with the same pixels and errors. A JPEG, a plain
// PNG or a TIFF of plain strips is decoded as its rows are asked for (its pixels are never held
// whole; a progressive JPEG's coefficients are, but for the blocks that no pixel of the rectangle
// needs, and shrink as the rows are read); the last rows
// asked for also read the rest of the file, so a file that ends early fails even below the
// rectangle. Other files (interlaced PNG, tiled or palette TIFF, WebP, HEIC) are decoded whole and
// handed over row by row.
model::Result<std::unique_ptr<RgbRows>> open_rgb_rows(const std::string& path);

// Bytes in memory, the decoder chosen by their first bytes (JPEG through TurboJPEG first, as
// above; HEIC is not read from memory). Unrecognised: "The image format could not be determined".
model::Result<DecodedImage> decode_bytes(const uint8_t* data, size_t size);

}  // namespace vrl::image
