// The EXIF reader (container walk and directories) and the order-text parsers on arbitrary input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/exif_reader.hpp"
#include "image/order_metadata.hpp"

using namespace vrl::image;

namespace {

// Asks for each tag in each of the three directories as a rational and as an unsigned number,
// whatever type the entry claims, so the type mismatches run too. Text that is found goes on to
// the order parser, as stored metadata would.
void query(const ExifData& e) {
    for (ExifDirectory d : {ExifDirectory::Primary, ExifDirectory::Exif, ExifDirectory::Thumbnail}) {
        for (uint16_t tag : {ExifTag::XResolution, ExifTag::YResolution, ExifTag::ResolutionUnit, ExifTag::ColorSpace,
                             ExifTag::JpegInterchangeFormat, ExifTag::JpegInterchangeFormatLength}) {
            (void)e.first_rational(d, tag);
            (void)e.first_unsigned(d, tag);
        }
        if (auto t = exif_text_field(e, ExifTag::UserComment, d)) (void)parse_order_text(*t);
        if (auto t = exif_text_field(e, ExifTag::ImageDescription, d)) (void)parse_order_text(*t);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The second call hands the same bytes straight to the block parser, so the directories are
    // reached without a valid container around them.
    if (auto e = read_exif_bytes(data, size)) query(*e);
    if (auto e = parse_exif_block(data, size)) query(*e);
    // Built with an explicit length, so zero bytes inside the input stay in the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)parse_order_text(text);
    (void)parse_order_file_name(text);
    (void)find_size_token({text});
    return 0;
}
