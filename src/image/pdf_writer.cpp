/*
 * Writes a one-page PDF whose page is filled by a single JPEG. encode_for_pdf compresses the
 * pixels first, because frame_for needs the JPEG's byte count for the stream length and the
 * cross-reference offset. The file is then head, JPEG and tail in that order: build_pdf joins them
 * in memory for a page size the caller gives, while write_pdf streams them to a file and derives
 * the page from the dpi.
 */
#include "image/pdf_writer.hpp"

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "image/encode.hpp"
#include "image/sheet_rows.hpp"
#include "model/atomic_file.hpp"

namespace vrl::image {
namespace {

constexpr int kPdfJpegQuality = 95;

model::Status encode_for_pdf(const SheetRows& rows, JpegBuffer& out) {
    const uint32_t w = rows.width(), h = rows.height();
    if (w == 0 || h == 0) return model::err(fmt::format("JPEG encode for PDF failed: image of {} x {} pixels", w, h));
    // The buffer must hold exactly the rows its size promises, since the encoder goes by width and
    // height.
    if (rows.sheet().pixels.size() != rows.row_bytes() * h)
        return model::err("JPEG encode for PDF failed: pixel buffer does not match the image size");
    // JPEG stores each side in 16 bits.
    if (w > 65535 || h > 65535)
        return model::err(
            fmt::format("JPEG encode for PDF failed: {} x {} pixels exceeds the JPEG limit of 65535", w, h));
    if (model::Status st = compress_jpeg(rows, kPdfJpegQuality, out); !st)
        return model::err(fmt::format("JPEG encode for PDF failed: {}", st.error()));
    return model::ok_status();
}

// Everything before and after the JPEG bytes. fmt's fixed notation ignores the locale.
struct PdfFrame {
    // Runs up to and including the "stream" line of the image object, so the JPEG's first byte
    // comes straight after it.
    std::string head;
    // Starts with the line break that closes the image stream.
    std::string tail;
};

// The offsets written here are byte positions in the finished file, so nothing may be put between
// head, JPEG and tail, and jpeg_size must be the exact count.
PdfFrame frame_for(uint32_t width_px, uint32_t height_px, PdfPageSize page, size_t jpeg_size) {
    PdfFrame f;
    std::string& b = f.head;
    // Indexed by object number; entry 0 stays unused because object 0 is the head of the free
    // list.
    size_t offsets[6] = {};
    b += "%PDF-1.4\n";
    offsets[1] = b.size();
    b += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets[2] = b.size();
    b += "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    offsets[3] = b.size();
    b += fmt::format(
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {:.2f} {:.2f}] /Contents 4 0 R "
        "/Resources << /XObject << /Img 5 0 R >> >> >>\nendobj\n",
        page.width_pt, page.height_pt);
    offsets[4] = b.size();
    // PDF draws an image into a 1 x 1 square, and the cm matrix stretches that square to the page
    // width and height.
    std::string content = fmt::format("q\n{:.2f} 0 0 {:.2f} 0 0 cm\n/Img Do\nQ\n", page.width_pt, page.height_pt);
    b += fmt::format("4 0 obj\n<< /Length {} >>\nstream\n{}endstream\nendobj\n", content.size(), content);
    offsets[5] = b.size();
    b += fmt::format(
        "5 0 obj\n<< /Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
        "/BitsPerComponent 8 /Filter /DCTDecode /Length {} >>\nstream\n",
        width_px, height_px, jpeg_size);
    std::string& t = f.tail;
    t += "\nendstream\nendobj\n";
    // Must be taken before the table itself is added to t: at this point t holds just the 18 bytes
    // that close the image object.
    const size_t xref_at = b.size() + jpeg_size + t.size();
    t += "xref\n0 6\n0000000000 65535 f \n";
    // Each entry has to be 20 bytes, which is why a space stands before the line break. Object 1
    // follows the 9-byte version line, so its entry begins 0000000009.
    for (int i = 1; i <= 5; ++i) t += fmt::format("{:010} 00000 n \n", offsets[i]);
    t += fmt::format("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", xref_at);
    return f;
}

}  // namespace

PdfPageSize pdf_page_size(uint32_t width_px, uint32_t height_px, uint32_t dpi) {
    // A dpi of 0 makes one pixel one point. Otherwise 3000 pixels at 300 dpi come to 3000 / 300 *
    // 72 = 720 points.
    const double d = dpi == 0 ? 72.0 : static_cast<double>(dpi);
    return {static_cast<double>(width_px) / d * 72.0, static_cast<double>(height_px) / d * 72.0};
}

model::Result<std::vector<uint8_t>> build_pdf(const RgbImage& image, PdfPageSize page) {
    JpegBuffer jpeg;
    if (model::Status st = encode_for_pdf(SheetRows::of(image), jpeg); !st) return std::move(st).take_error();
    PdfFrame f = frame_for(image.width, image.height, page, jpeg.size);
    std::vector<uint8_t> out;
    out.reserve(f.head.size() + jpeg.size + f.tail.size());
    out.insert(out.end(), f.head.begin(), f.head.end());
    out.insert(out.end(), jpeg.data, jpeg.data + jpeg.size);
    out.insert(out.end(), f.tail.begin(), f.tail.end());
    return out;
}

model::Status write_pdf(const std::string& path, const RgbImage& image, uint32_t dpi) {
    return write_pdf(path, SheetRows::of(image), dpi);
}

model::Status write_pdf(const std::string& path, const SheetRows& rows, uint32_t dpi) {
    JpegBuffer jpeg;
    if (model::Status st = encode_for_pdf(rows, jpeg); !st) return st;
    const uint32_t w = rows.width(), h = rows.height();
    PdfFrame f = frame_for(w, h, pdf_page_size(w, h, dpi), jpeg.size);
    // Streamed in three pieces so the JPEG is not copied once more.
    model::Status st = model::write_file_atomic_stream(path, [&](const model::ByteSink& sink) -> model::Status {
        auto put = [&](const void* p, size_t n) { return sink(static_cast<const uint8_t*>(p), n); };
        // The || stops at the first piece that fails, so errno is read before another write can
        // change it.
        if (!put(f.head.data(), f.head.size()) || !put(jpeg.data, jpeg.size) || !put(f.tail.data(), f.tail.size()))
            return model::err(std::strerror(errno));
        return model::ok_status();
    });
    if (!st) return model::err(fmt::format("Write PDF failed: {}", st.error()));
    return st;
}

}  // namespace vrl::image
