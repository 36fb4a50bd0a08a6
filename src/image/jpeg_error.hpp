#pragma once
// libjpeg reports a fatal error by calling error_exit; ours jumps back to the setjmp frame of the
// caller with the message kept, instead of leaving the process.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace vrl::image::detail {

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];

    [[noreturn]] static void exit_jump(j_common_ptr cinfo) {
        auto* e = reinterpret_cast<JpegError*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, e->message);
        std::longjmp(e->jump, 1);
    }

    // The manager for a codec's `err`; `emit` gets warnings and trace messages.
    jpeg_error_mgr* init(void (*emit)(j_common_ptr, int)) {
        jpeg_std_error(&mgr);
        mgr.error_exit = exit_jump;
        mgr.emit_message = emit;
        message[0] = 0;
        return &mgr;
    }
};

}  // namespace vrl::image::detail
