// The decoders on arbitrary bytes: every bytes-to-pixels route that thumbnails, previews, logos,
// collage items and exports use, and the image information reader. Run with libFuzzer's memory
// limits (scripts/fuzz passes -rss_limit_mb=2048 -malloc_limit_mb=2048): a decoder that asks for
// gigabytes because a header says so is a finding. The one limit of image_limits is lowered to
// 512 MiB here, so a header is refused by it long before libFuzzer's limits are reached; what
// still allocates beyond them got past a check.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "commands/image_load.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/decoders.hpp"
#include "image/heif_decode.hpp"
#include "image/image_header.hpp"
#include "image/image_limits.hpp"

using namespace vrl;

namespace {

// The bytes as a file: a memory file, named through /proc, for the routes that open a path.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("vrl-fuzz", MFD_CLOEXEC)) {
        if (fd_ < 0) return;
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        path_ = fmt::format("/proc/self/fd/{}", fd_);
    }
    ~MemoryFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

void touch(const model::Result<image::DecodedImage>& r) {
    if (!r) return;
    // The conversion every route makes next; reads every pixel.
    const image::RgbImage rgb = image::to_rgb(*r);
    volatile uint8_t sink = rgb.pixels.empty() ? 0 : rgb.pixels[rgb.pixels.size() / 2];
    (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    image::lower_allocation_limit(uint64_t{512} << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Recognised by content: TIFF thumbnails, the page's previews, collage previews.
    touch(image::decode_bytes(data, size));
    // Chosen by the extension whatever the content holds (load_rgb_image's second attempt).
    touch(image::detail::decode_jpeg(data, size));
    touch(image::detail::decode_png(data, size));
    touch(image::detail::decode_tiff(data, size));
    touch(image::detail::decode_webp(data, size));
    // The previews' scaled JPEG decode, at the two reductions the thumbnails use most.
    touch(commands::decode_jpeg_scaled(data, size, 1, 8));
    touch(commands::decode_jpeg_scaled(data, size, 1, 1));

    // The routes that open a file: the information reader for each format, HEIC decoding.
    MemoryFile file(data, size);
    if (!file.ok()) return 0;
    for (image::ImageFormat f :
         {image::ImageFormat::Jpeg, image::ImageFormat::Png, image::ImageFormat::Tiff, image::ImageFormat::WebP})
        (void)image::read_image_size(file.path(), f);
    if (image::format_of_content(data, size < 12 ? size : 12) == image::ImageFormat::Heic) {
        (void)image::read_image_size(file.path(), image::ImageFormat::Heic);
        touch(image::decode_heif_primary(file.path()));
    }
    return 0;
}
