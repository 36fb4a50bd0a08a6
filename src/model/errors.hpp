#pragma once
// The failures of image loading and of exports, each with the exact text the page receives.
//
//   ImageLoadError::read_failed("...").message()   -> "Failed to read image: ..."
//   ExportError::cancelled().message()             -> "Export cancelled"
//   ExportError::cancelled().reply_text()          -> "__export_cancelled__" (export_canvas and
//                                                     export_multi_panel answer this; the page
//                                                     recognises it). Other cases: message().
// Both convert to vrl::model::Error (error()) so they fit Result<T>.
#include <string>
#include <string_view>
#include <utility>

#include "model/result.hpp"

namespace vrl::model {

inline constexpr std::string_view kExportCancelledReply = "__export_cancelled__";

struct ImageLoadError {
    enum class Kind { FileNotFound, UnsupportedFormat, ReadFailed, ThumbnailFailed, MetadataFailed };
    Kind kind = Kind::ReadFailed;
    std::string detail;

    static ImageLoadError file_not_found(std::string d) { return {Kind::FileNotFound, std::move(d)}; }
    static ImageLoadError unsupported_format(std::string d) { return {Kind::UnsupportedFormat, std::move(d)}; }
    static ImageLoadError read_failed(std::string d) { return {Kind::ReadFailed, std::move(d)}; }
    static ImageLoadError thumbnail_failed(std::string d) { return {Kind::ThumbnailFailed, std::move(d)}; }
    static ImageLoadError metadata_failed(std::string d) { return {Kind::MetadataFailed, std::move(d)}; }

    std::string message() const {
        switch (kind) {
            case Kind::FileNotFound: return "File not found: " + detail;
            case Kind::UnsupportedFormat:
                return "Unsupported format: " + detail + ". Supported: JPEG, PNG, TIFF, WebP, HEIC";
            case Kind::ReadFailed: return "Failed to read image: " + detail;
            case Kind::ThumbnailFailed: return "Failed to generate thumbnail: " + detail;
            case Kind::MetadataFailed: return "Failed to read metadata: " + detail;
        }
        return detail;
    }
    Error error() const { return err(message()); }
};

struct ExportError {
    // InvalidSize: a canvas that makes no sheet, or a sheet too large to allocate; refused
    // before any pixel buffer is made.
    enum class Kind { OpenFailed, InvalidCrop, WrapFailed, WriteFailed, Cancelled, InvalidSize };
    Kind kind = Kind::WriteFailed;
    std::string detail;  // OpenFailed, WrapFailed, WriteFailed, InvalidSize only

    static ExportError open_failed(std::string d) { return {Kind::OpenFailed, std::move(d)}; }
    static ExportError invalid_crop() { return {Kind::InvalidCrop, {}}; }
    static ExportError wrap_failed(std::string d) { return {Kind::WrapFailed, std::move(d)}; }
    static ExportError write_failed(std::string d) { return {Kind::WriteFailed, std::move(d)}; }
    static ExportError cancelled() { return {Kind::Cancelled, {}}; }
    static ExportError invalid_size(std::string d) { return {Kind::InvalidSize, std::move(d)}; }

    bool is_cancelled() const { return kind == Kind::Cancelled; }

    std::string message() const {
        switch (kind) {
            case Kind::OpenFailed: return "Failed to open image: " + detail;
            case Kind::InvalidCrop: return "Crop area is invalid";
            case Kind::WrapFailed: return "Wrap failed: " + detail;
            case Kind::WriteFailed: return "Failed to write file: " + detail;
            case Kind::Cancelled: return "Export cancelled";
            case Kind::InvalidSize: return "Invalid print size: " + detail;
        }
        return detail;
    }
    // The reply of export_canvas and export_multi_panel.
    std::string reply_text() const { return is_cancelled() ? std::string(kExportCancelledReply) : message(); }
    Error error() const { return err(message()); }
};

}  // namespace vrl::model
