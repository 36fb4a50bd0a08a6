#include "image/encode.hpp"

#include <cctype>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <turbojpeg.h>

#include <fmt/format.h>
#include <tbb/task_group.h>

#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/jpeg_error.hpp"
#include "image/sheet_rows.hpp"
#include "model/errors.hpp"

namespace vrl::image {

JpegBuffer::~JpegBuffer() { tjFree(data); }

model::Status compress_jpeg(const RgbImage& img, int quality, JpegBuffer& out) {
    tjhandle tj = tjInitCompress();
    if (!tj) return model::err(tjGetErrorStr2(nullptr));
    const int rc = tjCompress2(tj, img.pixels.data(), static_cast<int>(img.width), static_cast<int>(img.stride()),
                               static_cast<int>(img.height), TJPF_RGB, &out.data, &out.size, TJSAMP_420, quality, 0);
    std::string why = rc != 0 ? tjGetErrorStr2(tj) : std::string{};
    tjDestroy(tj);
    if (rc != 0) return model::err(std::move(why));
    return model::ok_status();
}

namespace {

void compress_silent(j_common_ptr, int) {}

// TurboJPEG's compression settings for 8-bit RGB at 4:2:0, its environment switches included, so
// that libjpeg writes the bytes tjCompress2 would.
void set_turbojpeg_defaults(jpeg_compress_struct& c, int quality) {
    c.in_color_space = JCS_RGB;
    c.input_components = 3;
    jpeg_set_defaults(&c);
    auto env_on = [](const char* name) {
        const char* v = std::getenv(name);
        return v && std::strcmp(v, "1") == 0;
    };
    if (env_on("TJ_OPTIMIZE")) c.optimize_coding = TRUE;
    if (env_on("TJ_ARITHMETIC")) c.arith_code = TRUE;
    if (const char* v = std::getenv("TJ_RESTART"); v && *v) {
        int n = -1;
        char unit = 0;
        if (std::sscanf(v, "%d%c", &n, &unit) >= 1 && n >= 0 && n <= 65535) {
            if (std::toupper(static_cast<unsigned char>(unit)) == 'B') {
                c.restart_interval = static_cast<unsigned>(n);
                c.restart_in_rows = 0;
            } else {
                c.restart_in_rows = n;
            }
        }
    }
    jpeg_set_quality(&c, quality, TRUE);
    c.dct_method = quality >= 96 ? JDCT_ISLOW : JDCT_FASTEST;
    jpeg_set_colorspace(&c, JCS_YCbCr);
    if (env_on("TJ_PROGRESSIVE")) jpeg_simple_progression(&c);
    c.comp_info[0].h_samp_factor = 2;
    c.comp_info[0].v_samp_factor = 2;
    for (int i = 1; i < 3; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
}

// Each libjpeg call runs in a setjmp frame of its own that holds only trivially destructible
// objects; a libjpeg failure comes back as false with the message in `e`.
template <class F>
bool jpeg_step(detail::JpegError& e, F&& f) {
    if (setjmp(e.jump)) return false;
    f();
    return true;
}

// Rows handed to libjpeg at a time: a few MCU rows, large enough that turning the next band on
// the other cores is worth starting while this one is encoded.
constexpr uint32_t kJpegBand = 128;

}  // namespace

model::Status compress_jpeg(const SheetRows& rows, int quality, JpegBuffer& out) {
    if (!rows.is_turned()) return compress_jpeg(rows.sheet(), quality, out);
    const uint32_t w = rows.width(), h = rows.height();
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu || quality < 0 || quality > 100)
        return model::err("tjCompress2(): Invalid argument");
    const size_t rb = rows.row_bytes();
    std::vector<uint8_t> bands[2];
    try {
        for (auto& b : bands) b.resize(rb * std::min(kJpegBand, h));
    } catch (const std::bad_alloc&) {
        return model::err("Memory allocation failure");
    }

