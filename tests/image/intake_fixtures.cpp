/*
 * Builds image files in memory and hands them back as byte vectors, except HEIC, which libheif
 * writes straight to a path. The JPEG makers return whole files that strip_app0 and
 * insert_after_soi then rework at marker level, with segment supplying the framing. TiffBuilder
 * only collects entries and blobs; offsets exist once build() lays everything out, and the
 * finished block can go into a JPEG through exif_payload or into a PNG or WebP as it is. Makers
 * throw when a codec reports failure, while the size readers at the end return 0 x 0 instead, so a
 * test can compare the result directly.
 */
#include "image/intake_fixtures.hpp"

#include <libheif/heif.h>
#include <png.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vrl::test {

// mkdtemp replaces the six X characters in place and creates the folder, so it needs a writable
// buffer. The path is taken from that buffer afterwards, when it holds the real name.
TempDir::TempDir(const std::string& tag) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("vrl-" + tag + "-XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

// The error_code overload reports a failed removal through ec instead of throwing, which matters
// in a destructor: an exception leaving it would end the test program.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

// Counts direct children only: a subfolder counts as one entry whatever it holds, and an empty
// folder gives 0.
size_t TempDir::entries() const {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator{}));
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty vector, not an exception, so a missing file and an
// empty one look the same to the caller.
Bytes read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Red runs from 0 at the left edge to 255 at the right, green likewise from top to bottom, blue
// stays at 96. With w = 16, x = 5 gives 5 * 255 / 15 = 85. A side of one pixel has no span to
// divide by, so its channel is 0.
void gradient_pixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(w > 1 ? x * 255 / (w - 1) : 0);
    out[1] = static_cast<uint8_t>(h > 1 ? y * 255 / (h - 1) : 0);
    out[2] = 96;
}

namespace {

// Rows are packed without padding, which the encoders below rely on when they are given a stride
// of w * channels or 0.
Bytes gradient(uint32_t w, uint32_t h, unsigned channels) {
    Bytes px(size_t(w) * h * channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = px.data() + (size_t(y) * w + x) * channels;
            gradient_pixel(x, y, w, h, p);
            // Even columns are opaque and odd ones fully transparent, but the transparent pixels
            // keep their gradient colour. A reader that drops alpha and one that blends it
            // therefore get different results.
            if (channels == 4) p[3] = static_cast<uint8_t>(x % 2 ? 0 : 255);
        }
    return px;
}

// The pitch of 0 tells TurboJPEG that rows are tightly packed. As buf starts out null, the library
// allocates the output itself; the bytes are copied into a vector before tjFree gives that memory
// back.
Bytes compress(const uint8_t* px, uint32_t w, uint32_t h, int pf, int subsamp, int quality) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, px, int(w), 0, int(h), pf, &buf, &size, subsamp, quality, 0) != 0)
        throw std::runtime_error(tjGetErrorStr2(tj));
    Bytes out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// Big-endian order is what PNG uses for chunk lengths and CRCs; put_le32 below serves the RIFF
// fields of WebP. The value 258 becomes 0, 0, 1, 2 here and 2, 1, 0, 0 there.
void put_be32(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 24));
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void put_le32(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v >> 16));
    b.push_back(uint8_t(v >> 24));
}

}  // namespace

Bytes make_jpeg(uint32_t w, uint32_t h, int quality) {
    Bytes px = gradient(w, h, 3);
    return compress(px.data(), w, h, TJPF_RGB, TJSAMP_420, quality);
}

// The four bytes are repeated for each pixel exactly as given, with no inversion here. 4:4:4 keeps
// the colour channels at full resolution.
Bytes make_cmyk_jpeg(uint32_t w, uint32_t h, const uint8_t cmyk[4]) {
    Bytes px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4) std::memcpy(&px[i], cmyk, 4);
    return compress(px.data(), w, h, TJPF_CMYK, TJSAMP_444, 95);
}

// Acts only when APP0 directly follows SOI; otherwise the input comes back unchanged. The size
// test keeps the reads of the marker and length bytes inside the buffer.
Bytes strip_app0(const Bytes& jpeg) {
    if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) {
        const size_t len = (size_t(jpeg[4]) << 8) | jpeg[5];
        Bytes out(jpeg.begin(), jpeg.begin() + 2);
        // The stored length counts its own two bytes but not the marker, so the segment ends at 4
        // + len. A JFIF header with length 16 occupies bytes 2 to 19, and copying resumes at byte
        // 20.
        out.insert(out.end(), jpeg.begin() + 4 + static_cast<std::ptrdiff_t>(len), jpeg.end());
        return out;
    }
    return jpeg;
}

