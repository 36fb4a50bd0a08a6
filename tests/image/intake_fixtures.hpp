#pragma once
// Small image files built in code for the intake tests: JPEGs with chosen segments, EXIF/TIFF
// blocks, PNG and WebP containers, HEIC files encoded with libheif.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace vrl::test {

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system temporary folder, removed with its contents.
struct TempDir {
    std::string path;
    explicit TempDir(const std::string& tag = "intake");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path + "/" + name; }
    size_t entries() const;
};

void write_bytes(const std::string& path, const Bytes& bytes);
Bytes read_bytes(const std::string& path);

// A w x h JPEG of a colour gradient, straight from TurboJPEG (with its JFIF header).
Bytes make_jpeg(uint32_t w, uint32_t h, int quality = 85);
// A CMYK JPEG (Adobe inverted convention) of a flat colour given as stored CMYK bytes.
Bytes make_cmyk_jpeg(uint32_t w, uint32_t h, const uint8_t cmyk[4]);
// The JPEG without its leading APP0 segment.
Bytes strip_app0(const Bytes& jpeg);
// A marker segment: FF, marker, big-endian length, payload.
Bytes segment(uint8_t marker, const Bytes& payload);
// Inserts segments right after SOI.
Bytes insert_after_soi(const Bytes& jpeg, const std::vector<Bytes>& segments);
// APP0 JFIF payload with the given density units and densities.
Bytes jfif_payload(uint8_t units, uint16_t xd, uint16_t yd);
// APP1 payload: "Exif\0\0" and the block.
Bytes exif_payload(const Bytes& tiff_block);

// Builds a TIFF structure: the primary directory, its EXIF directory and the thumbnail
// directory, plus blobs placed right after the header.
class TiffBuilder {
public:
    enum Dir { Ifd0 = 0, ExifIfd = 1, Ifd1 = 2 };
    explicit TiffBuilder(bool big_endian = false) : be_(big_endian) {}

    void raw(Dir d, uint16_t tag, uint16_t type, uint32_t count, Bytes value);
    void shorts(Dir d, uint16_t tag, std::initializer_list<uint16_t> v);
    void longs(Dir d, uint16_t tag, std::initializer_list<uint32_t> v);
    void byte_values(Dir d, uint16_t tag, std::initializer_list<uint8_t> v);
    void rational(Dir d, uint16_t tag, uint32_t num, uint32_t den);
    void ascii(Dir d, uint16_t tag, const std::string& text);  // adds the NUL
    void undefined(Dir d, uint16_t tag, const Bytes& v);
    // Returns the blob's offset from the start of the block.
    uint32_t blob(const Bytes& b);

    Bytes build() const;

private:
    struct Entry {
        uint16_t tag, type;
        uint32_t count;
        Bytes value;
    };
    Bytes u16(uint16_t v) const;
    Bytes u32(uint32_t v) const;
    bool be_;
    std::vector<Entry> dirs_[3];
    Bytes blobs_;
};

// A PNG (8-bit RGB, or RGBA) from libpng, optionally with an eXIf chunk after IHDR.
Bytes make_png(uint32_t w, uint32_t h, bool alpha = false, const Bytes& exif = {});
// A WebP: lossless image data in an extended container, optionally with an EXIF chunk.
Bytes make_webp(uint32_t w, uint32_t h, const Bytes& exif = {});
// A HEIC encoded with libheif (HEVC via x265), with optional EXIF and orientation (1-8).
void write_heic(const std::string& path, uint32_t w, uint32_t h, const Bytes& exif = {}, int orientation = 1);

// Pixels of the gradient the makers use at (x, y): r, g, b.
void gradient_pixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t out[3]);

// Decodes a data URL of a JPEG: width and height (0 when it does not decode).
struct Dims {
    uint32_t width = 0, height = 0;
};
Dims data_url_jpeg_size(const std::string& data_url);
Dims jpeg_size(const Bytes& jpeg);

}  // namespace vrl::test
