// TIFF decoding: 8/16-bit and float grey/RGB(A) read as stored, everything else through
// libtiff's RGBA conversion.
#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/image_limits.hpp"
#include "image/tiff_memory.hpp"

namespace vrl::image::detail {

namespace {

model::Error tiff_fail(const TiffMemory& t, const char* what) {
    return model::err(fmt::format("TIFF decoding failed: {}", t.error().empty() ? what : t.error()));
}

bool direct_layout(uint16_t photometric, uint16_t spp, uint16_t bps, uint16_t format, PixelLayout& out) {
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    const bool rgb = photometric == PHOTOMETRIC_RGB;
    if (format == SAMPLEFORMAT_UINT && (bps == 8 || bps == 16)) {
        const bool w = bps == 16;
        if (grey && spp == 1) return out = w ? PixelLayout::Gray16 : PixelLayout::Gray8, true;
        if (grey && spp == 2) return out = w ? PixelLayout::GrayAlpha16 : PixelLayout::GrayAlpha8, true;
        if (rgb && spp == 3) return out = w ? PixelLayout::Rgb16 : PixelLayout::Rgb8, true;
        if (rgb && spp == 4) return out = w ? PixelLayout::Rgba16 : PixelLayout::Rgba8, true;
    }
    if (format == SAMPLEFORMAT_IEEEFP && bps == 32 && rgb) {
        if (spp == 3) return out = PixelLayout::Rgb32F, true;
        if (spp == 4) return out = PixelLayout::Rgba32F, true;
    }
    return false;
}

// How many raw bytes one compressed byte can at most become, for the codecs where that is
// bounded: PackBits 128 from 2, LZW about 4 KiB from a 9- to 12-bit code, Deflate 1032 to 1.
// 0 for the rest (JPEG, CCITT, LZMA, ZSTD, WebP, LERC, ...), where no such bound holds.
uint64_t max_expansion(uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE: return 1;
        case COMPRESSION_PACKBITS: return 64;
        case COMPRESSION_LZW: return 4096;
        case COMPRESSION_ADOBE_DEFLATE: case COMPRESSION_DEFLATE: return 1100;
        default: return 0;
    }
}

// Before the pixels are allocated: every strip or tile lies inside the file, and, where the
// codec's expansion is bounded, the stored bytes can become the declared raw bytes. A header that
// claims a huge image over a few bytes of data is refused here.
model::Status check_data_present(const TiffMemory& t, uint32_t height) {
    TIFF* tif = t.tif();
    const uint64_t file_size = t.size_;
    const uint32_t n = TIFFNumberOfStrips(tif);
    uint64_t stored = 0;
    for (uint32_t i = 0; i < n; ++i) {
        int err_flag = 0;
        const uint64_t off = TIFFGetStrileOffsetWithErr(tif, i, &err_flag);
        const uint64_t len = TIFFGetStrileByteCountWithErr(tif, i, &err_flag);
        if (err_flag || off > file_size || len > file_size - off)
            return model::err("TIFF decoding failed: image data ends before the declared pixels");
        stored += len;
    }
    if (n == 0) return model::ok_status();
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    const uint64_t ratio = max_expansion(compression);
    if (ratio == 0) {
        // No bound on the codec's output: its first bytes are decoded instead, so that data that
        // is no image at all fails before the declared size is allocated.
        const bool tiled = TIFFIsTiled(tif);
        const tmsize_t first = tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
        if (first <= 0) return model::err("TIFF decoding failed: bad strip size");
        std::vector<uint8_t> probe(static_cast<size_t>(std::min<tmsize_t>(first, 64 * 1024)));
        const tmsize_t got = tiled ? TIFFReadEncodedTile(tif, 0, probe.data(), static_cast<tmsize_t>(probe.size()))
                                   : TIFFReadEncodedStrip(tif, 0, probe.data(), static_cast<tmsize_t>(probe.size()));
        if (got < 0) return tiff_fail(t, "the first strip does not decode");
        return model::ok_status();
    }
    uint64_t raw = 0;
    if (TIFFIsTiled(tif)) {
        raw = uint64_t{n} * TIFFTileSize64(tif);
    } else {
        uint32_t rps = 0;
        if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps) || rps == 0 || rps > height) rps = height;
        const uint32_t per_plane = height / rps + (height % rps != 0);
        const uint32_t planes = std::max<uint32_t>(n / per_plane, 1);
        const uint32_t last = height - (per_plane - 1) * rps;
        raw = planes * ((per_plane - 1) * TIFFVStripSize64(tif, rps) + TIFFVStripSize64(tif, last));
    }
    // `stored` is at most the file's size and `ratio` at most 4096: no overflow.
    if (raw > stored * ratio) return model::err("TIFF decoding failed: image data is too short for the declared size");
    return model::ok_status();
}

