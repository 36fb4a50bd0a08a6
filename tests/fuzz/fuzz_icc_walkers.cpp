// The colour-profile walkers and the JPEG dpi patch on arbitrary bytes: no crash, no overread,
// inflation bounded.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/jpeg_stamp.hpp"
#include "utils/icc/icc.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> in(data, size);
    if (auto p = vrl::utils::icc_from_jpeg(in)) {
        // A found profile must survive embedding and be found again.
        std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
        auto out = vrl::image::embed_icc_in_jpeg(jpeg, *p);
        if (p->size() <= 255u * 65519u && vrl::utils::icc_from_jpeg(out) != p) __builtin_trap();
    }
    if (auto p = vrl::utils::icc_from_png(in); p && p->size() > vrl::utils::kMaxInflatedProfile) __builtin_trap();
    (void)vrl::utils::icc_from_tiff(in);
    (void)vrl::utils::inflate_zlib(in);
    std::vector<uint8_t> copy(data, data + size);
    vrl::image::set_jpeg_dpi(copy, 300);
    if (copy.size() != size) __builtin_trap();
    return 0;
}