// The length field includes itself, so a payload of 2 bytes is stored as 00 04. The field has 16
// bits, which limits the payload to 65533 bytes.
Bytes segment(uint8_t marker, const Bytes& payload) {
    const size_t len = payload.size() + 2;
    Bytes s = {0xFF, marker, uint8_t(len >> 8), uint8_t(len & 0xFF)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

// The segments keep their given order and land ahead of the APP0 the encoder wrote. The input must
// hold at least the two SOI bytes, as they are copied without a check.
Bytes insert_after_soi(const Bytes& jpeg, const std::vector<Bytes>& segments) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    for (const Bytes& s : segments) out.insert(out.end(), s.begin(), s.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// Version 1.1, densities in big-endian order, and a 0 x 0 thumbnail at the end. The 14 bytes
// become a segment of length 16.
Bytes jfif_payload(uint8_t units, uint16_t xd, uint16_t yd) {
    return {'J', 'F', 'I', 'F', 0, 1, 1, units, uint8_t(xd >> 8), uint8_t(xd), uint8_t(yd >> 8), uint8_t(yd), 0, 0};
}

// Offsets inside the TIFF block count from its own first byte, so putting these six bytes in front
// does not disturb them.
Bytes exif_payload(const Bytes& tiff_block) {
    Bytes p = {'E', 'x', 'i', 'f', 0, 0};
    p.insert(p.end(), tiff_block.begin(), tiff_block.end());
    return p;
}

// ---- TIFF structure ----

Bytes TiffBuilder::u16(uint16_t v) const {
    return be_ ? Bytes{uint8_t(v >> 8), uint8_t(v)} : Bytes{uint8_t(v), uint8_t(v >> 8)};
}
Bytes TiffBuilder::u32(uint32_t v) const {
    return be_ ? Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}
               : Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The value must already be in the builder's byte order, and count is the number of elements, not
// bytes. Entries are written in the order they were added; nothing sorts them by tag.
void TiffBuilder::raw(Dir d, uint16_t tag, uint16_t type, uint32_t count, Bytes value) {
    dirs_[d].push_back({tag, type, count, std::move(value)});
}
void TiffBuilder::shorts(Dir d, uint16_t tag, std::initializer_list<uint16_t> v) {
    Bytes b;
    for (uint16_t x : v) {
        Bytes e = u16(x);
        b.insert(b.end(), e.begin(), e.end());
    }
    raw(d, tag, 3, uint32_t(v.size()), b);
}
void TiffBuilder::longs(Dir d, uint16_t tag, std::initializer_list<uint32_t> v) {
    Bytes b;
    for (uint32_t x : v) {
        Bytes e = u32(x);
        b.insert(b.end(), e.begin(), e.end());
    }
    raw(d, tag, 4, uint32_t(v.size()), b);
}
void TiffBuilder::byte_values(Dir d, uint16_t tag, std::initializer_list<uint8_t> v) {
    raw(d, tag, 1, uint32_t(v.size()), Bytes(v));
}
// One rational is a pair of 32-bit numbers, so the count is 1 although the value has 8 bytes. That
// is too long for the entry itself, and build() places it after the directory.
void TiffBuilder::rational(Dir d, uint16_t tag, uint32_t num, uint32_t den) {
    Bytes b = u32(num), e = u32(den);
    b.insert(b.end(), e.begin(), e.end());
    raw(d, tag, 5, 1, b);
}
void TiffBuilder::ascii(Dir d, uint16_t tag, const std::string& text) {
    Bytes b(text.begin(), text.end());
    b.push_back(0);
    raw(d, tag, 2, uint32_t(b.size()), b);
}
void TiffBuilder::undefined(Dir d, uint16_t tag, const Bytes& v) { raw(d, tag, 7, uint32_t(v.size()), v); }

// Blobs start right after the 8-byte header, so the offset is final at once and can be stored in
// an entry before build() runs. Padding keeps each start even: a first blob of 3 bytes sits at 8,
// and the next at 12, not 11.
uint32_t TiffBuilder::blob(const Bytes& b) {
    const uint32_t at = 8 + uint32_t(blobs_.size());
    blobs_.insert(blobs_.end(), b.begin(), b.end());
    if (blobs_.size() % 2) blobs_.push_back(0);
    return at;
}

// Lays out header, blobs, then each directory followed by its long values. All offsets are
// computed first and the bytes appended in that same order, so dir_size and the writing loop must
// agree to the byte. It works on copies of the directories, so the builder can be extended and
// built again.
Bytes TiffBuilder::build() const {
    std::vector<Entry> dirs[3] = {dirs_[0], dirs_[1], dirs_[2]};
    const bool with_exif = !dirs[1].empty();
    // The pointer entry has to exist before sizes are measured, because its 12 bytes move
    // everything behind the primary directory. Its real value is filled in once offs[1] is known.
    if (with_exif) dirs[0].push_back({0x8769, 4, 1, u32(0)});  // patched below
    auto dir_size = [](const std::vector<Entry>& d) {
        // Two bytes of entry count, 12 for an entry, 4 for the link to the next directory. With no
        // blobs, a primary directory holding a 6-byte text and the EXIF pointer takes 2 + 24 + 4 +
        // 6 = 36 bytes, so the EXIF directory starts at 8 + 36 = 44.
        size_t n = 2 + d.size() * 12 + 4;
        for (const Entry& e : d)
            if (e.value.size() > 4) n += (e.value.size() + 1) & ~size_t(1);
        return n;
    };
    size_t offs[3];
    offs[0] = 8 + blobs_.size();
    offs[1] = offs[0] + dir_size(dirs[0]);
    offs[2] = offs[1] + (with_exif ? dir_size(dirs[1]) : 0);
    if (with_exif) dirs[0].back().value = u32(uint32_t(offs[1]));

    Bytes out = be_ ? Bytes{'M', 'M', 0, 42} : Bytes{'I', 'I', 42, 0};
    Bytes o = u32(uint32_t(offs[0]));
    out.insert(out.end(), o.begin(), o.end());
    out.insert(out.end(), blobs_.begin(), blobs_.end());
    for (int d = 0; d < 3; ++d) {
        if (d == 1 && !with_exif) continue;
        if (d == 2 && dirs[2].empty()) continue;
        const std::vector<Entry>& dir = dirs[d];
        size_t value_at = offs[d] + 2 + dir.size() * 12 + 4;
        Bytes values;
        Bytes c = u16(uint16_t(dir.size()));
        out.insert(out.end(), c.begin(), c.end());
        for (const Entry& e : dir) {
            Bytes t = u16(e.tag), ty = u16(e.type), n = u32(e.count);
            out.insert(out.end(), t.begin(), t.end());
            out.insert(out.end(), ty.begin(), ty.end());
            out.insert(out.end(), n.begin(), n.end());
            // A value of up to 4 bytes sits in the entry itself, at the front of the field with
            // zeros after it, in either byte order. Longer ones leave an offset there instead.
            if (e.value.size() <= 4) {
                Bytes v = e.value;
                v.resize(4, 0);
                out.insert(out.end(), v.begin(), v.end());
            } else {
                Bytes p = u32(uint32_t(value_at + values.size()));
                out.insert(out.end(), p.begin(), p.end());
                values.insert(values.end(), e.value.begin(), e.value.end());
                // Matches the rounding to even sizes in dir_size; without it, later directories
                // would not start at their computed offsets.
                if (values.size() % 2) values.push_back(0);
            }
        }
        // Only the primary directory links onward, to the thumbnail directory. The EXIF directory
        // is reached through its pointer entry and ends with a link of 0.
        const uint32_t next = (d == 0 && !dirs[2].empty()) ? uint32_t(offs[2]) : 0;
        Bytes nx = u32(next);
        out.insert(out.end(), nx.begin(), nx.end());
        out.insert(out.end(), values.begin(), values.end());
    }
    return out;
}

// ---- PNG ----

namespace {
// libpng hands over the file in pieces, and the io pointer set by png_set_write_fn is the vector
// that gathers them.
void png_write_cb(png_structp png, png_bytep data, png_size_t len) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}
void png_flush_cb(png_structp) {}
}  // namespace

Bytes make_png(uint32_t w, uint32_t h, bool alpha, const Bytes& exif) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero
    // and the failure becomes an exception.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png write failed");
    png_set_write_fn(png, &out, png_write_cb, png_flush_cb);
    png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const unsigned ch = alpha ? 4 : 3;
    Bytes px = gradient(w, h, ch);
    for (uint32_t y = 0; y < h; ++y) png_write_row(png, px.data() + size_t(y) * w * ch);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (exif.empty()) return out;
    // Put the eXIf chunk right after IHDR (8 signature + 25 IHDR bytes).
    Bytes chunk;
    put_be32(chunk, uint32_t(exif.size()));
    // Type and data are gathered separately because the CRC covers both but not the length field,
    // while the length counts the data alone.
    Bytes body = {'e', 'X', 'I', 'f'};
    body.insert(body.end(), exif.begin(), exif.end());
    chunk.insert(chunk.end(), body.begin(), body.end());
    put_be32(chunk, uint32_t(crc32(0, body.data(), uInt(body.size()))));
    out.insert(out.begin() + 33, chunk.begin(), chunk.end());
    return out;
}

// ---- WebP ----

Bytes make_webp(uint32_t w, uint32_t h, const Bytes& exif) {
    Bytes px = gradient(w, h, 3);
    uint8_t* enc = nullptr;
    // The result is the encoded size, with 0 meaning failure. The buffer belongs to the library
    // and has to be released with WebPFree.
    const size_t n = WebPEncodeLosslessRGB(px.data(), int(w), int(h), int(w * 3), &enc);
    if (n == 0) throw std::runtime_error("webp encode failed");
    Bytes simple(enc, enc + n);
    WebPFree(enc);
    // simple = RIFF size WEBP <VP8L chunk>; rebuild as the extended form.
    Bytes image_chunk(simple.begin() + 12, simple.end());
    Bytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X'};
    // The VP8X payload is 10 bytes: one of flags, three reserved, and three each for width and
    // height. Flag 0x08 announces the EXIF chunk, so it has to agree with whether one is appended
    // below.
    put_le32(body, 10);
    body.push_back(exif.empty() ? 0 : 0x08);
    body.insert(body.end(), {0, 0, 0});
    // The sizes are stored less one in 24 bits, little-endian: a width of 16 is written as 15, 0,
    // 0.
    const uint32_t cw = w - 1, ch = h - 1;
    body.insert(body.end(),
                {uint8_t(cw), uint8_t(cw >> 8), uint8_t(cw >> 16), uint8_t(ch), uint8_t(ch >> 8), uint8_t(ch >> 16)});
    body.insert(body.end(), image_chunk.begin(), image_chunk.end());
    if (!exif.empty()) {
        body.insert(body.end(), {'E', 'X', 'I', 'F'});
        put_le32(body, uint32_t(exif.size()));
        body.insert(body.end(), exif.begin(), exif.end());
        // RIFF chunks are padded to an even length, but the size written above stays that of the
        // data without the pad byte.
        if (exif.size() % 2) body.push_back(0);
    }
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after this field, beginning with "WEBP", so it is 8 less
    // than the file size.
    put_le32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// ---- HEIC ----

void write_heic(const std::string& path, uint32_t w, uint32_t h, const Bytes& exif, int orientation) {
    heif_context* ctx = heif_context_alloc();
    heif_image* img = nullptr;
    heif_image_create(int(w), int(h), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, int(w), int(h), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    // libheif may pad its rows, so each row begins at y * stride and not at y * w * 3.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) gradient_pixel(x, y, w, h, plane + size_t(y) * stride + x * 3);
    heif_encoder* encoder = nullptr;
    heif_error e = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message);
    heif_encoder_set_lossy_quality(encoder, 90);
    heif_encoding_options* opts = heif_encoding_options_alloc();
    opts->image_orientation = static_cast<heif_orientation>(orientation);
    heif_image_handle* handle = nullptr;
    e = heif_context_encode_image(ctx, img, encoder, opts, &handle);
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message);
    if (!exif.empty()) {
        e = heif_context_add_exif_metadata(ctx, handle, exif.data(), int(exif.size()));
        if (e.code != heif_error_Ok) throw std::runtime_error(e.message);
    }
    e = heif_context_write_to_file(ctx, path.c_str());
    if (e.code != heif_error_Ok) throw std::runtime_error(e.message);
    heif_encoding_options_free(opts);
    heif_image_handle_release(handle);
    heif_encoder_release(encoder);
    heif_image_release(img);
    heif_context_free(ctx);
}

// ---- checks ----

Dims jpeg_size(const Bytes& jpeg) {
    tjhandle tj = tjInitDecompress();
    int w = 0, h = 0, ss = 0, cs = 0;
    const int rc = tjDecompressHeader3(tj, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h, &ss, &cs);
    tjDestroy(tj);
    if (rc != 0) return {};
    return {uint32_t(w), uint32_t(h)};
}

// Decodes the base64 part by hand, then asks jpeg_size. A wrong prefix or a character outside the
// alphabet gives 0 x 0, and the first "=" ends the data.
Dims data_url_jpeg_size(const std::string& url) {
    const std::string prefix = "data:image/jpeg;base64,";
    if (url.rfind(prefix, 0) != 0) return {};
    Bytes out;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = prefix.size(); i < url.size(); ++i) {
        const char c = url[i];
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=') break;
        else return {};
        // Each character adds 6 bits, and a byte is taken off as soon as 8 are waiting. "/9j/" has
        // the values 63, 61, 35, 63 and yields FF D8 FF. Old bits shifted out of the top have
        // already been emitted, and fewer than 8 left at the end are dropped.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    return jpeg_size(out);
}

}  // namespace vrl::test

// The HEVC encoder behind the HEIC fixtures keeps a few internal allocations until exit; they
// are not ours, so the leak checker of the sanitizer build is told to pass over them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
