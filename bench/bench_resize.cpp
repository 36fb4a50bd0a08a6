// Times resize_rgb_image (Lanczos3) on a 6000 x 4000 RGB picture, on all cores and on one.
//   bench_resize [--write-source FILE.ppm] [--reps N]
// Prints one line per case: "ours <threads> <WxH> <best seconds> <source Mpx/s>", and for
// comparison the time a zero-filled buffer of the output's size costs in plain 4 KiB pages
// (fresh pages, serial); the resampler asks for huge pages for its output instead.
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "image/scaling.hpp"

using vrl::image::RgbImage;

namespace {

// Smooth gradients with fine texture, so that the kernel sees photo-like data.
RgbImage make_source(uint32_t w, uint32_t h) {
    RgbImage img(w, h);
    tbb::parallel_for(uint32_t{0}, h, [&](uint32_t y) {
        uint32_t s = y * 2654435761u + 12345u;
        for (uint32_t x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const double fx = double(x) / w, fy = double(y) / h;
            const double t = double((s >> 26) & 31) - 15.5;
            uint8_t* p = img.at(x, y);
            p[0] = static_cast<uint8_t>(std::clamp(128 + 100 * std::sin(7 * fx + 3 * fy) + t, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(60 + 150 * fy + 30 * std::cos(23 * fx) + t, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(220 - 160 * fy * fx + t, 0.0, 255.0));
        }
    });
    return img;
}

double time_resize(const RgbImage& src, uint32_t w, uint32_t h, int reps) {
    double best = 1e9;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        RgbImage out = vrl::image::resize_rgb_image(src, w, h);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (out.width != w || out.height != h) std::abort();
        best = std::min(best, s);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string ppm;
    int reps = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--write-source") && i + 1 < argc) ppm = argv[++i];
        else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
    }
    const RgbImage src = make_source(6000, 4000);
    if (!ppm.empty()) {
        std::FILE* f = std::fopen(ppm.c_str(), "wb");
        if (!f) return 1;
        std::fprintf(f, "P6\n%u %u\n255\n", src.width, src.height);
        std::fwrite(src.pixels.data(), 1, src.pixels.size(), f);
        std::fclose(f);
    }
    const double mpx = src.width * double(src.height) / 1e6;
    const int cores = tbb::info::default_concurrency();
    const struct {
        uint32_t w, h;
    } targets[] = {{5965, 3996}, {1000, 667}};
    for (int threads : {cores, 1}) {
        tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);
        time_resize(src, 5965, 3996, 1);  // warm-up: pages, thread pool
        for (const auto& t : targets) {
            const double s = time_resize(src, t.w, t.h, reps);
            std::printf("ours %d %ux%u %.4f %.1f\n", threads, t.w, t.h, s, mpx / s);
        }
    }
    double alloc = 1e9;
    for (int i = 0; i < reps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        RgbImage out(5965, 3996);
        alloc = std::min(alloc, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        if (out.pixels[12345] != 0) std::abort();
    }
    std::printf("alloc 5965x3996 %.4f (zero-filled buffer in 4 KiB pages)\n", alloc);
    return 0;
}
