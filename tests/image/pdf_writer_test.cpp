/*
 * Checks the PDF writer both against the exact bytes expected and against programs that parse PDF
 * on their own. The byte test walks the file from front to back, each position worked out from the
 * one before: fixed objects, JPEG stream, cross-reference table, trailer. Further tests cover page
 * size, locale, rendering and failed writes. The locale test changes process-wide settings and
 * restores them before its later assertions, because a failed ASSERT leaves the test at once.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <regex>

#include <fmt/format.h>
#include <turbojpeg.h>

#include "image/pdf_writer.hpp"
#include "image/output_test_support.hpp"

using vrl::image::build_pdf;
using vrl::image::PdfPageSize;
using vrl::image::RgbImage;
using vrl::image::write_pdf;
using namespace vrl::testing;

namespace {

// Keeps zero bytes, so a position in the string is also the byte offset in the file, which the
// cross-reference checks rely on.
std::string as_text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Four flat quadrants: red, green, blue, white.
RgbImage quadrants(uint32_t w, uint32_t h) {
    // Only the lit channels are set below; the others count on a new RgbImage starting out black.
    RgbImage img(w, h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            bool right = x >= w / 2, bottom = y >= h / 2;
            if (!right && !bottom) p[0] = 255;
            else if (right && !bottom) p[1] = 255;
            else if (!right && bottom) p[2] = 255;
            else p[0] = p[1] = p[2] = 255;
        }
    return img;
}

// With this facet in the global locale, a stream that follows it prints 1984.25 as 1.984,25, which
// would break a PDF number.
struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// A German C locale: the system's, or one compiled into a temporary folder.
bool switch_c_locale_to_german(const TempDir& dir) {
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
    if (!have_tool("localedef")) return false;
    std::string target = dir.file("de_DE.UTF-8");
    // A nonzero status alone is not taken as failure: if the target folder was written, the locale
    // is tried anyway.
    if (run_command("localedef -i de_DE -f UTF-8 " + target).status != 0 && !std::filesystem::exists(target))
        return false;
    ::setenv("LOCPATH", dir.path.c_str(), 1);
    // glibc consults LOCPATH while setlocale runs, so the variable is set around this one call and
    // removed again.
    bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    return ok;
}

}  // namespace

TEST(PdfWriter, FileLayoutAndOffsetsAreExact) {
    // 600 x 400 mm face, frame depth 25, back margin 25: the nominal sheet is 700 x 500 mm.
    PdfPageSize page{700 / 25.4 * 72, 500 / 25.4 * 72};
    RgbImage img = photo_like(120, 86);
    auto built = build_pdf(img, page);
    ASSERT_TRUE(built.ok()) << built.error();
    std::string pdf = as_text(*built);

    // The page's 1984.252 x 1417.323 points are expected with two decimals. Length 39 counts the
    // content stream's lines with their newlines: 2 for q, 27 for the matrix, 8 for the image and
    // 2 for Q.
    const std::string head =
        "%PDF-1.4\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 1984.25 1417.32] /Contents 4 0 R "
        "/Resources << /XObject << /Img 5 0 R >> >> >>\nendobj\n"
        "4 0 obj\n<< /Length 39 >>\nstream\nq\n1984.25 0 0 1417.32 0 0 cm\n/Img Do\nQ\nendstream\nendobj\n"
        "5 0 obj\n<< /Type /XObject /Subtype /Image /Width 120 /Height 86 /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length ";
    ASSERT_EQ(pdf.substr(0, head.size()), head);

    // The head ends in "/Length ", which is 8 characters, so the search starts 8 back to take that
    // word into the match. The match ends right where the JPEG's first byte stands.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(pdf.cbegin() + static_cast<ptrdiff_t>(head.size()) - 8, pdf.cend(), m,
                                  std::regex(R"(/Length (\d+) >>\nstream\n)")));
    const size_t jpeg_len = std::stoul(m[1].str());
    const size_t jpeg_at = static_cast<size_t>(m[0].second - pdf.cbegin());
    // The stream holds a JPEG of the image's size.
    tjhandle tj = tjInitDecompress();
    int jw = 0, jh = 0, sub = 0, cs = 0;
    ASSERT_EQ(tjDecompressHeader3(tj, reinterpret_cast<const unsigned char*>(pdf.data() + jpeg_at),
                                  static_cast<unsigned long>(jpeg_len), &jw, &jh, &sub, &cs),
              0);
    tjDestroy(tj);
    EXPECT_EQ(jw, 120);
    EXPECT_EQ(jh, 86);

    const size_t xref_at = jpeg_at + jpeg_len + std::string("\nendstream\nendobj\n").size();
    EXPECT_EQ(pdf.substr(jpeg_at + jpeg_len, 18), "\nendstream\nendobj\n");
    std::string tail = pdf.substr(xref_at);
    // The table's two heading lines take 9 bytes and the entry for object 0 takes 20, so the entry
    // for object 1 starts at 29.
    ASSERT_EQ(tail.substr(0, 29), "xref\n0 6\n0000000000 65535 f \n");
    for (int obj = 1; obj <= 5; ++obj) {
        // Each entry is exactly 20 bytes long: the one for object 5 starts at 29 + 20 * 4 = 109,
        // and the trailer follows at 129.
        std::string line = tail.substr(29 + 20 * (obj - 1), 20);
        ASSERT_EQ(line.substr(10), " 00000 n \n");
        size_t off = std::stoul(line.substr(0, 10));
        EXPECT_EQ(pdf.substr(off, 8), fmt::format("{} 0 obj\n", obj)) << obj;
    }
    // Object 1 follows the 9 bytes of the version line. It is 49 bytes long, which puts object 2
    // at 58, and that one's 57 bytes put object 3 at 115.
    EXPECT_EQ(tail.substr(29, 10), "0000000009");
    EXPECT_EQ(tail.substr(49, 10), "0000000058");
    EXPECT_EQ(tail.substr(69, 10), "0000000115");
    EXPECT_EQ(tail.substr(129), fmt::format("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref_at));
}

// The page is the written sheet's physical size: pixels at the export resolution.
TEST(PdfWriter, PageSizeIsTheSheetsPixelsAtTheResolution) {
    struct Case {
        uint32_t w, h, dpi;
        const char* media;
    };
    for (Case c : {
             Case{6891, 4922, 250, "1984.61 1417.54"},  // the reference sheet
             Case{4922, 6891, 250, "1417.54 1984.61"},  // crosswise: turned sheet
             Case{8268, 5906, 300, "1984.32 1417.44"},  // 700 x 500 mm at 300 dpi
             Case{8433, 6024, 300, "2023.92 1445.76"},  // the same with a 1.02 calibration
             Case{720, 144, 72, "720.00 144.00"},
         }) {
        // Points are pixels / dpi * 72: 6891 / 250 * 72 = 1984.608, compared as 1984.61.
        auto p = vrl::image::pdf_page_size(c.w, c.h, c.dpi);
        EXPECT_EQ(fmt::format("{:.2f} {:.2f}", p.width_pt, p.height_pt), c.media);
    }
}

TEST(PdfWriter, NumbersDoNotFollowTheLocale) {
    TempDir dir("pdf-locale");
    RgbImage img = photo_like(64, 40);
    PdfPageSize page{1984.2519685, 1417.3228346};
    auto before = build_pdf(img, page);
    ASSERT_TRUE(before.ok());

    // The C++ and the C locale are switched separately. The combined locale has no name, so
    // installing it leaves the C locale that snprintf follows as it was.
    std::locale old_global = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    bool german_c = switch_c_locale_to_german(dir);
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.2f", 1.5);
    if (german_c) {
        EXPECT_STREQ(probe, "1,50");  // the locale really is in force
    }
    auto after = build_pdf(img, page);
    std::string written_path = dir.file("de.pdf");
    auto written = write_pdf(written_path, img, 250);
    std::setlocale(LC_ALL, "C");
    std::locale::global(old_global);

    ASSERT_TRUE(after.ok());
    EXPECT_TRUE(*before == *after);
    ASSERT_TRUE(written.ok());
    // 64 pixels at 250 dpi are 64 / 250 * 72 = 18.432 points, and 40 pixels are 11.52.
    EXPECT_NE(slurp(written_path).find("/MediaBox [0 0 18.43 11.52]"), std::string::npos);
    // Skipping comes last, so the comparisons above have been made under the C++ locale even where
    // no German C locale exists.
    if (!german_c) GTEST_SKIP() << "no German C locale available; checked the C++ locale only";
}

TEST(PdfWriter, IndependentReadersAcceptTheFile) {
    if (!have_tool("qpdf") || !have_tool("pdfinfo") || !have_tool("pdftoppm")) GTEST_SKIP() << "poppler/qpdf missing";
    TempDir dir("pdf-readers");
    std::string path = dir.file("q.pdf");
    // 400 x 200 pixels at 100 dpi are 4 x 2 inches, the 288 x 144 points pdfinfo has to report.
    ASSERT_TRUE(write_pdf(path, quadrants(400, 200), 100).ok());
    CommandOutput check = run_command("qpdf --check " + path);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
    CommandOutput info = run_command("pdfinfo " + path);
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Page size:\s+288 x 144 pts)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(Pages:\s+1\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(PDF version:\s+1\.4)"))) << info.out;

    // Rendered at 100 dpi the page gives back the image, quadrant by quadrant.
    ASSERT_EQ(run_command("pdftoppm -r 100 -singlefile " + path + " " + dir.file("r")).status, 0);
    std::string ppm = slurp(dir.file("r.ppm"));
    ASSERT_EQ(ppm.substr(0, 15), "P6\n400 200\n255\n");
    // The PPM header checked above is 15 bytes long, and packed three-byte pixels follow it, top
    // row first.
    auto px = [&](int x, int y) { return reinterpret_cast<const uint8_t*>(ppm.data() + 15 + (y * 400 + x) * 3); };
    auto near = [](const uint8_t* p, int r, int g, int b) {
        // JPEG loses a little, so channels may be off by up to 11. The sampled points lie at least
        // 50 pixels from the quadrant borders, where the colours bleed.
        return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
    };
    EXPECT_TRUE(near(px(50, 50), 255, 0, 0));
    EXPECT_TRUE(near(px(350, 50), 0, 255, 0));
    EXPECT_TRUE(near(px(50, 150), 0, 0, 255));
    EXPECT_TRUE(near(px(350, 150), 255, 255, 255));
}

TEST(PdfWriter, FailuresKeepThePreviousFile) {
    TempDir dir("pdf-fail");
    std::string path = dir.file("keep.pdf");
    spit(path, "previous");
    // A picture without width can't be encoded, so this fails in the JPEG step; the missing folder
    // further down fails in the write step.
    auto st = write_pdf(path, RgbImage(0, 5), 300);
    ASSERT_FALSE(st.ok());
    // rfind with position 0 tests for a prefix only; the text after it is left open.
    EXPECT_EQ(st.error().rfind("JPEG encode for PDF failed: ", 0), 0u) << st.error();
    st = write_pdf(dir.file("no/such/dir.pdf"), photo_like(8, 8), 300);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().rfind("Write PDF failed: ", 0), 0u) << st.error();
    EXPECT_EQ(slurp(path), "previous");
    // One entry means that neither failure left a partial or temporary file beside keep.pdf.
    EXPECT_EQ(dir.entries(), 1u);
}
