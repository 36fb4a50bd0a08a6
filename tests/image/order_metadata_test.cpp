/*
 * Pins down how order data is read from a "key=value" text, from a file name, and from the comment
 * or EXIF fields of an image file. Most tests walk a table of inputs with the expected result,
 * where nullopt means that nothing usable was found. The text and file-name tables call the
 * parsers directly; the later tests build EXIF blocks and whole images with the intake fixtures
 * and read them back. SCOPED_TRACE names the table row, since a failed EXPECT does not stop the
 * loop.
 */
#include "image/order_metadata.hpp"

#include <gtest/gtest.h>

#include "image/intake_fixtures.hpp"

namespace vrl::image {
namespace {

using test::Bytes;
using test::TiffBuilder;

// The customer is optional, so an absent one (nullopt) and an empty one ("") compare as different.
// File names give the former, a text with "customer=" the latter.
OrderMetadata om(std::string order, std::string item, std::optional<std::string> customer, uint32_t w, uint32_t h) {
    return OrderMetadata{std::move(order), std::move(item), std::move(customer), w, h};
}

// All four keys must be present, but item and customer may be empty. Each half of the size has to
// fit 32 bits unsigned: 4294967295 passes and 4294967296, one more, does not. Empty pieces and
// pieces without "=" are passed over, and only the first "=" splits, so "customer=a=b" gives
// "a=b".
TEST(OrderText, Table) {
    struct Case {
        std::string text;
        std::optional<OrderMetadata> want;
    } cases[] = {
        {"order=A-1001|item=3|customer=Muster|size=600x400", om("A-1001", "3", "Muster", 600, 400)},
        {"order=123|item=2|customer=X|size=500x300", om("123", "2", "X", 500, 300)},
        // Pieces are trimmed, so are values and the size halves.
        {"  order = 1|item=2|customer=X|size=1x1", std::nullopt},  // a space before "=" is not the key
        {"  order=1 | item= 2 |customer=  X  |size= 50 x 30 ", om("1", "2", "X", 50, 30)},
        {"order=1|item=2|customer=X|size=50X30", std::nullopt},  // upper-case X does not separate
        {"order=1|item=2|customer=X", std::nullopt},
        {"order=1|item=|customer=|size=+7x8", om("1", "", "", 7, 8)},
        // The later value wins; a later unreadable size keeps the earlier one.
        {"order=1|order=2|item=2|customer=X|size=5x6|size=axb", om("2", "2", "X", 5, 6)},
        {"Order=1|item=2|customer=X|size=5x6", std::nullopt},  // keys are case-sensitive
        {"order=1|item=2|customer=X|size=4294967296x1", std::nullopt},
        {"order=1|item=2|customer=X|size=4294967295x-1", std::nullopt},
        {"order=1|item=2|customer=X|size=4294967295x0", om("1", "2", "X", 4294967295u, 0)},
        {"order=1||item=2|junk|customer=a=b|size=1x2x3", std::nullopt},  // "2x3" is no number
        {"order=1||item=2|junk|customer=a=b|size=1x2", om("1", "2", "a=b", 1, 2)},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_order_text(c.text), c.want);
    }
}

// The first three pieces form the order number in upper case, the digits after "pos" stay text (so
// "03" keeps its zero), and the size comes out ten times as large: 60x40 becomes 600 x 400. The
// rows with 4, 5, 500 and 600 mark the accepted range of a side, where 5 and 500 still pass.
TEST(OrderFileName, Table) {
    struct Case {
        std::string name;
        std::optional<OrderMetadata> want;
    } cases[] = {
        {"WZK-2024-ab12c-pos3-60x40-photo.jpg", om("WZK-2024-AB12C", "3", std::nullopt, 600, 400)},
        {"wzk-0001-abc-pos12-30x20-x.jpg", om("WZK-0001-ABC", "12", std::nullopt, 300, 200)},
        {"wzk-2024-ab12c-pos3-60x40.jpg", std::nullopt},  // the extension is part of the last piece
        {"wzk-2024-ab12c-pos3-600x40-photo.jpg", std::nullopt},
        {"wzk-2024-ab12c-pos3-4x40-photo.jpg", std::nullopt},
        {"wzk-2024-ab12c-pos3-5x500-photo.jpg", om("WZK-2024-AB12C", "3", std::nullopt, 50, 5000)},
        {"wzk--2024-ab12c-pos3-60x40-a.jpg", std::nullopt},
        {"wzk-202-ab12c-pos3-60x40-a.jpg", std::nullopt},
        {"wzk-2024-ab_12-pos3-60x40-a.jpg", std::nullopt},
        {"wzk-2024-ab12c-pos-60x40-a.jpg", std::nullopt},
        {"wzk-2024-ab12c-item3-60x40-a.jpg", std::nullopt},
        // The first piece that reads as a size decides, later ones are not looked at.
        {"wzk-2024-ab12c-pos3-photo-1000x1-60x40-a.jpg", std::nullopt},
        {"wzk-2024-ab12c-pos3-photo-60x40-1000x1-a.jpg", om("WZK-2024-AB12C", "3", std::nullopt, 600, 400)},
        {"wzk-2024-ab12c-pos03-60x40-a.jpg", om("WZK-2024-AB12C", "03", std::nullopt, 600, 400)},
        {"wzk-2024-ab12c-pos3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_order_file_name(c.name), c.want);
    }
}

// Tokens that lack one half, such as "x5" and "5x", are skipped and the search goes on. A leading
// plus sign is accepted, and the numbers are returned as written, without the factor of ten seen
// in the file-name table.
TEST(OrderFileName, SizeToken) {
    EXPECT_EQ(find_size_token({"abc", "x5", "5x", "+5x+6"}), std::make_pair(5u, 6u));
    EXPECT_EQ(find_size_token({" 5x6", "7x8"}), std::make_pair(7u, 8u));  // no white space allowed
    EXPECT_EQ(find_size_token({}), std::nullopt);
}

Bytes exif_with_texts(const std::optional<Bytes>& user_comment, const std::optional<std::string>& description) {
    TiffBuilder b;
    if (description) b.ascii(TiffBuilder::Ifd0, ExifTag::ImageDescription, *description);
    // Written in each case so that the EXIF directory exists even when there is no user comment;
    // TiffBuilder leaves out an empty one.
    b.shorts(TiffBuilder::ExifIfd, ExifTag::ColorSpace, {1});
    if (user_comment) b.undefined(TiffBuilder::ExifIfd, ExifTag::UserComment, *user_comment);
    return b.build();
}

// Takes string views because the 8-byte character-code prefixes contain NULs. Callers must pass
// them with a known length, as a plain C string would end at the first NUL.
Bytes prefixed(std::string_view prefix8, std::string_view text) {
    Bytes b(prefix8.begin(), prefix8.end());
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

// The prefix is removed only when text follows it: the 8 bytes of "ASCII" and three NULs alone
// come back as "ASCII". After that, white space, NULs and quotes are trimmed from the ends, and a
// text with nothing left counts as absent.
TEST(ExifTextField, Cleaning) {
    using namespace std::string_view_literals;
    struct Case {
        const char* what;
        Bytes comment;
        std::optional<std::string> want;
    } cases[] = {
        {"ascii prefix", prefixed("ASCII\0\0\0"sv, "  \"hello\"  "), "hello"},
        {"unicode prefix", prefixed("UNICODE\0"sv, "hi"), "hi"},
        {"undefined prefix", prefixed("\0\0\0\0\0\0\0\0"sv, "x\0\0"sv), "x"},
        {"no prefix", prefixed("", "plain text"), "plain text"},
        {"prefix only is not dropped", prefixed("ASCII\0\0\0"sv, ""), "ASCII"},
        {"empty after cleaning", prefixed("\0\0\0\0\0\0\0\0"sv, " \0 "sv), std::nullopt},
        {"short ascii kept whole", prefixed("ASCII"sv, "abc"), "ASCIIabc"},
        {"invalid utf-8 replaced",
         prefixed("ASCII\0\0\0"sv,
                  "a\xff"
                  "b"),
         "a\xEF\xBF\xBD"
         "b"},
        {"white space and nul", prefixed("ASCII\0\0\0"sv, " \0 \"q\" \0"sv), "q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes block = exif_with_texts(c.comment, std::nullopt);
        auto e = parse_exif_block(block.data(), block.size());
        ASSERT_TRUE(e);
        EXPECT_EQ(exif_text_field(*e, ExifTag::UserComment, ExifDirectory::Exif), c.want);
    }
    // ASCII: NUL-separated pieces are joined, invalid pieces left out, quotes trimmed.
    TiffBuilder b;
    // Written with raw to control each byte; the count of 12 has to equal the number of bytes
    // listed. The NULs split it into a piece with an opening quote and "a", a lone FF that is not
    // valid UTF-8, and a piece with "b" and a closing quote. Joining the valid pieces and trimming
    // gives "ab".
    b.raw(TiffBuilder::Ifd0, ExifTag::ImageDescription, 2, 12,
          Bytes{' ', '"', 'a', 0, 0xFF, 0, 'b', '"', ' ', 0, 0, 0});
    // Stored as SHORT on purpose, so that the field exists but holds no text; the lookup below
    // must give nullopt for it.
    b.shorts(TiffBuilder::Ifd0, ExifTag::XResolution, {1});
    const Bytes block = b.build();
    auto e = parse_exif_block(block.data(), block.size());
    ASSERT_TRUE(e);
    EXPECT_EQ(exif_text_field(*e, ExifTag::ImageDescription, ExifDirectory::Primary), "ab");
    EXPECT_EQ(exif_text_field(*e, ExifTag::XResolution, ExifDirectory::Primary), std::nullopt);  // SHORT
    // Nothing was added to the EXIF directory of this block, so this covers a lookup in a
    // directory that is absent altogether.
    EXPECT_EQ(exif_text_field(*e, ExifTag::UserComment, ExifDirectory::Exif), std::nullopt);
}

// The two texts differ in all fields, so the result shows which source was read: 123 comes from
// the text in "order" and 9 from the one in "other".
TEST(ReadOrderMetadata, SourcesInOrder) {
    test::TempDir dir;
    const std::string order = "order=123|item=2|customer=X|size=500x300";
    const std::string other = "order=9|item=9|customer=Y|size=10x10";
    const Bytes jpeg = test::make_jpeg(16, 16);
    const Bytes comment = test::segment(0xFE, Bytes(order.begin(), order.end()));
    const Bytes unrelated = test::segment(0xFE, Bytes{'h', 'i'});
    // Holds "other" as user comment and "order" as description, so a result of 9 proves that the
    // user comment was preferred. The explicit length of 8 keeps the three NULs of the prefix.
    const Bytes exif_uc = test::segment(
        0xE1, test::exif_payload(exif_with_texts(prefixed(std::string_view("ASCII\0\0\0", 8), other), order)));
    const Bytes exif_desc = test::segment(0xE1, test::exif_payload(exif_with_texts(std::nullopt, other)));
    // C3 opens a two-byte UTF-8 sequence that is never completed, which makes the comment invalid.
    const Bytes bad_utf8 = test::segment(0xFE, Bytes{'o', 0xC3});

    struct Case {
        const char* what;
        Bytes file;
        std::optional<OrderMetadata> want;
    } cases[] = {
        {"comment", test::insert_after_soi(jpeg, {comment}), om("123", "2", "X", 500, 300)},
        {"comment wins over exif", test::insert_after_soi(jpeg, {exif_uc, comment}), om("123", "2", "X", 500, 300)},
        {"only the first comment counts", test::insert_after_soi(jpeg, {unrelated, comment}), std::nullopt},
        {"first comment unrelated, exif still tried", test::insert_after_soi(jpeg, {unrelated, comment, exif_desc}),
         om("9", "9", "Y", 10, 10)},
        {"user comment before description", test::insert_after_soi(jpeg, {exif_uc}), om("9", "9", "Y", 10, 10)},
        {"description", test::insert_after_soi(jpeg, {exif_desc}), om("9", "9", "Y", 10, 10)},
        {"non-utf-8 comment", test::insert_after_soi(jpeg, {bad_utf8}), std::nullopt},
        {"fill bytes are skipped in pairs", test::insert_after_soi(jpeg, {Bytes{0xFF, 0xFF}, comment}),
         om("123", "2", "X", 500, 300)},
        {"png description", test::make_png(4, 4, false, exif_with_texts(std::nullopt, order)),
         om("123", "2", "X", 500, 300)},
        {"nothing", jpeg, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The name stays the same for each row, the PNG one included, so the format has to be
        // recognised from the content. Writing truncates the file, so nothing remains of a longer
        // predecessor.
        const std::string p = dir.file("img.jpg");
        test::write_bytes(p, c.file);
        EXPECT_EQ(read_order_metadata(p), c.want);
    }
    // A file that cannot be opened gives nullopt like one without order data; no exception is
    // expected.
    EXPECT_EQ(read_order_metadata(dir.file("missing.jpg")), std::nullopt);
}

// Puts the same comment one byte before and exactly at offset 5,000,000. Two otherwise equal files
// then differ only in whether the scan still reaches the marker.
TEST(ReadOrderMetadata, CommentScanStopsAfterFiveMillionBytes) {
    test::TempDir dir;
    const std::string order = "order=1|item=2|customer=X|size=5x6";
    const Bytes comment = test::segment(0xFE, Bytes(order.begin(), order.end()));
    // Padding segments of 65535 bytes each (plus 2 marker bytes) before the comment.
    auto with_padding = [&](size_t segments, size_t last_len) {
        std::vector<Bytes> segs;
        for (size_t i = 0; i < segments; ++i) segs.push_back(test::segment(0xE5, Bytes(65533, 0)));
        // This segment takes last_len + 2 bytes in the file: the marker, then last_len bytes
        // including the length field. A last_len of 0 leaves it out; any other value has to be at
        // least 2.
        if (last_len) segs.push_back(test::segment(0xE6, Bytes(last_len - 2, 0)));
        segs.push_back(comment);
        return test::insert_after_soi(test::make_jpeg(8, 8), segs);
    };
    // The comment's marker starts at byte 2 + 76 * 65537 + pad: just below and just past the limit.
    const size_t full = 76;
    const size_t used = 2 + full * 65537;  // 4,980,814
    const std::string p = dir.file("pad.jpg");
    // The 2 subtracted is the marker of the last padding segment. Here last_len is 4,999,999 -
    // 4,980,814 - 2 = 19,183, so that segment fills 19,185 bytes and the comment starts at
    // 4,999,999.
    test::write_bytes(p, with_padding(full, 4'999'999 - used - 2));  // comment marker at n = 4,999,999
    EXPECT_TRUE(read_order_metadata(p).has_value());
    test::write_bytes(p, with_padding(full, 5'000'000 - used - 2));  // comment marker at n = 5,000,000
    EXPECT_FALSE(read_order_metadata(p).has_value());
}

}  // namespace
}  // namespace vrl::image
