#pragma once
// libtiff over a byte buffer or a file, with errors captured per handle instead of printed.
#include <cstddef>
#include <cstdint>
#include <memory>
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

struct TiffClose {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffFile = std::unique_ptr<TIFF, TiffClose>;

// A TIFF file opened for reading; only the header and first directory are read here. libtiff's
// messages stay off standard error; the first error text goes to `error` when given.
TiffFile open_tiff_file(const std::string& path, std::string* error = nullptr);

}  // namespace vrl::image::detail
