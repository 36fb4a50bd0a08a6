/*
 * Gives the image tests two outside views of a written file: shell programs, whose status and text
 * come back in a CommandOutput, and libtiff, whose reading of pixels and tags comes back in a
 * ReadBack. The test pictures depend on nothing but their size and seed, so a run can be repeated.
 * A command that can't start or a TIFF that can't be read is reported in the returned value, so
 * tests look at status or ok first.
 */
#pragma once
// Helpers for the checks of written print files: temporary folders, running the
// independent command-line readers, deterministic test pictures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <tiffio.h>

#include "image/intake_fixtures.hpp"
#include "image/rgb_image.hpp"

namespace vrl::testing {

using vrl::test::TempDir;

inline bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

struct CommandOutput {
    // Stays -1 when the pipe can't be opened. Otherwise it is what pclose returns, a wait status
    // and not an exit code: on Linux a program that exits with 1 shows up here as 256.
    int status = -1;
    std::string out;  // stdout and stderr together
};

inline CommandOutput run_command(const std::string& cmd) {
    CommandOutput r;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = ::pclose(p);
    return r;
}

// A file that can't be opened gives an empty string, just as an empty file does.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Smooth gradients with a little grain: compresses like a photograph, not like flat colour.
inline image::RgbImage photo_like(uint32_t w, uint32_t h, uint32_t seed = 1) {
    image::RgbImage img(w, h);
    std::mt19937 rng(seed);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = img.at(x, y);
            // One grain from -4 to 4 is drawn per pixel and shared by its three channels. Without
            // the clamp, 255 + 4 at the right edge would wrap round to 3.
            int grain = static_cast<int>(rng() % 9) - 4;
            // With w = 120, x = 60 gives 60 * 255 / 119 = 128 before the grain. The max keeps a
            // picture one pixel wide from dividing by zero.
            p[0] =
                static_cast<uint8_t>(std::clamp<int>(static_cast<int>(x * 255 / std::max(1u, w - 1)) + grain, 0, 255));
            p[1] =
                static_cast<uint8_t>(std::clamp<int>(static_cast<int>(y * 255 / std::max(1u, h - 1)) + grain, 0, 255));
            p[2] = static_cast<uint8_t>(std::clamp<int>(static_cast<int>(((x + y) * 7) & 255) + grain, 0, 255));
        }
    return img;
}

inline image::RgbImage noise(uint32_t w, uint32_t h, uint32_t seed = 2) {
    image::RgbImage img(w, h);
    std::mt19937 rng(seed);
    for (auto& b : img.pixels) b = static_cast<uint8_t>(rng());
    return img;
}

struct ReadBack {
    bool ok = false;
    image::RgbImage image;
    uint16_t compression = 0, predictor = 0, photometric = 0, spp = 0, bps = 0, unit = 0;
    uint32_t rows_per_strip = 0;
    float xres = 0, yres = 0;
    std::vector<uint8_t> icc;
    std::vector<uint64_t> byte_counts;
};

// libtiff as the independent reader of our pixels and tags.
inline ReadBack read_with_libtiff(const std::string& path) {
    ReadBack r;
    TIFFSetWarningHandler(nullptr);
    // "c": no strip chopping, so the strips are seen as written.
    TIFF* t = TIFFOpen(path.c_str(), "rc");
    if (!t) return r;
    uint32_t w = 0, h = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(t, TIFFTAG_COMPRESSION, &r.compression);
    TIFFGetField(t, TIFFTAG_PREDICTOR, &r.predictor);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &r.photometric);
    TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &r.spp);
    TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &r.bps);
    TIFFGetField(t, TIFFTAG_RESOLUTIONUNIT, &r.unit);
    TIFFGetField(t, TIFFTAG_ROWSPERSTRIP, &r.rows_per_strip);
    TIFFGetField(t, TIFFTAG_XRESOLUTION, &r.xres);
    TIFFGetField(t, TIFFTAG_YRESOLUTION, &r.yres);
    uint32_t icc_len = 0;
    void* icc = nullptr;
    // The profile's memory belongs to the TIFF handle, so it has to be copied before TIFFClose.
    if (TIFFGetField(t, TIFFTAG_ICCPROFILE, &icc_len, &icc))
        r.icc.assign(static_cast<uint8_t*>(icc), static_cast<uint8_t*>(icc) + icc_len);
    uint64_t* counts = nullptr;
    if (TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts)) r.byte_counts.assign(counts, counts + TIFFNumberOfStrips(t));
    r.image = image::RgbImage(w, h);
    bool rows_ok = true;
    for (uint32_t y = 0; y < h && rows_ok; ++y) rows_ok = TIFFReadScanline(t, r.image.row(y), y, 0) == 1;
    // TIFFReadDirectory moves the handle on to the next directory, so it must follow the last read
    // of this one.
    r.ok = rows_ok && TIFFReadDirectory(t) == 0;  // exactly one directory
    TIFFClose(t);
    return r;
}

}  // namespace vrl::testing
