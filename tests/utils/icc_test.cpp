/*
 * Checks reading ICC profiles out of JPEG, PNG and TIFF data, embedding them in JPEG, patching the
 * JPEG density and caching a source file's profile. Small builders assemble the inputs byte by
 * byte: a patterned profile is wrapped in a segment or chunk, and those are joined into a whole
 * file image. That lets a test break a single length, marker or signature and see how the walker
 * reacts. The in-memory tests pass these bytes straight to the parsers, while the file tests write
 * them to a temporary directory, because there the extension, modification time and size matter.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "image/encode.hpp"
#include "image/jpeg_stamp.hpp"
#include "image/test_files.hpp"
#include "utils/icc/icc.hpp"

using namespace vrl;
using Bytes = std::vector<uint8_t>;

namespace {

// A fake profile: 128-byte header with the colour space at 16..19, then a pattern.
Bytes profile(size_t n, const char* space = "RGB ", uint8_t seed = 1) {
    Bytes p(n);
    // The pattern wraps at 256. A different seed changes the content but not the length, which the
    // cache test relies on.
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 31 + seed);
    if (n >= 20) std::memcpy(&p[16], space, 4);
    return p;
}

Bytes seg(uint8_t marker, const Bytes& payload) {
    // The big-endian length counts its own two bytes but not the marker, so a 14-byte payload is
    // written as 00 10. A payload may hold at most 65533 bytes.
    Bytes s = {0xFF, marker, static_cast<uint8_t>((payload.size() + 2) >> 8), static_cast<uint8_t>(payload.size() + 2)};
    s.insert(s.end(), payload.begin(), payload.end());
    return s;
}

Bytes icc_seg(uint8_t seq, uint8_t total, const Bytes& data) {
    // The 12-byte signature, including its zero, and the two counters take 14 bytes of payload.
    // That leaves 65533 - 14 = 65519 bytes for profile data in one segment.
    Bytes p = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, seq, total};
    p.insert(p.end(), data.begin(), data.end());
    return seg(0xE2, p);
}

Bytes jpeg_of(const std::vector<Bytes>& segments, bool tail = true) {
    Bytes j = {0xFF, 0xD8};
    for (const Bytes& s : segments) j.insert(j.end(), s.begin(), s.end());
    // A minimal scan: a start-of-scan header of length 2, three data bytes and the end marker.
    // Tests that append their own broken or late segments pass false.
    if (tail) j.insert(j.end(), {0xFF, 0xDA, 0x00, 0x02, 0x11, 0x22, 0x33, 0xFF, 0xD9});
    return j;
}

Bytes chunk(const char* type, const Bytes& data) {
    Bytes c;
    c.reserve(data.size() + 12);
    // The big-endian length counts the data alone; type, CRC and the length itself are the other
    // 12 bytes reserved above.
    for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<uint8_t>(data.size() >> s));
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(type[i]));
    c.insert(c.end(), data.begin(), data.end());
    const uLong crc =
        crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), data.data(), static_cast<uInt>(data.size()));
    for (int s = 24; s >= 0; s -= 8) c.push_back(static_cast<uint8_t>(crc >> s));
    return c;
}

Bytes zlib(const Bytes& raw) {
    // compress needs room for the worst case, then sets n to the size really used, and the buffer
    // is cut to that.
    uLongf n = compressBound(raw.size());
    Bytes out(n);
    compress(out.data(), &n, raw.data(), raw.size());
    out.resize(n);
    return out;
}

Bytes iccp(const char* name, const Bytes& compressed) {
    Bytes d(name, name + std::strlen(name));
    d.push_back(0);
    d.push_back(0);  // compression method
    d.insert(d.end(), compressed.begin(), compressed.end());
    return d;
}

Bytes png_of(const std::vector<Bytes>& chunks) {
    Bytes p = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // The first chunk is read without a check, so the list must not be empty.
    p.insert(p.end(), chunks.begin()->begin(), chunks.begin()->end());
    for (size_t i = 1; i < chunks.size(); ++i) p.insert(p.end(), chunks[i].begin(), chunks[i].end());
    return p;
}

// A 1 x 1 image with 8 bits per channel and colour type 2, which is RGB.
const Bytes kIhdr = chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0});
const Bytes kIend = chunk("IEND", {});

}  // namespace

TEST(IccJpeg, ChunksAreSortedJoinedAndSizeChecked) {
    const Bytes prof = profile(300);
    const Bytes a(prof.begin(), prof.begin() + 100), b(prof.begin() + 100, prof.begin() + 200),
        c(prof.begin() + 200, prof.end());
    // The segments arrive as 2, 1, 3 behind an unrelated APP0, so file order alone would give the
    // wrong bytes.
    auto got =
        utils::icc_from_jpeg(jpeg_of({seg(0xE0, Bytes(14, 0)), icc_seg(2, 3, b), icc_seg(1, 3, a), icc_seg(3, 3, c)}));
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, prof);

    // 127 bytes is one short of the 128-byte ICC header; the next line shows that exactly 128 is
    // accepted.
    EXPECT_FALSE(utils::icc_from_jpeg(jpeg_of({icc_seg(1, 1, profile(127))})));
    EXPECT_EQ(utils::icc_from_jpeg(jpeg_of({icc_seg(1, 1, profile(128))})), profile(128));

    // After the start of scan nothing is looked for.
    Bytes after = jpeg_of({seg(0xDB, Bytes(10, 1))}, false);
    const Bytes sos = {0xFF, 0xDA, 0x00, 0x04, 0x01, 0x02}, late = icc_seg(1, 1, profile(200));
    after.insert(after.end(), sos.begin(), sos.end());
    after.insert(after.end(), late.begin(), late.end());
    after.insert(after.end(), {0xFF, 0xD9});
    EXPECT_FALSE(utils::icc_from_jpeg(after));

    // A segment running past the end stops the walk; chunks before it still count.
    Bytes cut = jpeg_of({icc_seg(1, 2, a), icc_seg(2, 2, c)}, false);
    // The length 0x4000 claims 16384 bytes, but five follow. The two 100-byte chunks before it
    // make up the 200 bytes expected below.
    cut.insert(cut.end(), {0xFF, 0xE1, 0x40, 0x00, 1, 2, 3, 4, 5});
    auto partial = utils::icc_from_jpeg(cut);
    ASSERT_TRUE(partial.has_value());
    EXPECT_EQ(partial->size(), 200u);

    // Short files, a bad first marker, zero lengths.
    EXPECT_FALSE(utils::icc_from_jpeg(Bytes{0xFF, 0xD8, 0xFF, 0xE2, 0, 1}));
    // An APP2 segment of zeros lacks the ICC signature, so it does not count as a profile chunk.
    EXPECT_FALSE(utils::icc_from_jpeg(jpeg_of({seg(0xE2, Bytes(20, 0))})));
    EXPECT_FALSE(utils::icc_from_jpeg(Bytes{0xFF, 0xD8, 0xFF, 0xE2, 0, 0, 0, 0, 0, 0}));
}

TEST(IccJpeg, EmbedSplitsIntoNumberedSegmentsRightAfterSoi) {
    auto jpeg = image::encode_jpeg(vrl::test::photo_like(16, 16), 90);
    ASSERT_TRUE(jpeg.ok());
    struct Case {
        size_t size;
        // Each length is the data plus 16 bytes: 2 for the length field and 14 for signature and
        // counters. 65519 + 16 = 65535 just fits 16 bits; one byte more spills into a second
        // segment of 1 + 16 = 17.
        std::vector<size_t> seg_lengths;
    } cases[] = {{65519, {65535}}, {65520, {65535, 17}}, {300, {316}}};
    for (const Case& c : cases) {
        const Bytes prof = profile(c.size);
        const Bytes out = image::embed_icc_in_jpeg(*jpeg, prof);
        // Starts just past the two SOI bytes. Marker, length and signature take 2 + 2 + 12 bytes,
        // which puts the sequence number at p + 16 and the total at p + 17.
        size_t p = 2;
        for (size_t i = 0; i < c.seg_lengths.size(); ++i) {
            ASSERT_EQ(out[p], 0xFF);
            ASSERT_EQ(out[p + 1], 0xE2);
            EXPECT_EQ((size_t{out[p + 2]} << 8) | out[p + 3], c.seg_lengths[i]);
            EXPECT_EQ(out[p + 16], i + 1);
            EXPECT_EQ(out[p + 17], c.seg_lengths.size());
            p += 2 + c.seg_lengths[i];
        }
        // Whatever follows the inserted segments must equal the original file after its SOI.
        EXPECT_EQ(Bytes(out.begin() + p, out.end()), Bytes(jpeg->begin() + 2, jpeg->end()));
        EXPECT_EQ(utils::icc_from_jpeg(out), prof);
    }
    EXPECT_EQ(image::embed_icc_in_jpeg(*jpeg, {}), *jpeg);
    // More than 255 segments cannot be numbered: left out rather than written wrongly.
    EXPECT_EQ(image::embed_icc_in_jpeg(*jpeg, Bytes(255 * 65519 + 1, 7)), *jpeg);
}

TEST(IccJpeg, SetDpiPatchesTheFirstJfifSegmentOnly) {
    auto jpeg = image::encode_jpeg(vrl::test::photo_like(16, 16), 90);
    ASSERT_TRUE(jpeg.ok());
    Bytes b = *jpeg;
    image::set_jpeg_dpi(b, 300);
    // Byte 13 is the JFIF unit, 1 for dots per inch, followed by the horizontal and vertical
    // density in big-endian order; 300 is 0x012C. The next two checks prove that no other byte
    // moved.
    EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 18), (Bytes{0x01, 0x01, 0x2C, 0x01, 0x2C}));
    EXPECT_EQ(Bytes(b.begin() + 18, b.end()), Bytes(jpeg->begin() + 18, jpeg->end()));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 13), Bytes(jpeg->begin(), jpeg->begin() + 13));

    // Behind inserted profile segments the APP0 segment is still found.
    Bytes with = image::embed_icc_in_jpeg(*jpeg, profile(70000));
    // The original minus its SOI forms the tail of the new file, so its start is the APP0 marker.
    // Offsets from here are two less than in the plain file: the unit at 13 becomes app0 + 11.
    const size_t app0 = with.size() - (jpeg->size() - 2);
    image::set_jpeg_dpi(with, 150);
    EXPECT_EQ(with[app0 + 11], 1);
    EXPECT_EQ(with[app0 + 12], 0);
    EXPECT_EQ(with[app0 + 13], 150);
    EXPECT_EQ(with[app0 + 15], 150);

    // Unchanged: too short, no SOI, no JFIF segment.
    Bytes short_one(jpeg->begin(), jpeg->begin() + 19);
    Bytes s2 = short_one;
    image::set_jpeg_dpi(s2, 300);
    EXPECT_EQ(s2, short_one);
    Bytes no_soi = *jpeg;
    no_soi[1] = 0xD9;
    Bytes n2 = no_soi;
    image::set_jpeg_dpi(n2, 300);
    EXPECT_EQ(n2, no_soi);
    Bytes no_jfif = jpeg_of({seg(0xE1, Bytes(30, 'x')), seg(0xDB, Bytes(20, 0))});
    Bytes j2 = no_jfif;
    image::set_jpeg_dpi(j2, 300);
    EXPECT_EQ(j2, no_jfif);
}

TEST(IccPng, ChunkWalkRules) {
    const Bytes prof = profile(3000);
    const Bytes idat = chunk("IDAT", Bytes(20, 0));
    EXPECT_EQ(utils::icc_from_png(png_of({kIhdr, chunk("iCCP", iccp("sRGB", zlib(prof))), idat, kIend})), prof);
    // After the first IDAT nothing is looked for.
    EXPECT_FALSE(utils::icc_from_png(png_of({kIhdr, idat, chunk("iCCP", iccp("x", zlib(prof))), kIend})));
    // A name without its zero byte is skipped and the walk goes on.
    Bytes unnamed(10, 'a');
    EXPECT_EQ(
        utils::icc_from_png(png_of({kIhdr, chunk("iCCP", unnamed), chunk("iCCP", iccp("n", zlib(prof))), idat, kIend})),
        prof);
    // Corrupt zlib ends the search: the later good chunk is not used.
    Bytes bad = zlib(prof);
    // Damages the stream twice: a flipped byte near the start and a missing four-byte checksum at
    // the end.
    bad[5] ^= 0xFF;
    bad.resize(bad.size() - 4);
    EXPECT_FALSE(utils::icc_from_png(
        png_of({kIhdr, chunk("iCCP", iccp("a", bad)), chunk("iCCP", iccp("b", zlib(prof))), idat})));
    // A profile inflating past the cap is refused (a few KiB of zeros that claim 80 MiB).
    EXPECT_FALSE(
        utils::icc_from_png(png_of({kIhdr, chunk("iCCP", iccp("bomb", zlib(Bytes(80u << 20, 0)))), idat, kIend})));
    // Not a PNG, too short.
    Bytes wrong = png_of({kIhdr, chunk("iCCP", iccp("sRGB", zlib(prof))), idat});
    // One wrong signature byte is enough for refusal, even though the chunks behind it are intact.
    wrong[1] = 'Q';
    EXPECT_FALSE(utils::icc_from_png(wrong));
    EXPECT_FALSE(utils::icc_from_png(Bytes{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0}));
}

TEST(IccPng, InflateHandlesEmptyTruncatedAndLongStreams) {
    // An empty stream is a success with zero bytes, which differs from the empty optional returned
    // for broken input.
    EXPECT_EQ(utils::inflate_zlib(zlib({})), Bytes{});
    // The pattern repeats every 256 bytes outside the colour space field, so the compressed input
    // is far shorter than the 200000 bytes it must yield.
    const Bytes big = profile(200000);
    EXPECT_EQ(utils::inflate_zlib(zlib(big)), big);
    Bytes cut = zlib(big);
    // Half a stream must give no result at all, not the part that could be inflated.
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(utils::inflate_zlib(cut));
    EXPECT_FALSE(utils::inflate_zlib(Bytes{1, 2, 3}));
}

TEST(IccFiles, ExtensionChoosesTheWalkerAndTiffUsesTheFirstDirectory) {
    vrl::test::TempDir dir;
    const Bytes prof = profile(500);
    const auto rgb = vrl::test::photo_like(8, 8);
    // The upper-case extension shows that the choice of walker ignores case.
    vrl::test::write_bytes(dir.file("a.TIF"), vrl::test::make_tiff(8, 8, 3, 8, rgb.pixels, prof));
    EXPECT_EQ(utils::extract_icc_profile(dir.file("a.TIF")), prof);
    vrl::test::write_bytes(dir.file("small.tif"), vrl::test::make_tiff(8, 8, 3, 8, rgb.pixels, profile(127)));
    EXPECT_FALSE(utils::extract_icc_profile(dir.file("small.tif")));

    // Profile only in the second directory.
    const std::string two = dir.file("two.tiff");
    TIFF* t = TIFFOpen(two.c_str(), "w");
    for (int d = 0; d < 2; ++d) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The tag goes through variable arguments, so the count must be cast to the 32-bit type
        // libtiff reads.
        if (d == 1) TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(prof.size()), prof.data());
        for (uint32_t y = 0; y < 8; ++y) TIFFWriteScanline(t, const_cast<uint8_t*>(rgb.row(y)), y, 0);
        // Finishes the current directory, so the next pass starts a new one and must set all its
        // tags again.
        TIFFWriteDirectory(t);
    }
    // Closing flushes the file, so it has to happen before the profile is looked up.
    TIFFClose(t);
    EXPECT_FALSE(utils::extract_icc_profile(two));

    const Bytes png = png_of({kIhdr, chunk("iCCP", iccp("p", zlib(profile(600)))), chunk("IDAT", Bytes(9, 0)), kIend});
    vrl::test::write_bytes(dir.file("p.png"), png);
    EXPECT_EQ(utils::extract_icc_profile(dir.file("p.png")), profile(600));
    // The same bytes under other names: WebP and HEIC never carry a profile; no extension neither.
    for (const char* name : {"p.webp", "p.heic", "p"}) {
        vrl::test::write_bytes(dir.file(name), png);
        EXPECT_FALSE(utils::extract_icc_profile(dir.file(name))) << name;
    }
    EXPECT_FALSE(utils::extract_icc_profile(dir.file("missing.jpg")));
}

TEST(IccFiles, SourceProfileIsCachedByTimeAndSizeAndSkipsGreyAndCmyk) {
    vrl::test::TempDir dir;
    const std::string path = dir.file("src.jpg");
    // Rewrites the whole file around one profile, so profiles of equal length give files of equal
    // size. Writing also changes the modification time, which is why set_mtime follows each write.
    auto write = [&](const Bytes& prof) { vrl::test::write_bytes(path, jpeg_of({icc_seg(1, 1, prof)})); };
    auto set_mtime = [&](time_t sec) {
        timespec ts[2] = {{sec, 0}, {sec, 0}};
        // A failing ASSERT here leaves only the lambda; the test itself would run on.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
    };
    write(profile(400, "RGB ", 1));
    set_mtime(1000000);
    EXPECT_EQ(utils::source_icc_profile(path), profile(400, "RGB ", 1));
    // Same size and time: the cached profile comes back without reading the file.
    write(profile(400, "RGB ", 2));
    set_mtime(1000000);
    EXPECT_EQ(utils::source_icc_profile(path), profile(400, "RGB ", 1));
    // A new time (or size) reads it afresh.
    set_mtime(1000001);
    EXPECT_EQ(utils::source_icc_profile(path), profile(400, "RGB ", 2));
    write(profile(401, "RGB ", 3));
    // The time stays as it was for the last lookup, so the extra byte in the file is the only
    // thing that can make the cached entry stale.
    set_mtime(1000001);
    EXPECT_EQ(utils::source_icc_profile(path), profile(401, "RGB ", 3));

    // Grey and CMYK profiles no longer describe the converted RGB pixels.
    for (const char* space : {"GRAY", "CMYK"}) {
        const std::string p = dir.file(std::string(space) + ".jpg");
        vrl::test::write_bytes(p, jpeg_of({icc_seg(1, 1, profile(400, space))}));
        // The plain extraction still finds the profile, so the refusal on the next line comes from
        // the colour space and not from a parsing failure.
        EXPECT_TRUE(utils::extract_icc_profile(p).has_value());
        EXPECT_FALSE(utils::source_icc_profile(p).has_value()) << space;
    }
    EXPECT_FALSE(utils::source_icc_profile(dir.file("gone.jpg")));
}
