/*
 * Builds PNG, TIFF and CMYK JPEG files from raw samples and makes synthetic RGB pixels, so that
 * tests can choose an exact layout. Each encoder drives its C library in the order it demands:
 * create the state, describe the layout, write the rows, finish, then return the bytes. PNG and
 * JPEG output is collected in memory, while TIFF output passes through a temporary file. The
 * caller must supply tightly packed rows for the whole image.
 */
#include "image/test_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace vrl::test {

namespace {
// png_get_io_ptr gives back the pointer passed to png_set_write_fn, here the output vector, so
// each block libpng emits is appended in order.
void png_write_vec(png_structp png, png_bytep data, png_size_t n) {
    auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    v->insert(v->end(), data, data + n);
}
// Nothing is buffered here. A null flush callback would select libpng's stdio flush, which takes
// the io pointer for a FILE.
void png_flush_noop(png_structp) {}
}  // namespace

std::vector<uint8_t> make_png_spec(const PngSpec& s) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns nonzero.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, png_write_vec, png_flush_noop);
    png_set_IHDR(png, info, s.width, s.height, s.bit_depth, s.color_type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (s.color_type == PNG_COLOR_TYPE_PALETTE) {
        // Three bytes make one entry; a partial triplet at the end is dropped, so 7 bytes give 2
        // colours.
        std::vector<png_color> pal(s.palette.size() / 3);
        for (size_t i = 0; i < pal.size(); ++i) pal[i] = {s.palette[3 * i], s.palette[3 * i + 1], s.palette[3 * i + 2]};
        png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
    }
    if (!s.icc.empty()) png_set_iCCP(png, info, "test", 0, s.icc.data(), static_cast<png_uint_32>(s.icc.size()));
    png_write_info(png, info);
    // PNG stores 16-bit samples high byte first, so little-endian input must be swapped.
    if (s.bit_depth == 16) png_set_swap(png);
    int ch = s.color_type == 0 || s.color_type == 3 ? 1 : s.color_type == 4 ? 2 : s.color_type == 2 ? 3 : 4;
    // Rows end on a whole byte, so the bits are rounded up: 10 gray pixels of 1 bit take (10 + 7)
    // / 8 = 2 bytes.
    size_t row = (static_cast<size_t>(s.width) * ch * s.bit_depth + 7) / 8;
    std::vector<png_bytep> rows(s.height);
    for (uint32_t y = 0; y < s.height; ++y) rows[y] = const_cast<uint8_t*>(s.samples.data() + y * row);
    // Gets all rows at once because Adam7 goes over the image in several passes.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> make_tiff(uint32_t w, uint32_t h, uint16_t spp, uint16_t bps, const std::vector<uint8_t>& samples,
                               const std::vector<uint8_t>& icc, bool tiled, uint16_t photometric) {
    char name[] = "/tmp/vrl-tiff-XXXXXX";
    // Reserves a unique name; libtiff opens the file again by that name, so the descriptor is not
    // needed.
    int fd = mkstemp(name);
    ::close(fd);
    TIFF* t = TIFFOpen(name, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Zero means "choose by sample count", so white-is-zero, whose tag value is also 0, cannot be
    // requested.
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 photometric ? photometric
                 : spp >= 3  ? PHOTOMETRIC_RGB
                             : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (spp == 2 || spp == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (!icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
    const size_t row = static_cast<size_t>(w) * spp * (bps / 8);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint8_t> tile(16 * 16 * spp * (bps / 8));
        for (uint32_t ty = 0; ty < h; ty += 16)
            for (uint32_t tx = 0; tx < w; tx += 16) {
                // The buffer is reused and edge tiles are only partly covered. For a 20 pixel wide
                // image, the tile at x = 16 gets 4 columns and zeros in the other 12.
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = ty; y < std::min(h, ty + 16); ++y)
                    for (uint32_t x = tx; x < std::min(w, tx + 16); ++x)
                        std::memcpy(&tile[((y - ty) * 16 + (x - tx)) * spp * (bps / 8)],
                                    &samples[y * row + x * spp * (bps / 8)], spp * (bps / 8));
                TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
        // Rows go in ascending order, as libtiff needs for compressed strips. With 3 rows per
        // strip, 7 rows make strips of 3, 3 and 1.
        for (uint32_t y = 0; y < h; ++y) TIFFWriteScanline(t, const_cast<uint8_t*>(samples.data() + y * row), y, 0);
    }
    // Closing writes the directory, so it must come before the file is read back.
    TIFFClose(t);
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(name);
    return bytes;
}

std::vector<uint8_t> make_cmyk_jpeg_pixels(uint32_t w, uint32_t h, const std::vector<uint8_t>& cmyk) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // With a null buffer libjpeg allocates the memory itself, and it is released with free below.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    // Reads in_color_space, which must be set by now, and overwrites quality and marker settings,
    // which therefore follow.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    c.write_Adobe_marker = TRUE;
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(w * 4);
    // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the source
    // row.
    while (c.next_scanline < h) {
        // Stored inverted, as Adobe's writers do.
        for (uint32_t i = 0; i < w * 4; ++i) row[i] = static_cast<uint8_t>(255 - cmyk[c.next_scanline * w * 4 + i]);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buf, buf + size);
    free(buf);
    return out;
}

image::RgbImage photo_like(uint32_t w, uint32_t h, uint32_t seed) {
    image::RgbImage img(w, h);
    uint32_t s = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps, so a seed repeats its sequence. The state advances once
            // per pixel, so the loop order is part of the result.
            s = s * 1664525u + 1013904223u;
            const double fx = double(x) / w, fy = double(y) / h;
            const double noise = double((s >> 24) & 15) - 7.5;
            const double sky = 0.5 + 0.5 * std::sin(6.0 * fx + 2.0 * fy);
            uint8_t* p = img.at(x, y);
            // One noise value from -7.5 to 7.5 shifts all three channels alike. At pixel (0, 0)
            // sky is 0.5, giving 125, 120 and 215 before noise.
            p[0] = static_cast<uint8_t>(std::clamp(40 + 170 * sky * (1 - fy) + 60 * fy + noise, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(80 + 120 * fy + 40 * std::cos(9.0 * fx) + noise, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(200 - 150 * fy + 30 * sky + noise, 0.0, 255.0));
        }
    return img;
}

}  // namespace vrl::test
