#pragma once
// A small EXIF reader: finds the EXIF block of a JPEG (APP1), PNG (eXIf), WebP (EXIF chunk) or
// TIFF file and reads the primary image's directory (IFD0), its EXIF directory and the
// thumbnail directory (IFD1). A TIFF is read by seeks, so a large one costs a few reads.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/result.hpp"

namespace vrl::image {

enum class ExifDirectory { Primary, Exif, Thumbnail };

// TIFF field types.
enum class ExifType : uint16_t {
    Byte = 1,
    Ascii = 2,
    Short = 3,
    Long = 4,
    Rational = 5,
    SByte = 6,
    Undefined = 7,
    SShort = 8,
    SLong = 9,
    SRational = 10,
    Float = 11,
    Double = 12,
    Ifd = 13,
};

struct ExifField {
    uint16_t tag = 0;
    ExifType type = ExifType::Undefined;
    uint32_t count = 0;
    std::vector<uint8_t> value;  // count elements, as stored (in the block's byte order)
};

// The tag numbers read and written here (a struct, so image/ keeps one namespace).
struct ExifTag {
    static constexpr uint16_t ImageDescription = 0x010E;
    static constexpr uint16_t XResolution = 0x011A;
    static constexpr uint16_t YResolution = 0x011B;
    static constexpr uint16_t ResolutionUnit = 0x0128;
    static constexpr uint16_t JpegInterchangeFormat = 0x0201;
    static constexpr uint16_t JpegInterchangeFormatLength = 0x0202;
    static constexpr uint16_t Orientation = 0x0112;
    static constexpr uint16_t ExifIfdPointer = 0x8769;
    static constexpr uint16_t UserComment = 0x9286;
    static constexpr uint16_t ColorSpace = 0xA001;
};

namespace detail {
class Parser;
}

class ExifData {
public:
    bool big_endian() const { return big_endian_; }

    // The field with this tag in the directory (the first one when a tag repeats).
    const ExifField* field(ExifDirectory dir, uint16_t tag) const;

    // First element of a BYTE, SHORT or LONG value; none for another type or an empty value.
    std::optional<uint32_t> first_unsigned(ExifDirectory dir, uint16_t tag) const;

    // First element of a RATIONAL value as numerator / denominator; a zero denominator gives 0.
    std::optional<double> first_rational(ExifDirectory dir, uint16_t tag) const;

    bool has_directory(ExifDirectory dir) const { return dirs_[index(dir)].present; }

private:
    friend class detail::Parser;
    static size_t index(ExifDirectory d) { return static_cast<size_t>(d); }
    struct Directory {
        bool present = false;
        std::vector<ExifField> fields;
    };
    bool big_endian_ = false;
    Directory dirs_[3];
};

// Reads the EXIF block of a file, recognising the container by its first bytes.
// Fails when the file cannot be opened or holds no readable EXIF block.
model::Result<ExifData> read_exif(const std::string& path);

// Parses an EXIF block held in memory, starting at its TIFF header.
model::Result<ExifData> parse_exif_block(const uint8_t* data, size_t size);

// The same as read_exif for a whole file held in memory.
model::Result<ExifData> read_exif_bytes(const uint8_t* data, size_t size);

}  // namespace vrl::image
