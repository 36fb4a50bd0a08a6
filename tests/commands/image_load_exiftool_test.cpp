// load_image against exiftool's reading of the same camera-like JPEGs (EXIF written by exiftool).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/image_load.hpp"
#include "image/intake_fixtures.hpp"
#include "model/json.hpp"

namespace vrl::commands {
namespace {

// Collects the command's standard output. A pipe that cannot be opened gives an empty text, and
// the exit status is not looked at, so the caller judges by the text alone.
std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Gives -1 for a key that is missing or not a number, so a lookup never dereferences null.
double num(const model::JsonValue& o, const char* key) {
    const model::JsonValue* v = o.find(key);
    return v && v->is_number() ? v->as_double() : -1.0;
}

TEST(ImageLoadExiftool, MatchesExiftoolOnCameraLikeJpegs) {
    if (std::system("exiftool -ver >/dev/null 2>&1") != 0) GTEST_SKIP() << "exiftool is not installed";
    test::TempDir dir;
    struct Case {
        const char* name;
        const char* tags;
        double factor;  // exiftool reports the stored value; load_image converts centimetres
    } cases[] = {
        {"DSC_0001.jpg",
         "-Make=Vorlumen -Model=Test-1 -XResolution=350 -YResolution=350 -ResolutionUnit=inches -ExifIFD:ColorSpace=sRGB "
         "-DateTimeOriginal='2024:05:01 10:00:00' -FNumber=2.8 -ExposureTime=1/125 -ISO=200 -FocalLength=35 "
         "'-ExifIFD:UserComment=order=A-77|item=2|customer=Kunde|size=500x300'",
         1.0},
        {"IMG_0002.jpg",
         "-Make=Vorlumen -XResolution=118 -YResolution=59 -ResolutionUnit=cm -ExifIFD:ColorSpace=Uncalibrated "
         "'-ImageDescription=order=B-1|item=9|customer=Y|size=300x200'",
         2.54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir.file(c.name);
        test::write_bytes(p, test::make_jpeg(1600, 1200));
        // The tags pass through the shell, so the entries with bars or spaces bring their own
        // single quotes. With -overwrite_original exiftool leaves no backup copy beside the file.
        ASSERT_EQ(std::system(("exiftool -q -overwrite_original " + std::string(c.tags) + " '" + p + "'").c_str()), 0);

        // -j prints an array with one object per file; -n keeps plain numbers, so ColorSpace
        // arrives as 1 and FileSize as a byte count instead of descriptive text.
        auto tool =
            model::parse_json(run("exiftool -j -n -XResolution -YResolution -ColorSpace -ImageWidth -ImageHeight "
                                  "-FileSize -UserComment -ImageDescription '" +
                                  p + "'"));
        ASSERT_TRUE(tool) << tool.error();
        ASSERT_TRUE(tool->is_array() && tool->as_array().size() == 1);
        const model::JsonValue& t = tool->as_array()[0];

        auto reply = load_image(p);
        ASSERT_TRUE(reply) << reply.error();
        auto ours = model::parse_json(*reply);
        ASSERT_TRUE(ours);
        // The second file stores 118 and 59 per centimetre, so 299.72 and 149.86 dots per inch are
        // expected; the first uses factor 1.
        EXPECT_DOUBLE_EQ(num(*ours, "dpiX"), num(t, "XResolution") * c.factor);
        EXPECT_DOUBLE_EQ(num(*ours, "dpiY"), num(t, "YResolution") * c.factor);
        EXPECT_EQ(num(*ours, "width"), num(t, "ImageWidth"));
        EXPECT_EQ(num(*ours, "height"), num(t, "ImageHeight"));
        EXPECT_EQ(num(*ours, "fileSizeBytes"), num(t, "FileSize"));
        const double cs = num(t, "ColorSpace");
        EXPECT_EQ(ours->find("iccProfileName")->as_string(), cs == 1 ? "sRGB IEC61966-2.1" : "Uncalibrated");

        // The order text exiftool wrote is the one we read.
        const model::JsonValue* text = t.find("UserComment");
        // The first file carries its order text in UserComment, the second in ImageDescription.
        if (!text) text = t.find("ImageDescription");
        ASSERT_NE(text, nullptr);
        const std::string& s = text->as_string();
        // Drops the 6 characters of "order=" and stops at the first bar: in "order=A-77|item=2"
        // the bar is at 10, so 4 characters remain, "A-77".
        const std::string order = s.substr(6, s.find('|') - 6);
        EXPECT_EQ(ours->find("plenwickOrder")->as_string(), order);
    }
}

}  // namespace
}  // namespace vrl::commands
