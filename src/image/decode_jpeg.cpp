// JPEG decoding: TurboJPEG for the common case, libjpeg's own API for everything else.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <fmt/format.h>

#include "image/byte_order.hpp"
#include "image/decoders.hpp"
#include "image/image_limits.hpp"
#include "image/jpeg_error.hpp"

namespace vrl::image::detail {

namespace {

// Larger outputs go through the banded libjpeg path, so that a header claiming a huge size over
// a tiny file fails at the end of its data instead of after a full-size allocation.
constexpr uint64_t kTurboMaxBytes = uint64_t{768} << 20;
// Nor does TurboJPEG get an output buffer that the file's data cannot plausibly fill: a
// sequential JPEG spends at least two bits on every 8 x 8 block (512 output bytes per file byte
// at 4:2:0). Bigger claims, hostile headers above all, take the banded path, which allocates as
// rows are decoded and so fails at the end of the data. The pixels are the same on both paths.
constexpr uint64_t kTurboMaxRatio = 1024;

struct TjHandle {
    tjhandle h = nullptr;
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

using detail::JpegError;

void on_message(j_common_ptr cinfo, int level) {
    // Data that stops before the declared pixels is an error here, not grey filler.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        JpegError::exit_jump(cinfo);
}

// Blocks of component c: ceil(side * samp / (max_samp * 8)), rounded up to whole MCUs as
// libjpeg's coefficient controller does; 64 coefficients of 2 bytes each.
uint64_t coefficient_bytes(uint64_t width, uint64_t height, const int* h, const int* v, int n) {
    int max_h = 1, max_v = 1;
    for (int i = 0; i < n; ++i) max_h = std::max(max_h, h[i]), max_v = std::max(max_v, v[i]);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t wb = (width * h[i] + uint64_t(max_h) * 8 - 1) / (uint64_t(max_h) * 8);
        const uint64_t hb = (height * v[i] + uint64_t(max_v) * 8 - 1) / (uint64_t(max_v) * 8);
        total += (wb + h[i] - 1) / h[i] * h[i] * ((hb + v[i] - 1) / v[i] * v[i]) * 128;
    }
    return total;
}

uint64_t progressive_coefficient_bytes(const jpeg_decompress_struct& cinfo) {
    int h[MAX_COMPONENTS], v[MAX_COMPONENTS];
    const int n = std::min(cinfo.num_components, MAX_COMPONENTS);
    for (int i = 0; i < n; ++i) {
        h[i] = std::max(cinfo.comp_info[i].h_samp_factor, 1);
        v[i] = std::max(cinfo.comp_info[i].v_samp_factor, 1);
    }
    return coefficient_bytes(cinfo.image_width, cinfo.image_height, h, v, n);
}

}  // namespace

// A file read through one small buffer, as libjpeg's stdio source reads it: the data ends with a
// warning (a file cut short) and an inserted end marker, an empty file is an error.
struct JpegFileSource {
    static constexpr size_t kBuffer = size_t{64} << 10;
    jpeg_source_mgr pub;
    int fd;
    bool start = true;
    JOCTET buf[kBuffer];

