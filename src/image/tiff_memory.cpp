/*
 * Feeds libtiff from memory through client callbacks that receive the TiffMemory as their handle
 * and share its pos_, and opens paths with the same error handling. quiet_options registers the
 * string that receives the first message, so that string must live as long as the handle opened
 * with it.
 */
#include "image/tiff_memory.hpp"

#include <cstdarg>
#include <cstdio>
#include <cerrno>
#include <cstring>

#include "model/file_read.hpp"

namespace vrl::image::detail {

namespace {

TiffMemory* self(thandle_t h) { return static_cast<TiffMemory*>(h); }

tmsize_t read_proc(thandle_t h, void* buf, tmsize_t n) {
    TiffMemory* m = self(h);
    // seek_proc lets pos_ go past the end, so this test must come before the subtraction, which
    // would wrap. At pos_ 90 of 100, a request for 20 bytes returns 10.
    if (n <= 0 || m->pos_ >= m->size_) return 0;
    uint64_t avail = m->size_ - m->pos_;
    uint64_t take = static_cast<uint64_t>(n) < avail ? static_cast<uint64_t>(n) : avail;
    std::memcpy(buf, m->data_ + m->pos_, take);
    m->pos_ += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t write_proc(thandle_t, void*, tmsize_t) { return -1; }

toff_t seek_proc(thandle_t h, toff_t off, int whence) {
    TiffMemory* m = self(h);
    uint64_t base = whence == SEEK_CUR ? m->pos_ : whence == SEEK_END ? m->size_ : 0;
    uint64_t target = base + off;  // toff_t is unsigned; libtiff never seeks before 0
    m->pos_ = target;
    return target;
}

int close_proc(thandle_t) { return 0; }
toff_t size_proc(thandle_t h) { return self(h)->size_; }

// libtiff gets the caller's buffer itself, not a copy, so the bytes must stay alive and unchanged
// while the handle is open.
int map_proc(thandle_t h, void** base, toff_t* size) {
    *base = const_cast<uint8_t*>(self(h)->data_);
    *size = self(h)->size_;
    return 1;
}
void unmap_proc(thandle_t, void*, toff_t) {}

// `user` is the std::string for the first error, or null to drop them all.
int on_error(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* out = static_cast<std::string*>(user);
    if (out && out->empty()) {
        // Longer messages are cut to 511 characters.
        char buf[512];
        std::vsnprintf(buf, sizeof buf, fmt, ap);
        *out = module && *module ? std::string(module) + ": " + buf : std::string(buf);
    }
    return 1;  // handled: keep it off standard error
}

int on_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsFree {
    void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

std::unique_ptr<TIFFOpenOptions, OptionsFree> quiet_options(std::string* error) {
    std::unique_ptr<TIFFOpenOptions, OptionsFree> opts(TIFFOpenOptionsAlloc());
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), on_error, error);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), on_warning, nullptr);
    return opts;
}

}  // namespace

TiffMemory::TiffMemory(const uint8_t* data, size_t size) : data_(data), size_(size) {
    const auto opts = quiet_options(&error_);
    // The callbacks already run inside this call, so data_, size_ and pos_ must be set by now.
    tif_ = TIFFClientOpenExt("memory", "r", this, read_proc, write_proc, seek_proc, close_proc, size_proc, map_proc,
                             unmap_proc, opts.get());
    if (!tif_ && error_.empty()) error_ = "not a TIFF file";
}

TiffMemory::~TiffMemory() {
    // The close calls back into this object, whose members are still alive in the destructor body.
    if (tif_) TIFFClose(tif_);
}

TiffFile open_tiff_file(const std::string& path, std::string* error) {
    if (model::names_no_file(path)) {
        if (error) *error = std::strerror(ENOENT);
        return nullptr;
    }
    // The temporary options last until the open has returned; a failed open gives an empty
    // TiffFile.
    return TiffFile(TIFFOpenExt(path.c_str(), "r", quiet_options(error).get()));
}

}  // namespace vrl::image::detail