    // TurboJPEG's worst case up front: it is never outgrown, and its untouched pages cost nothing.
    // malloc'd as TurboJPEG's own buffers are, so that JpegBuffer frees it with tjFree.
    unsigned long size = tjBufSize(static_cast<int>(w), static_cast<int>(h), TJSAMP_420);
    unsigned char* const initial =
        size == static_cast<unsigned long>(-1) ? nullptr : static_cast<unsigned char*>(std::malloc(size));
    if (!initial) return model::err("Memory allocation failure");
    unsigned char* buf = initial;

    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    detail::JpegError e;
    c.err = e.init(compress_silent);
    bool ok = jpeg_step(e, [&] {
        jpeg_create_compress(&c);
        jpeg_mem_dest(&c, &buf, &size);
        c.image_width = w;
        c.image_height = h;
        set_turbojpeg_defaults(c, quality);
        jpeg_start_compress(&c, TRUE);
    });
    if (ok) {
        JSAMPROW ptrs[kJpegBand];
        rows.copy_rows_parallel(0, std::min(kJpegBand, h), bands[0].data());
        tbb::task_group next;
        for (uint32_t y = 0, k = 0; y < h && ok; y += kJpegBand, k ^= 1) {
            const uint32_t n = std::min(kJpegBand, h - y);
            const uint32_t ny = y + n;
            if (ny < h)
                next.run([&, ny, k] { rows.copy_rows_parallel(ny, std::min(kJpegBand, h - ny), bands[k ^ 1].data()); });
            for (uint32_t i = 0; i < n; ++i) ptrs[i] = bands[k].data() + i * rb;
            ok = jpeg_step(e, [&] {
                // A memory destination never suspends: every row is taken.
                jpeg_write_scanlines(&c, ptrs, n);
            });
            next.wait();
        }
    }
    ok = ok && jpeg_step(e, [&] { jpeg_finish_compress(&c); });
    jpeg_destroy_compress(&c);
    // A destination that had grown lives in a buffer of libjpeg's own; ours is then ours to free.
    if (buf != initial) tjFree(initial);
    if (!ok) {
        tjFree(buf);
        return model::err(e.message);
    }
    tjFree(out.data);
    out.data = buf;
    out.size = size;
    return model::ok_status();
}

model::Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& img, int quality) {
    JpegBuffer jpeg;
    if (model::Status st = compress_jpeg(img, quality, jpeg); !st)
        return model::err(fmt::format("turbojpeg compress failed: {}", st.error()));
    return std::vector<uint8_t>(jpeg.data, jpeg.data + jpeg.size);
}

namespace {

void enc_silent(j_common_ptr, int) {}

// Only trivially destructible locals inside the setjmp frame.
bool run_encode(jpeg_compress_struct& c, detail::JpegError& e, const RgbImage& img, unsigned char** buf,
                unsigned long* size) {
    if (setjmp(e.jump)) return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, buf, size);
    c.image_width = img.width;
    c.image_height = img.height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(img.row(c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

}  // namespace

model::Result<std::string> encode_jpeg_data_url(const DecodedImage& src) {
    const RgbImage img = to_rgb(src);
    if (img.width == 0 || img.height == 0)
        return model::ImageLoadError::thumbnail_failed("image has no pixels").error();
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    detail::JpegError e;
    c.err = e.init(enc_silent);
    // Start with 128 KiB: most previews fit without the destination growing.
    unsigned long size = 128 * 1024;
    auto* const initial = static_cast<unsigned char*>(std::malloc(size));
    if (!initial) size = 0;
    unsigned char* buf = initial;
    const bool ok = run_encode(c, e, img, &buf, &size);
    jpeg_destroy_compress(&c);
    // When the destination grew, libjpeg moved to a buffer of its own and left ours to us.
    if (buf != initial) std::free(initial);
    if (!ok) {
        std::free(buf);
        return model::ImageLoadError::thumbnail_failed(e.message).error();
    }
    std::string url = "data:image/jpeg;base64,";
    url += base64_encode(std::span<const uint8_t>(buf, size));
    std::free(buf);
    return url;
}

}  // namespace vrl::image
