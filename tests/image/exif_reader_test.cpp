/*
 * Checks that EXIF fields are read alike from a bare TIFF block and from JPEG, PNG, WebP and TIFF
 * files, and that damaged input is handled field by field. sample_block builds one block with
 * entries in three directories, and expect_sample holds the values it must yield, so the byte
 * order and container tests share both. The later tests build their own blocks with zero
 * denominators, wrong types, oversized counts, cut-off data and pointers that loop.
 */
#include "image/exif_reader.hpp"

#include <gtest/gtest.h>

#include "image/intake_fixtures.hpp"

namespace vrl::image {
namespace {

using test::Bytes;
using test::TiffBuilder;

// Values are picked so that mistakes show: 240/2 must come out as 120, which needs both halves of
// the rational, and the description exceeds the four bytes an entry holds itself, so it is stored
// elsewhere and reached by offset.
Bytes sample_block(bool big_endian) {
    TiffBuilder b(big_endian);
    b.rational(TiffBuilder::Ifd0, ExifTag::XResolution, 300, 1);
    b.rational(TiffBuilder::Ifd0, ExifTag::YResolution, 240, 2);
    b.shorts(TiffBuilder::Ifd0, ExifTag::ResolutionUnit, {2});
    b.ascii(TiffBuilder::Ifd0, ExifTag::ImageDescription, "a description longer than four");
    b.shorts(TiffBuilder::ExifIfd, ExifTag::ColorSpace, {1});
    b.longs(TiffBuilder::Ifd1, ExifTag::JpegInterchangeFormat, {1234});
    b.longs(TiffBuilder::Ifd1, ExifTag::JpegInterchangeFormatLength, {99});
    return b.build();
}

// Must return void because it uses ASSERT_NE, and a failure there leaves only this helper, not the
// calling test.
void expect_sample(const ExifData& e) {
    EXPECT_EQ(e.first_rational(ExifDirectory::Primary, ExifTag::XResolution), 300.0);
    EXPECT_EQ(e.first_rational(ExifDirectory::Primary, ExifTag::YResolution), 120.0);
    EXPECT_EQ(e.first_unsigned(ExifDirectory::Primary, ExifTag::ResolutionUnit), 2u);
    EXPECT_EQ(e.first_unsigned(ExifDirectory::Exif, ExifTag::ColorSpace), 1u);
    EXPECT_EQ(e.first_unsigned(ExifDirectory::Thumbnail, ExifTag::JpegInterchangeFormat), 1234u);
    EXPECT_EQ(e.first_unsigned(ExifDirectory::Thumbnail, ExifTag::JpegInterchangeFormatLength), 99u);
    const ExifField* d = e.field(ExifDirectory::Primary, ExifTag::ImageDescription);
    ASSERT_NE(d, nullptr);
    // The stored text ends with a zero byte, which is dropped before comparing.
    EXPECT_EQ(std::string(d->value.begin(), d->value.end() - 1), "a description longer than four");
    // Tags live in their own directory only.
    EXPECT_FALSE(e.first_unsigned(ExifDirectory::Primary, ExifTag::ColorSpace));
}

TEST(ExifReader, ReadsThreeDirectoriesInBothByteOrders) {
    for (bool be : {false, true}) {
        const Bytes block = sample_block(be);
        auto e = parse_exif_block(block.data(), block.size());
        ASSERT_TRUE(e) << e.error();
        EXPECT_EQ(e->big_endian(), be);
        expect_sample(*e);
    }
}

TEST(ExifReader, FindsTheBlockInEveryContainer) {
    test::TempDir dir;
    const Bytes block = sample_block(false);
    // Exif shares the APP1 marker 0xE1 with other payloads. The first segment here is such a
    // payload, so the reader has to check the identifier and go on to the next one.
    const Bytes jpeg = test::insert_after_soi(test::make_jpeg(16, 8),
                                              {test::segment(0xE1, Bytes{'h', 't', 't', 'p', ':', '/', '/', 0}),
                                               test::segment(0xE1, test::exif_payload(block))});
    const Bytes prefixed_png_block = test::exif_payload(block);  // some writers keep "Exif\0\0"
    struct Case {
        std::string name;
        Bytes file;
    } cases[] = {
        {"a.jpg", jpeg},
        {"a.png", test::make_png(8, 8, false, block)},
        {"b.png", test::make_png(8, 8, false, prefixed_png_block)},
        {"a.webp", test::make_webp(8, 8, block)},
        {"a.tif", block},
    };
    // Each file is read twice, from disk and from memory, and both routes must give the same
    // fields. The .tif case is the bare block, since an EXIF block is itself a TIFF structure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir.file(c.name);
        test::write_bytes(p, c.file);
        auto e = read_exif(p);
        ASSERT_TRUE(e) << e.error();
        expect_sample(*e);
        auto m = read_exif_bytes(c.file.data(), c.file.size());
        ASSERT_TRUE(m) << m.error();
        expect_sample(*m);
    }
}

// Valid pictures without EXIF, plain text, an empty file and a missing path all have to give a
// failed result rather than an empty set of fields.
TEST(ExifReader, NoBlockIsAFailure) {
    test::TempDir dir;
    struct Case {
        std::string name;
        Bytes file;
    } cases[] = {
        {"plain.jpg", test::make_jpeg(8, 8)},
        {"plain.png", test::make_png(8, 8)},
        {"plain.webp", test::make_webp(8, 8)},
        {"text.txt", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"empty.jpg", Bytes{}},
        // An APP1 that says Exif but holds no TIFF header.
        {"bad.jpg", test::insert_after_soi(test::make_jpeg(8, 8),
                                           {test::segment(0xE1, Bytes{'E', 'x', 'i', 'f', 0, 0, 'X', 'X'})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir.file(c.name);
        test::write_bytes(p, c.file);
        EXPECT_FALSE(read_exif(p));
    }
    EXPECT_FALSE(read_exif(dir.file("missing.jpg")));
}

TEST(ExifReader, ValueTypesAndBrokenValues) {
    TiffBuilder b;
    b.rational(TiffBuilder::Ifd0, ExifTag::XResolution, 72, 0);      // zero denominator
    b.shorts(TiffBuilder::Ifd0, ExifTag::YResolution, {300});        // wrong type for a rational
    b.byte_values(TiffBuilder::Ifd0, ExifTag::ResolutionUnit, {3});  // BYTE counts as unsigned
    b.raw(TiffBuilder::Ifd0, 0x0131, 2, 0, {});                      // empty value
    b.raw(TiffBuilder::Ifd0, 0x0132, 99, 4, {1, 2, 3, 4});           // unknown type: left out
    // Type 7 takes one byte per count, so this entry claims 100000 bytes; it is dropped while the
    // entries around it stay readable.
    b.raw(TiffBuilder::Ifd0, 0x0133, 7, 100000, {0, 0, 0, 0});       // value beyond the block
    b.shorts(TiffBuilder::ExifIfd, ExifTag::ColorSpace, {0xFFFF});
    b.shorts(TiffBuilder::ExifIfd, ExifTag::ColorSpace, {1});  // repeated tag: first wins
    const Bytes block = b.build();
    auto e = parse_exif_block(block.data(), block.size());
    // Broken entries cost only themselves; the block as a whole still parses.
    ASSERT_TRUE(e) << e.error();
    // A zero denominator reads as 0.0, a present value, and not as infinity or as a missing field.
    EXPECT_EQ(e->first_rational(ExifDirectory::Primary, ExifTag::XResolution), 0.0);
    // The field exists but is a SHORT: it is not converted to a rational, yet the next line reads
    // it as unsigned.
    EXPECT_FALSE(e->first_rational(ExifDirectory::Primary, ExifTag::YResolution));
    EXPECT_EQ(e->first_unsigned(ExifDirectory::Primary, ExifTag::YResolution), 300u);
    EXPECT_EQ(e->first_unsigned(ExifDirectory::Primary, ExifTag::ResolutionUnit), 3u);
    EXPECT_FALSE(e->first_unsigned(ExifDirectory::Primary, 0x0131));
    EXPECT_EQ(e->field(ExifDirectory::Primary, 0x0132), nullptr);
    EXPECT_EQ(e->field(ExifDirectory::Primary, 0x0133), nullptr);
    EXPECT_EQ(e->first_unsigned(ExifDirectory::Exif, ExifTag::ColorSpace), 0xFFFFu);
    // Nothing was added to the second directory, so it must be reported as absent.
    EXPECT_FALSE(e->has_directory(ExifDirectory::Thumbnail));
}

TEST(ExifReader, TruncatedAndLoopingBlocksDoNotBreakIt) {
    const Bytes block = sample_block(true);
    // Tries every shorter prefix, from empty to one byte short. Either outcome is accepted; what
    // counts is that parsing and a following lookup end normally.
    for (size_t n = 0; n < block.size(); ++n) {
        auto e = parse_exif_block(block.data(), n);
        if (e) (void)e->first_rational(ExifDirectory::Primary, ExifTag::XResolution);
    }
    // IFD1 pointing back at IFD0 and the EXIF pointer at itself: each directory is read once.
    Bytes loop = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x69, 0x87, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0};
    // The directory at offset 8 has one entry, tag 0x8769 with value 8, and its next-directory
    // link is 8 too, so both links lead back to it.
    auto e = parse_exif_block(loop.data(), loop.size());
    ASSERT_TRUE(e);
    // The link to the second directory is still followed once, though it lands on bytes already
    // read as the first.
    EXPECT_TRUE(e->has_directory(ExifDirectory::Thumbnail));
}

}  // namespace
}  // namespace vrl::image