model::Result<DecodedImage> read_direct(TiffMemory& t, DecodedImage img, bool invert) {
    TIFF* tif = t.tif();
    RowSink sink(img);
    const size_t stride = img.stride();
    if (TIFFIsTiled(tif)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tile_bytes = TIFFTileSize(tif);
        const size_t tile_row = static_cast<size_t>(tw) * img.pixel_bytes();
        if (tw == 0 || th == 0 || tile_bytes <= 0 || static_cast<uint64_t>(tile_bytes) < uint64_t{tile_row} * th)
            return tiff_fail(t, "bad tile size");
        if (model::Status st =
                check_image_bytes(img.width, img.height, uint64_t(tile_bytes) + uint64_t{img.height} * stride);
            !st)
            return model::err(fmt::format("TIFF decoding failed: {}", st.error()));
        std::vector<uint8_t> tile(static_cast<size_t>(tile_bytes));
        for (uint32_t ty = 0; ty < img.height; ty += th) {
            const uint32_t rows = std::min(th, img.height - ty);
            uint8_t* band = sink.grow(rows);
            for (uint32_t tx = 0; tx < img.width; tx += tw) {
                if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, tx, ty, 0, 0), tile.data(), tile_bytes) < 0)
                    return tiff_fail(t, "tile read error");
                const size_t cols = std::min(tw, img.width - tx) * img.pixel_bytes();
                for (uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band + r * stride + tx * img.pixel_bytes(), tile.data() + r * tile_row, cols);
            }
        }
    } else {
        uint32_t rps = 0;
        if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps) || rps == 0 || rps > img.height) rps = img.height;
        if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != stride) return tiff_fail(t, "unexpected scanline size");
        for (uint32_t y = 0, s = 0; y < img.height; y += rps, ++s) {
            const uint32_t rows = std::min(rps, img.height - y);
            const tmsize_t want = static_cast<tmsize_t>(rows * stride);
            if (TIFFReadEncodedStrip(tif, s, sink.grow(rows), want) != want) return tiff_fail(t, "strip read error");
        }
    }
    if (invert) {
        if (bytes_per_sample(img.layout) == 1) {
            for (auto& v : img.data) v = static_cast<uint8_t>(255 - v);
        } else {
            // Grey channel only; a following alpha sample stays as it is.
            const unsigned ch = channels_of(img.layout);
            auto* p = reinterpret_cast<uint16_t*>(img.data.data());
            for (size_t i = 0, n = img.data.size() / 2; i < n; i += ch) p[i] = static_cast<uint16_t>(65535 - p[i]);
        }
    }
    return img;
}

}  // namespace

TiffRows::TiffRows(const uint8_t* data, size_t size) : data_(data), size_(size) {}
TiffRows::~TiffRows() = default;

// The tags that say how the pixels are laid out, with libtiff's defaults; a file without a
// photometric tag is taken as RGB from three samples up, else as grey.
struct LayoutTags {
    uint32_t w = 0, h = 0;
    uint16_t spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK,
             planar = PLANARCONFIG_CONTIG;
};

static LayoutTags read_layout_tags(TIFF* tif) {
    LayoutTags t;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.h);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric))
        t.photometric = t.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return t;
}

