#pragma once
// The edge label: one line of job facts printed into a finished sheet's back margin, turned
// so that it reads correctly once the margin is folded onto the back of the frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/rgb_image.hpp"
#include "model/records.hpp"

namespace vrl::processing {

// Prints the label of `config` onto `sheet`: back margin, frame depth and overlap in pixels.
// The three texts are the job's file name, size text and resolution text. Always black
// (the configured font colour is not used for print). Everything off the sheet is clipped.
void draw_edge_label(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t frame_depth_px, uint32_t overlap_px,
                     uint32_t dpi, const model::EdgeLabelConfig& config, std::string_view file_name,
                     std::string_view size_text, std::string_view resolution_text);

// The label's one line ("  |  " between the items), or none when nothing is to be drawn.
std::optional<std::string> edge_label_line(const model::EdgeLabelConfig& config, std::string_view file_name,
                                           std::string_view size_text, std::string_view resolution_text,
                                           std::string_view date);

// Today's local date as "%Y-%m-%d".
std::string local_date_today();

// Text height: 11 points at `dpi`, at most four fifths of the back margin, at least 2.
uint32_t edge_label_text_height(uint32_t back_margin_px, uint32_t dpi);

// Top-left corner on a W x H sheet of the turned label image, label_w x label_h.
struct LabelOrigin {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const LabelOrigin&) const = default;
};
LabelOrigin edge_label_origin(uint32_t sheet_w, uint32_t sheet_h, uint32_t back_margin_px, uint32_t frame_depth_px,
                              uint32_t overlap_px, uint32_t dpi, model::LabelPosition position,
                              model::TextAlignment alignment, int64_t label_w, int64_t label_h);

}  // namespace vrl::processing
