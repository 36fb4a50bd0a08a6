#pragma once
// HEIC/HEIF sources are converted once to a JPEG in the temporary folder "vorlumen_heic";
// image information, thumbnails and previews then read that JPEG.
#include <string>

#include "model/result.hpp"

namespace vrl::image {

// The German text shown when a HEIC file cannot be converted (the page shows it untranslated).
extern const char* const kHeicUnreadableText;

// The conversion folder: the temporary folder joined with "vorlumen_heic".
std::string heic_conversion_dir();

// Where the converted JPEG of `source` lives: "{stem}-{key}.jpg" in the conversion folder,
// the key telling apart sources of equal stems in different folders.
std::string heic_converted_path(const std::string& source);

// Converts (or reuses a converted file not older than the source). Errors are the full
// "Failed to read image: ..." texts.
model::Result<std::string> convert_heic_to_jpeg(const std::string& source);

// The path to read: the converted JPEG for .heic/.heif, otherwise the path itself.
model::Result<std::string> resolve_heic_path(const std::string& path);

// True when the extension (lower-cased) is heic or heif.
bool is_heic_path(const std::string& path);

}  // namespace vrl::image