// The same tags and checks, in the same order, as decode_tiff's direct path.
bool TiffRows::open(DecodedImage& img) {
    t_ = std::make_unique<TiffMemory>(data_, size_);
    TIFF* tif = t_->tif();
    if (!tif) {
        fail_ = tiff_fail(*t_, "cannot open").message;
        return false;
    }
    const auto [w, h, spp, bps, format, photometric, planar] = read_layout_tags(tif);
    img.width = w;
    img.height = h;
    if (!direct_layout(photometric, spp, bps, format, img.layout) || !(planar == PLANARCONFIG_CONTIG || spp == 1) ||
        TIFFIsTiled(tif)) {
        whole_ = true;
        return false;
    }
    if (model::Status st = check_image_size(w, h, img.pixel_bytes()); !st) {
        fail_ = fmt::format("TIFF decoding failed: {}", st.error());
        return false;
    }
    if (model::Status st = check_data_present(*t_, h); !st) {
        fail_ = st.error();
        return false;
    }
    if (!TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps_) || rps_ == 0 || rps_ > h) rps_ = h;
    stride_ = img.stride();
    if (static_cast<uint64_t>(TIFFScanlineSize64(tif)) != stride_) {
        fail_ = tiff_fail(*t_, "unexpected scanline size").message;
        return false;
    }
    layout_ = img.layout;
    width_ = w;
    height_ = h;
    invert_ = photometric == PHOTOMETRIC_MINISWHITE;
    return true;
}

bool TiffRows::read_rows(uint8_t* dst, size_t stride, uint32_t rows) {
    for (uint32_t i = 0; i < rows; ++i) {
        if (in_strip_ == strip_rows_) {
            const uint32_t y = strip_ * rps_;
            strip_rows_ = std::min(rps_, height_ - y);
            const tmsize_t want = static_cast<tmsize_t>(strip_rows_ * stride_);
            if (strip_buf_.size() < static_cast<size_t>(want)) strip_buf_.resize(static_cast<size_t>(want));
            if (TIFFReadEncodedStrip(t_->tif(), strip_, strip_buf_.data(), want) != want) {
                fail_ = tiff_fail(*t_, "strip read error").message;
                return false;
            }
            ++strip_;
            in_strip_ = 0;
        }
        uint8_t* out = dst + i * stride;
        std::memcpy(out, strip_buf_.data() + in_strip_ * stride_, stride_);
        ++in_strip_;
        if (invert_) {
            if (bytes_per_sample(layout_) == 1) {
                for (size_t k = 0; k < stride_; ++k) out[k] = static_cast<uint8_t>(255 - out[k]);
            } else {
                // Grey channel only; a following alpha sample stays as it is.
                const unsigned ch = channels_of(layout_);
                auto* p = reinterpret_cast<uint16_t*>(out);
                for (size_t k = 0, n = stride_ / 2; k < n; k += ch) p[k] = static_cast<uint16_t>(65535 - p[k]);
            }
        }
    }
    return true;
}

model::Result<DecodedImage> decode_tiff(const uint8_t* data, size_t size) {
    TiffMemory t(data, size);
    TIFF* tif = t.tif();
    if (!tif) return tiff_fail(t, "cannot open");
    const auto [w, h, spp, bps, format, photometric, planar] = read_layout_tags(tif);

    DecodedImage img;
    img.width = w;
    img.height = h;
    if (direct_layout(photometric, spp, bps, format, img.layout) && (planar == PLANARCONFIG_CONTIG || spp == 1)) {
        if (model::Status st = check_image_size(w, h, img.pixel_bytes()); !st)
            return model::err(fmt::format("TIFF decoding failed: {}", st.error()));
        if (model::Status st = check_data_present(t, h); !st) return std::move(st).take_error();
        return read_direct(t, std::move(img), photometric == PHOTOMETRIC_MINISWHITE);
    }

    // Palette, CMYK, YCbCr, bilevel, separate planes: libtiff's own 8-bit RGBA conversion.
    char emsg[1024] = "";
    if (!TIFFRGBAImageOK(tif, emsg)) return model::err(fmt::format("TIFF decoding failed: {}", emsg));
    if (model::Status st = check_image_size(w, h, 4); !st)
        return model::err(fmt::format("TIFF decoding failed: {}", st.error()));
    // Every strip or tile must lie inside the file before the full raster is allocated.
    if (model::Status st = check_data_present(t, h); !st) return std::move(st).take_error();
    img.layout = PixelLayout::Rgba8;
    img.data.assign(img.stride() * h, 0);
    if (!TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(img.data.data()), ORIENTATION_TOPLEFT, 1))
        return tiff_fail(t, "RGBA read error");
    // Packed ABGR words are R, G, B, A bytes on a little-endian machine; swap on a big-endian one.
    if constexpr (std::endian::native == std::endian::big) {
        auto* p = reinterpret_cast<uint32_t*>(img.data.data());
        for (size_t i = 0, m = img.data.size() / 4; i < m; ++i) p[i] = __builtin_bswap32(p[i]);
    }
    return img;
}

}  // namespace vrl::image::detail
