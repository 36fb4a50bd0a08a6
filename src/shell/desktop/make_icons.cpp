// Build tool: the desktop icons at each size, scaled from the program's one logo.
// Area averaging: whole-number enlargements keep the logo's hard edges, reductions average.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Eight-bit RGBA, row after row with no padding: the pixel in column u of row v starts at byte (v
// * w + u) * 4.
struct Image {
    unsigned w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

// On failure img may already hold the new size and buffer, so its content counts only after a true
// return.
bool read_png(const char* path, Image& img) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path)) return false;
    // The format comes before PNG_IMAGE_SIZE, which works out the buffer size from it: four bytes
    // per pixel here.
    p.format = PNG_FORMAT_RGBA;
    img.w = p.width;
    img.h = p.height;
    img.rgba.resize(PNG_IMAGE_SIZE(p));
    return png_image_finish_read(&p, nullptr, img.rgba.data(), 0, nullptr) != 0;
}

bool write_png(const std::string& path, const Image& img) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    p.width = img.w;
    p.height = img.h;
    p.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&p, path.c_str(), 0, img.rgba.data(), 0, nullptr) != 0;
}

// Each output pixel averages the source area it covers, weighted by overlap.
Image scale(const Image& src, unsigned n) {
    Image out;
    out.w = out.h = n;
    out.rgba.resize(std::size_t(n) * n * 4);
    // Source pixels per output pixel on each axis. A logo 512 wide gives 4 at size 128 and 0.5 at
    // size 1024. The axes are scaled apart, so a logo that is not square is stretched to fill the
    // square.
    const double sx = double(src.w) / n, sy = double(src.h) / n;
    for (unsigned y = 0; y < n; ++y) {
        for (unsigned x = 0; x < n; ++x) {
            double acc[4] = {0, 0, 0, 0}, total = 0;
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            for (unsigned v = unsigned(y0); v < src.h && v < y1; ++v) {
                // The height of row v that lies inside y0..y1. With sy = 1.5, output row 1 covers
                // 1.5 to 3: source row 1 counts 0.5 and row 2 counts 1.
                const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (unsigned u = unsigned(x0); u < src.w && u < x1; ++u) {
                    const double wx = std::min<double>(u + 1, x1) - std::max<double>(u, x0);
                    const double wgt = wx * wy;
                    if (wgt <= 0) continue;
                    const unsigned char* px = &src.rgba[(std::size_t(v) * src.w + u) * 4];
                    for (int c = 0; c < 4; ++c) acc[c] += px[c] * wgt;
                    total += wgt;
                }
            }
            // Dividing by the summed weights keeps a flat colour unchanged whatever the scale. The
            // cast cuts off the fraction, so adding 0.5 first rounds to the nearest value.
            for (int c = 0; c < 4; ++c)
                out.rgba[(std::size_t(y) * n + x) * 4 + c] = static_cast<unsigned char>(acc[c] / total + 0.5);
        }
    }
    return out;
}

}  // namespace

// make_icons LOGO.png OUT_DIR NAME SIZE... writes OUT_DIR/SIZExSIZE/apps/NAME.png for each size.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s logo.png out-dir name size...\n", argv[0]);
        return 2;
    }
    Image logo;
    if (!read_png(argv[1], logo) || logo.w == 0 || logo.h == 0) {
        std::fprintf(stderr, "make_icons: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        // Text that does not start with a number parses as 0 and is refused below.
        const unsigned n = static_cast<unsigned>(std::strtoul(argv[i], nullptr, 10));
        if (n == 0 || n > 1024) {
            std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        const std::string path = std::string(argv[2]) + "/" + size + "/apps/" + argv[3] + ".png";
        // The size's folder must exist already, as nothing here creates it. A failure stops the
        // run but leaves the icons written so far.
        if (!write_png(path, scale(logo, n))) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
