/*
 * Checks the TIFF writer by reading its output with independent readers: libtiff for pixels and
 * tags, a strict LZW decoder for the compressed streams, and the tiffdump and tiffinfo tools for
 * the directory. Files are written into a temporary directory and compared with the image, profile
 * and settings that went in. The strip size expected in these checks comes from
 * tiff_rows_per_strip, whose own results are pinned to fixed numbers first. Failed writes and the
 * 4 GiB limit are covered at the end, the limit through layout planning alone, without any pixels.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <regex>
#include <fmt/format.h>
#include <tiffio.h>

#include "image/tiff_writer.hpp"
#include "image/output_test_support.hpp"

using vrl::image::RgbImage;
using vrl::image::write_tiff;
using namespace vrl::testing;

namespace {

// Since 31 is odd, 256 successive bytes all differ (7, 38, 69 and so on), so a lost or moved byte
// shows up in a comparison.
std::vector<uint8_t> fake_profile(size_t n) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 31 + 7);
    return p;
}

}  // namespace

// The expected values are 1,000,000 divided by the row's bytes, rounded up. Width 6000 has 18,000
// bytes a row, and 55.6 becomes 56; width 400000 already exceeds a million bytes in one row and
// still gets 1.
TEST(TiffWriter, RowsPerStripHoldAboutAMillionBytes) {
    EXPECT_EQ(vrl::image::tiff_rows_per_strip(6000), 56u);
    EXPECT_EQ(vrl::image::tiff_rows_per_strip(400000), 1u);
    EXPECT_EQ(vrl::image::tiff_rows_per_strip(1), 333334u);
    EXPECT_EQ(vrl::image::tiff_rows_per_strip(6891), 49u);
}

// Pixels written by us come back unchanged through libtiff, for every kind of content
// that stresses the LZW coder differently: grain, pure noise (table resets, 12-bit codes),
// flat colour (long strings) and tiny images.
TEST(TiffWriter, LibtiffReadsBackTheSamePixels) {
    TempDir dir("tiff-rt");
    struct Case {
        const char* name;
        RgbImage image;
    };
    // The sizes also vary the strip layout: 1500 x 700 splits into strips of 223, 223, 223 and 31
    // rows, 1 x 5000 fits in one strip, and 400000 x 3 has one row per strip.
    std::vector<Case> cases;
    cases.push_back({"photo", photo_like(1500, 700)});
    cases.push_back({"noise", noise(700, 900)});
    cases.push_back({"flat", RgbImage(2000, 1200, 200)});
    cases.push_back({"one-pixel", noise(1, 1)});
    cases.push_back({"one-column", noise(1, 5000)});
    cases.push_back({"wide-row", photo_like(400000, 3)});
    for (bool compress : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compress ? " lzw" : " raw"));
            // The name does not depend on compression, so the raw pass writes over the file of the
            // LZW pass.
            std::string path = dir.file(std::string(c.name) + ".tif");
            ASSERT_TRUE(write_tiff(path, c.image, 300, std::nullopt, compress).ok());
            ReadBack r = read_with_libtiff(path);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.image.width, c.image.width);
            EXPECT_EQ(r.image.height, c.image.height);
            EXPECT_TRUE(r.image.pixels == c.image.pixels);
            EXPECT_EQ(r.compression, compress ? COMPRESSION_LZW : COMPRESSION_NONE);
            if (compress) {  // libtiff reports the predictor only for codecs that use one
                EXPECT_EQ(r.predictor, PREDICTOR_HORIZONTAL);
            }
            EXPECT_EQ(r.rows_per_strip, vrl::image::tiff_rows_per_strip(c.image.width));
        }
    }
}

// A strict reader written from the TIFF 6.0 description: decodes until the end-of-information
// code and insists that nothing but padding follows it. libtiff stops once it has its rows,
// so it would not notice a wrong end code.
std::optional<std::vector<uint8_t>> strict_lzw_decode(const std::vector<uint8_t>& in) {
    // Position in bits from the start of the buffer; codes are packed high bit first and may cross
    // byte boundaries.
    size_t bitpos = 0;
    auto read = [&](unsigned n) -> int {
        // A code that does not fit in the remaining bits counts as the end of data, without
        // consuming them.
        if (bitpos + n > in.size() * 8) return -1;
        int v = 0;
        // Bytes 80 00 read as 9 bits give 1 0000 0000, which is 256.
        for (unsigned i = 0; i < n; ++i, ++bitpos) v = (v << 1) | ((in[bitpos / 8] >> (7 - bitpos % 8)) & 1);
        return v;
    };
    // Entry = prefix code + last byte; first byte kept for the KwKwK case.
    std::vector<int> prefix(4096, -1);
    std::vector<uint8_t> last(4096), first(4096);
    for (int i = 0; i < 256; ++i) last[i] = first[i] = static_cast<uint8_t>(i);
    // 256 is the clear code and 257 the end code, so the first string entry is 258.
    int next = 258;
    unsigned nbits = 9;
    int old = -1;
    std::vector<uint8_t> out, tmp;
    auto emit = [&](int code) {
        tmp.clear();
        // Follows the prefixes back to a single byte, whose prefix is -1. This yields the string
        // last byte first, hence the reversed insert.
        for (int c = code; c >= 0; c = prefix[c]) tmp.push_back(last[c]);
        out.insert(out.end(), tmp.rbegin(), tmp.rend());
    };
    auto add = [&](int pre, uint8_t b) {
        // Codes have at most 12 bits, so a stream that adds an entry to a full table without a
        // clear code is rejected.
        if (next >= 4096) return false;
        prefix[next] = pre;
        last[next] = b;
        first[next] = first[pre];
        ++next;
        // Once entry 510 is added, next is 511 and 511 + 1 reaches 512, so the following code is
        // read with 10 bits. At 12 bits the width stays.
        if (next + 1 >= (1 << nbits) && nbits < 12) ++nbits;  // early change
        return true;
    };
    if (read(9) != 256) return std::nullopt;  // every strip starts with a clear code
    for (;;) {
        int code = read(nbits);
        if (code < 0) return std::nullopt;
        if (code == 257) break;
        if (code == 256) {
            // Old entries need no wiping, because a code is accepted only below next, or equal to
            // it with a previous code. With old at -1, the first code after a clear adds no entry.
            next = 258;
            nbits = 9;
            old = -1;
            continue;
        }
        if (code < next && (code < 256 || code > 257)) {
            // The new entry is the previous string plus the first byte of this one. It is added
            // before the next read, because it may change the code width.
            if (old >= 0 && !add(old, first[code])) return std::nullopt;
            emit(code);
        } else if (code == next && old >= 0) {
            // The code names the entry about to be made, so its string is the previous one plus
            // that string's own first byte. For "aaa" the codes are 97 and 258: 97 gives "a", then
            // 258 is created as "aa" and emitted.
            if (!add(old, first[old])) return std::nullopt;
            emit(code);
        } else {
            return std::nullopt;
        }
        old = code;
    }
    // Only the unused bits of the last byte may follow the end code. Empty data is a clear and an
    // end code, 18 bits, so exactly 3 bytes.
    if ((bitpos + 7) / 8 != in.size()) return std::nullopt;
    return out;
}

// Every length around the code-width changes (511, 1023, 2047) and the table reset (4094),
// for data that grows the table fast and data that barely does.
TEST(TiffWriter, LzwStreamsEndCorrectlyAtEveryLength) {
    // The fixed seed gives the same bytes on each run, so a failing length can be reproduced.
    std::mt19937 rng(9);
    std::vector<uint8_t> random(9000), runs(20000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<uint8_t>((i / 97) % 3);
    for (const auto* data : {&random, &runs}) {
        // Every prefix is encoded anew, starting with the empty one, because the width of the end
        // code depends on how full the table is at that moment. The runs of 97 equal bytes fill it
        // slowly, so they go further, in steps of 3.
        for (size_t n = 0; n <= data->size(); n += (data == &runs ? 3 : 1)) {
            auto packed = vrl::image::tiff_lzw_encode(data->data(), n);
            auto back = strict_lzw_decode(packed);
            ASSERT_TRUE(back.has_value()) << "length " << n;
            ASSERT_EQ(back->size(), n);
            ASSERT_TRUE(std::equal(back->begin(), back->end(), data->begin())) << "length " << n;
        }
    }
}

TEST(TiffWriter, DirectoryHoldsExactlyTheSpecifiedTags) {
    if (!have_tool("tiffdump")) GTEST_SKIP() << "tiffdump not installed";
    TempDir dir("tiff-tags");
    const auto profile = fake_profile(3144);
    struct Case {
        bool compress;
        bool icc;
        uint32_t w, h;
    };
    // These give 3 strips (56, 56 and 18 rows), 5 strips and 1 strip, so the offset and count
    // arrays are seen with one value and with several.
    for (Case c : {Case{true, true, 6000, 130}, Case{false, false, 500, 3000}, Case{true, false, 10, 10}}) {
        SCOPED_TRACE(fmt::format("compress={} icc={} {}x{}", c.compress, c.icc, c.w, c.h));
        std::string path = dir.file("t.tif");
        RgbImage img = photo_like(c.w, c.h);
        ASSERT_TRUE(write_tiff(path, img, 72, c.icc ? std::optional(profile) : std::nullopt, c.compress).ok());
        CommandOutput d = run_command("tiffdump " + path);
        ASSERT_EQ(d.status, 0) << d.out;
        EXPECT_NE(d.out.find("Magic: 0x4949 <little-endian> Version: 0x2a"), std::string::npos) << d.out;
        // Captures tag, type, count and value: "ImageWidth (256) LONG (4) 1<6000>" gives 256,
        // LONG, 1 and 6000. Lines of another form are skipped.
        std::regex entry(R"(^\S.* \((\d+)\) (\w+) \(\d+\) (\d+)<([^>]*)>)");
        // Kept in file order, so the comparison below also catches extra, repeated or misplaced
        // tags. TIFF wants them ascending, which is why the profile's 34675 comes last.
        std::vector<std::string> seen;
        std::map<int, std::string> values;
        std::istringstream lines(d.out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_search(line, m, entry)) continue;
            seen.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
            values[std::stoi(m[1].str())] = m[4].str();
        }
        const uint32_t rps = vrl::image::tiff_rows_per_strip(c.w);
        const uint32_t strips = (c.h + rps - 1) / rps;
        std::vector<std::string> want = {"256 LONG 1",     "257 LONG 1",     "258 SHORT 3",
                                         "259 SHORT 1",    "262 SHORT 1",    fmt::format("273 LONG {}", strips),
                                         "277 SHORT 1",    "278 LONG 1",     fmt::format("279 LONG {}", strips),
                                         "282 RATIONAL 1", "283 RATIONAL 1", "296 SHORT 1",
                                         "317 SHORT 1",    "339 SHORT 3"};
        if (c.icc) want.push_back(fmt::format("34675 BYTE {}", profile.size()));
        EXPECT_EQ(seen, want) << d.out;
        EXPECT_EQ(values[256], std::to_string(c.w));
        EXPECT_EQ(values[257], std::to_string(c.h));
        EXPECT_EQ(values[258], "8 8 8");
        // 5 is LZW and 1 is no compression; for tag 317 below, 2 is horizontal differencing and 1
        // is no predictor.
        EXPECT_EQ(values[259], c.compress ? "5" : "1");
        EXPECT_EQ(values[262], "2");
        EXPECT_EQ(values[277], "3");
        EXPECT_EQ(values[278], std::to_string(rps));
        EXPECT_EQ(values[282], "72");
        EXPECT_EQ(values[283], "72");
        EXPECT_EQ(values[296], "2");
        EXPECT_EQ(values[317], c.compress ? "2" : "1");
        EXPECT_EQ(values[339], "1 1 1");

        // tiffinfo decodes every strip without a complaint.
        CommandOutput info = run_command("tiffinfo -D " + path + " >/dev/null");
        EXPECT_EQ(info.status, 0);
        EXPECT_EQ(info.out, "");
    }
}

TEST(TiffWriter, StoresTheProfileUnchangedAndTheResolution) {
    TempDir dir("tiff-icc");
    std::string path = dir.file("p.tif");
    // A directory entry holds up to 4 bytes in place and otherwise an offset, so 3, 4 and 5 lie on
    // both sides of that border.
    for (size_t n : {size_t{3}, size_t{4}, size_t{5}, size_t{128}, size_t{560000}}) {
        auto profile = fake_profile(n);
        ASSERT_TRUE(write_tiff(path, photo_like(300, 200), 250, profile, true).ok());
        ReadBack r = read_with_libtiff(path);
        ASSERT_TRUE(r.ok);
        EXPECT_TRUE(r.icc == profile) << n;
        EXPECT_FLOAT_EQ(r.xres, 250);
        EXPECT_FLOAT_EQ(r.yres, 250);
        EXPECT_EQ(r.unit, RESUNIT_INCH);
    }
    ASSERT_TRUE(write_tiff(path, photo_like(300, 200), 72, std::nullopt, false).ok());
    ReadBack r = read_with_libtiff(path);
    EXPECT_TRUE(r.icc.empty());
    // Uncompressed strips hold exactly their rows.
    ASSERT_EQ(r.byte_counts.size(), 1u);
    EXPECT_EQ(r.byte_counts[0], 300u * 3 * 200);
}

TEST(TiffWriter, FailuresLeaveThePreviousFileAndNoTemporaryFile) {
    TempDir dir("tiff-fail");
    std::string path = dir.file("keep.tif");
    spit(path, "previous");

    auto st = write_tiff(path, RgbImage(0, 10), 300, std::nullopt, true);
    ASSERT_FALSE(st.ok());
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(st.error().rfind("TIFF new_image failed: ", 0), 0u) << st.error();

    st = write_tiff(dir.file("missing/folder/x.tif"), photo_like(4, 4), 300, std::nullopt, true);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().rfind("Failed to create TIFF: ", 0), 0u) << st.error();

    EXPECT_EQ(slurp(path), "previous");
    // The one entry is keep.tif itself, so neither failed write left anything beside it.
    EXPECT_EQ(dir.entries(), 1u);

    // A successful write replaces the old file whole.
    ASSERT_TRUE(write_tiff(path, photo_like(4, 4), 300, std::nullopt, true).ok());
    // The length is given because the signature ends in a zero byte, where a plain C string would
    // stop.
    EXPECT_EQ(slurp(path).substr(0, 4), std::string("II*\0", 4));
}

TEST(TiffWriter, RefusesLayoutsBeyondFourGiB) {
    // 37838 x 37838 RGB is just under 4 GiB of raw strips; one more row of strips passes it.
    auto counts_for = [](uint32_t w, uint32_t h) {
        const uint32_t rps = vrl::image::tiff_rows_per_strip(w);
        std::vector<uint64_t> c;
        // The last strip may be shorter. Width 37000 gets 10 rows, or 1,110,000 bytes, per strip;
        // the sum is kept in 64 bits by the writer's input type.
        for (uint32_t y = 0; y < h; y += rps) c.push_back(uint64_t{w} * 3 * std::min(rps, h - y));
        return c;
    };
    // 37000 x 38000 x 3 is 4,218,000,000 bytes, under the limit of 4,294,967,295. A thousand more
    // rows make 4,329,000,000, and a profile of 200,000,000 bytes makes 4,418,000,000.
    auto fits = vrl::image::detail::plan_tiff_layout(counts_for(37000, 38000), 0);
    ASSERT_TRUE(fits.ok()) << fits.error();
    EXPECT_LE(fits->file_size, 0xFFFFFFFFull);
    auto too_big = vrl::image::detail::plan_tiff_layout(counts_for(37000, 39000), 0);
    ASSERT_FALSE(too_big.ok());
    EXPECT_NE(too_big.error().find("4 GiB"), std::string::npos);
    EXPECT_EQ(too_big.error().rfind("TIFF write failed: ", 0), 0u);
    // A profile can tip it over too.
    auto with_icc = vrl::image::detail::plan_tiff_layout(counts_for(37000, 38000), 200'000'000);
    EXPECT_FALSE(with_icc.ok());
}
