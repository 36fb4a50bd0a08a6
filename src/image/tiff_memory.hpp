#pragma once
// libtiff over a byte buffer, with errors captured per handle instead of printed.
#include <cstddef>
#include <cstdint>
#include <string>

#include <tiffio.h>

namespace vrl::image::detail {

class TiffMemory {
public:
    TiffMemory(const uint8_t* data, size_t size);
    ~TiffMemory();
    TiffMemory(const TiffMemory&) = delete;
    TiffMemory& operator=(const TiffMemory&) = delete;

    TIFF* tif() const { return tif_; }
    // The first error libtiff reported, or "" when none.
    const std::string& error() const { return error_; }

    // Internal state for the client callbacks.
    const uint8_t* data_;
    uint64_t size_;
    uint64_t pos_ = 0;
    std::string error_;

private:
    TIFF* tif_ = nullptr;
};

}  // namespace vrl::image::detail