    explicit JpegFileSource(int file) : fd(file) {
        pub.init_source = [](j_decompress_ptr) {};
        pub.fill_input_buffer = fill;
        pub.skip_input_data = skip;
        pub.resync_to_restart = jpeg_resync_to_restart;
        pub.term_source = [](j_decompress_ptr) {};
        pub.bytes_in_buffer = 0;
        pub.next_input_byte = nullptr;
    }
    static boolean fill(j_decompress_ptr cinfo) {
        auto* s = reinterpret_cast<JpegFileSource*>(cinfo->src);
        ssize_t n;
        do n = ::read(s->fd, s->buf, kBuffer);
        while (n < 0 && errno == EINTR);
        if (n < 0) ERREXIT(cinfo, JERR_FILE_READ);
        if (n == 0) {
            if (s->start) ERREXIT(cinfo, JERR_INPUT_EMPTY);
            WARNMS(cinfo, JWRN_JPEG_EOF);
            s->buf[0] = 0xFF;
            s->buf[1] = JPEG_EOI;
            n = 2;
        }
        s->start = false;
        s->pub.next_input_byte = s->buf;
        s->pub.bytes_in_buffer = static_cast<size_t>(n);
        return TRUE;
    }
    static void skip(j_decompress_ptr cinfo, long bytes) {
        if (bytes <= 0) return;
        jpeg_source_mgr* src = cinfo->src;
        while (bytes > static_cast<long>(src->bytes_in_buffer)) {
            bytes -= static_cast<long>(src->bytes_in_buffer);
            fill(cinfo);
        }
        src->next_input_byte += bytes;
        src->bytes_in_buffer -= static_cast<size_t>(bytes);
    }
};

std::optional<JpegFrame> jpeg_frame(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return std::nullopt;
        const uint8_t m = data[pos + 1];
        if (m == 0xFF) { ++pos; continue; }  // fill byte
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) { pos += 2; continue; }  // no length
        if (m == 0xD9 || m == 0xDA) return std::nullopt;  // no frame before the first scan
        const size_t len = be16(data + pos + 2);
        if (len < 2) return std::nullopt;
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            const uint8_t* f = data + pos + 4;
            if (len < 8 || pos + 2 + len > size) return std::nullopt;
            const uint32_t height = be16(f + 1), width = be16(f + 3);
            const int n = f[5];
            if (n < 1 || n > MAX_COMPONENTS || len < 8 + 3 * size_t(n)) return std::nullopt;
            int h[MAX_COMPONENTS], v[MAX_COMPONENTS];
            for (int i = 0; i < n; ++i) {
                h[i] = std::max(f[7 + 3 * i] >> 4, 1);
                v[i] = std::max(f[7 + 3 * i] & 15, 1);
            }
            JpegFrame out;
            out.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            if (out.progressive) out.coefficient_bytes = coefficient_bytes(width, height, h, v, n);
            return out;
        }
        pos += 2 + len;
    }
    return std::nullopt;
}

