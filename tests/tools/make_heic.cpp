// Encodes a binary PPM (P6, no comments) as HEIC with libheif, to have a HEIC photograph for the
// render checks where no heif-enc is installed. Usage: make_heic IN.ppm OUT.heic
#include <libheif/heif.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_heic IN.ppm OUT.heic\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    int w = 0, h = 0, maxval = 0;
    // A maximum of 255 means one byte per sample, which the row size of w * 3 below relies on.
    if (!in || std::fscanf(in, "P6 %d %d %d", &w, &h, &maxval) != 3 || maxval != 255) {
        std::fprintf(stderr, "not a plain 8-bit P6 file: %s\n", argv[1]);
        return 1;
    }
    // Exactly one whitespace byte separates the header from the pixels. fscanf stops before it,
    // and skipping more could swallow pixel bytes that look like whitespace.
    std::fgetc(in);
    heif_context* ctx = heif_context_alloc();
    heif_encoder* enc = nullptr;
    heif_error e = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &enc);
    if (e.code) {
        std::fprintf(stderr, "no HEVC encoder: %s\n", e.message);
        return 1;
    }
    heif_encoder_set_lossy_quality(enc, 90);
    heif_image* img = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &img);
    heif_image_add_plane(img, heif_channel_interleaved, w, h, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    // Rows in the plane may be padded, so stride can be larger than w * 3 and each row is read to
    // its own offset. With w = 100 a row has 300 bytes, but row 2 starts at 2 * stride, which need
    // not be 600.
    for (int y = 0; y < h; ++y)
        if (std::fread(plane + static_cast<size_t>(y) * stride, 1, static_cast<size_t>(w) * 3, in) !=
            static_cast<size_t>(w) * 3) {
            std::fprintf(stderr, "short pixel data\n");
            return 1;
        }
    e = heif_context_encode_image(ctx, img, enc, nullptr, nullptr);
    // Writes only after a successful encode; the check below then reports whichever step failed.
    if (!e.code) e = heif_context_write_to_file(ctx, argv[2]);
    if (e.code) {
        std::fprintf(stderr, "%s\n", e.message);
        return 1;
    }
    heif_image_release(img);
    heif_encoder_release(enc);
    heif_context_free(ctx);
    return 0;
}