void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels, bool inverted) {
    for (size_t i = 0; i < pixels; ++i) {
        unsigned c = cmyk[4 * i], m = cmyk[4 * i + 1], y = cmyk[4 * i + 2], k = cmyk[4 * i + 3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        // Stored values here are "amount of white": R = (1 - C)(1 - K).
        rgb[3 * i] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[3 * i + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[3 * i + 2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

model::Result<DecodedImage> decode_jpeg_turbo(const uint8_t* data, size_t size) {
    TjHandle tj;
    tj.h = tjInitDecompress();
    if (!tj.h) return model::err(tjGetErrorStr2(nullptr));
    int w = 0, h = 0, subsamp = 0, cs = 0;
    if (tjDecompressHeader3(tj.h, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &cs) != 0)
        return model::err(tjGetErrorStr2(tj.h));
    if (model::Status st = check_image_size(static_cast<uint64_t>(w), static_cast<uint64_t>(h), 3); !st)
        return std::move(st).take_error();
    const uint64_t bytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3;
    if (bytes > kTurboMaxBytes || bytes / kTurboMaxRatio > size) return model::err("too large for one pass");
    // TurboJPEG's pools cannot be limited: a progressive file's coefficients must fit beside.
    const std::optional<JpegFrame> frame = jpeg_frame(data, size);
    if (model::Status st = check_image_bytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h),
                                             bytes + (frame ? frame->coefficient_bytes : 0));
        !st)
        return std::move(st).take_error();
    DecodedImage img;
    img.width = static_cast<uint32_t>(w);
    img.height = static_cast<uint32_t>(h);
    img.layout = PixelLayout::Rgb8;
    img.data.assign(img.stride() * img.height, 0);
    // Stop at the first warning: a warning makes this path fail anyway, so there is no point
    // in decoding the rest.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(size), img.data.data(), w, w * 3, h, TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0)
        return model::err(tjGetErrorStr2(tj.h));
    return img;
}

JpegRows::JpegRows() {
    std::memset(&cinfo_, 0, sizeof cinfo_);
    cinfo_.err = jerr_.init(on_message);
}

JpegRows::~JpegRows() { jpeg_destroy_decompress(&cinfo_); }

bool JpegRows::read_header(const uint8_t* data, size_t size) {
    data_ = data;
    size_ = size;
    return header_steps();
}

bool JpegRows::read_header(int fd) {
    file_ = std::make_unique<JpegFileSource>(fd);
    return header_steps();
}

// Each step below runs inside its own setjmp frame: only trivially destructible locals there.
bool JpegRows::header_steps() {
    if (setjmp(jerr_.jump)) {
        fail_ = jerr_.message;
        return false;
    }
    jpeg_create_decompress(&cinfo_);
    if (file_) cinfo_.src = &file_->pub;
    else jpeg_mem_src(&cinfo_, data_, static_cast<unsigned long>(size_));
    jpeg_read_header(&cinfo_, TRUE);

    if (cinfo_.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo_.out_color_space = JCS_GRAYSCALE;
        gray_ = true;
    } else if (cinfo_.jpeg_color_space == JCS_CMYK || cinfo_.jpeg_color_space == JCS_YCCK) {
        cinfo_.out_color_space = JCS_CMYK;
        cmyk_ = true;
    } else {
        cinfo_.out_color_space = JCS_RGB;
    }
    if (model::Status st = check_image_size(cinfo_.image_width, cinfo_.image_height, cmyk_ ? 4 : 3); !st) {
        fail_ = st.error();
        return false;
    }
    // A progressive file's coefficient buffer comes on top of the pixels; libjpeg's own pools are
    // held to the same limit (beyond it libjpeg fails instead of allocating).
    const uint64_t coefficients = cinfo_.progressive_mode ? progressive_coefficient_bytes(cinfo_) : 0;
    if (model::Status st = check_image_bytes(cinfo_.image_width, cinfo_.image_height,
                                             uint64_t{cinfo_.image_width} * cinfo_.image_height * 3 + coefficients);
        !st) {
        fail_ = st.error();
        return false;
    }
    cinfo_.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(allocation_limit_bytes(), LONG_MAX));
    return true;
}

// A multi-scan file's coefficients are all read by jpeg_start_decompress; the output pass then
// visits each block row once, top to bottom (a few rows back when it smooths blocks). Block rows
// well behind the pass are handed back to the system, so that the buffer shrinks as the rows are
// decoded instead of staying whole to the end.
JBLOCKARRAY JpegRows::access_hook(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION rows,
                                  boolean writable) {
    auto* self = static_cast<JpegRows*>(cinfo->client_data);
    JBLOCKARRAY got = self->access_(cinfo, array, start, rows, writable);
    if (!writable) {
        try {
            self->pass_over(array, start, rows, got);
        } catch (const std::bad_alloc&) {
            self->release_coefficients_ = false;  // nothing handed back; the decode goes on
        }
    }
    return got;
}

void JpegRows::pass_over(void* array, uint32_t start, uint32_t rows, JBLOCKARRAY got) {
    if (!release_coefficients_) return;
    Coefficients* c = nullptr;
    for (Coefficients& k : coefficients_)
        if (k.array == array) c = &k;
    if (!c) {
        // The output pass asks for the arrays of the components it needs in component order.
        int component = -1;
        for (int i = 0, seen = 0; i < cinfo_.num_components && component < 0; ++i)
            if (cinfo_.comp_info[i].component_needed && seen++ == static_cast<int>(coefficients_.size())) component = i;
        if (component >= 0) drop_unused(array, component);
        coefficients_.push_back({array, {}, 0});
        c = &coefficients_.back();
    }
    if (c->rows.size() < uint64_t{start} + rows) c->rows.resize(uint64_t{start} + rows, nullptr);
    for (uint32_t i = 0; i < rows; ++i) c->rows[start + i] = reinterpret_cast<uint8_t*>(got[i]);
    // The pass only moves down: rows above the first one asked for are never asked for again.
    const uint32_t limit = start;
    const uint32_t from = c->freed;
    if (limit <= from + 1) return;
    for (uint32_t r = from; r <= limit; ++r)
        if (!c->rows[r]) return;  // a row never seen: leave it
    // Only rows laid out back to back, as one allocation holds them.
    const uintptr_t a = reinterpret_cast<uintptr_t>(c->rows[from]);
    const uintptr_t b = reinterpret_cast<uintptr_t>(c->rows[limit]);
    const uintptr_t step = reinterpret_cast<uintptr_t>(c->rows[from + 1]) - a;
    if (b <= a || step == 0 || b - a != step * (limit - from)) return;
    const uintptr_t page = page_size_;
    const bool joined = from > 0 && c->rows[from - 1] && a - reinterpret_cast<uintptr_t>(c->rows[from - 1]) == step;
    // Never the page the array starts in: the allocator's header may share it.
    const uintptr_t head = c->rows[0] ? (reinterpret_cast<uintptr_t>(c->rows[0]) + page - 1) & ~(page - 1) : UINTPTR_MAX;
    const uintptr_t lo = joined ? std::max(a & ~(page - 1), head) : (a + page - 1) & ~(page - 1);
    const uintptr_t hi = b & ~(page - 1);
    if (hi > lo) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
    c->freed = limit;
}

// Blocks that no pixel of the rectangle needs, everywhere in the component's array, handed back
// before the output pass reads any. A pixel needs its own block of each component, and through
// upsampling and block smoothing the blocks up to two away: a margin of three is kept.
void JpegRows::drop_unused(void* array, int component) {
    if (!used_) return;
    const jpeg_component_info& comp = cinfo_.comp_info[component];
    const uint32_t h = std::max(comp.h_samp_factor, 1), v = std::max(comp.v_samp_factor, 1);
    const uint32_t cols = (comp.width_in_blocks + h - 1) / h * h;  // as the array was made
    const uint32_t rows = comp.height_in_blocks;
    if (rows < 2 || cols == 0) return;
    auto* arr = static_cast<jvirt_barray_ptr>(array);
    auto* ci = reinterpret_cast<j_common_ptr>(&cinfo_);
    const auto at = [&](uint32_t r) { return reinterpret_cast<uintptr_t>(access_(ci, arr, r, 1, FALSE)[0]); };
    // Only one allocation holding the rows back to back, of the size the component implies.
    const uintptr_t base = at(0), step = at(1) - base;
    if (step != uintptr_t{cols} * sizeof(JBLOCK) || at(rows - 1) != base + (rows - 1) * step) return;

    // The rectangle in the component's blocks, widened by the margin.
    constexpr uint32_t kMargin = 3;
    const uint64_t mh = std::max(cinfo_.max_h_samp_factor, 1), mv = std::max(cinfo_.max_v_samp_factor, 1);
    const auto span = [&](uint32_t lo, uint32_t len, uint64_t samp, uint64_t max_samp, uint32_t limit) {
        const uint64_t first = uint64_t{lo} * samp / max_samp / DCTSIZE;
        const uint64_t end = ((uint64_t{lo} + len) * samp + max_samp * DCTSIZE - 1) / (max_samp * DCTSIZE);
        return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(first > kMargin ? first - kMargin : 0),
                                             static_cast<uint32_t>(std::min<uint64_t>(end + kMargin, limit)));
    };
    const auto [c0, c1] = span(used_->x, used_->w, h, mh, cols);
    const auto [r0, r1] = span(used_->y, used_->h, v, mv, rows);
    const uintptr_t page = page_size_;
    // Every byte between two kept runs goes, in whole pages.
    const auto drop = [&](uintptr_t lo, uintptr_t hi) {
        lo = (lo + page - 1) & ~(page - 1);
        hi &= ~(page - 1);
        if (hi > lo) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
    };
    uintptr_t kept_end = base;
    for (uint32_t r = r0; r < r1; ++r) {
        const uintptr_t row = base + r * step;
        drop(kept_end, row + c0 * sizeof(JBLOCK));
        kept_end = row + c1 * sizeof(JBLOCK);
    }
    drop(kept_end, base + rows * step);
}

bool JpegRows::start_rows() {
    if (setjmp(jerr_.jump)) {
        fail_ = jerr_.message;
        return false;
    }
    jpeg_start_decompress(&cinfo_);
    if (release_coefficients_ && cinfo_.progressive_mode) {
        const long page = sysconf(_SC_PAGESIZE);
        if (page > 0) {
            page_size_ = static_cast<size_t>(page);
            cinfo_.client_data = this;
            access_ = cinfo_.mem->access_virt_barray;
            cinfo_.mem->access_virt_barray = access_hook;
        }
    }
    // Adobe's writers store CMYK inverted; that is what nearly every CMYK JPEG is.
    inverted_ = cinfo_.saw_Adobe_marker;
    return true;
}

bool JpegRows::read_raw(uint8_t* dst, size_t stride, uint32_t rows) {
    if (setjmp(jerr_.jump)) {
        fail_ = jerr_.message;
        return false;
    }
    for (uint32_t done = 0; done < rows;) {
        JSAMPROW ptrs[16];
        const uint32_t n = std::min<uint32_t>(16, rows - done);
        for (uint32_t i = 0; i < n; ++i) ptrs[i] = dst + (done + i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(&cinfo_, ptrs, n);
        if (got == 0) {
            std::strcpy(jerr_.message, "JPEG decoder returned no rows");
            fail_ = jerr_.message;
            return false;
        }
        done += got;
    }
    return true;
}

bool JpegRows::finish() {
    if (setjmp(jerr_.jump)) {
        fail_ = jerr_.message;
        return false;
    }
    jpeg_finish_decompress(&cinfo_);
    return true;
}

bool JpegRows::read_rgb(uint8_t* dst, size_t stride, uint32_t rows, uint32_t x, uint32_t w) {
    if (!gray_ && !cmyk_ && x == 0 && w == width()) return read_raw(dst, stride, rows);
    const size_t raw = static_cast<size_t>(width()) * (cmyk_ ? 4 : gray_ ? 1 : 3);
    const uint32_t batch = std::max<uint32_t>(1, std::min<uint32_t>(rows, (1u << 20) / std::max<size_t>(raw, 1)));
    if (row_.size() < raw * batch) row_.resize(raw * batch);
    for (uint32_t done = 0; done < rows;) {
        const uint32_t n = std::min(batch, rows - done);
        if (!read_raw(row_.data(), raw, n)) return false;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* in = row_.data() + i * raw;
            uint8_t* out = dst + (done + i) * stride;
            if (cmyk_) {
                cmyk_to_rgb(in + static_cast<size_t>(x) * 4, out, w, inverted_);
            } else if (gray_) {
                for (uint32_t p = 0; p < w; ++p) out[3 * p] = out[3 * p + 1] = out[3 * p + 2] = in[x + p];
            } else {
                std::memcpy(out, in + static_cast<size_t>(x) * 3, static_cast<size_t>(w) * 3);
            }
        }
        done += n;
    }
    return true;
}

model::Result<DecodedImage> decode_jpeg(const uint8_t* data, size_t size) {
    JpegRows jpeg;
    if (!jpeg.read_header(data, size) || !jpeg.start_rows())
        return model::err(fmt::format("JPEG decoding failed: {}", jpeg.failure()));
    DecodedImage out;
    out.width = jpeg.width();
    out.height = jpeg.height();
    // CMYK comes out as RGB; grey stays grey.
    out.layout = jpeg.gray() ? PixelLayout::Gray8 : PixelLayout::Rgb8;
    RowSink sink(out);
    for (uint32_t y = 0; y < out.height; ++y) {
        uint8_t* dst = sink.grow(1);
        const bool ok = jpeg.cmyk() ? jpeg.read_rgb(dst, out.stride(), 1, 0, out.width) : jpeg.read_raw(dst, out.stride(), 1);
        if (!ok) return model::err(fmt::format("JPEG decoding failed: {}", jpeg.failure()));
    }
    if (!jpeg.finish()) return model::err(fmt::format("JPEG decoding failed: {}", jpeg.failure()));
    return out;
}

}  // namespace vrl::image::detail
