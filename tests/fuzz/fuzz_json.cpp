// Feeds arbitrary bytes to the JSON reader and the record readers. Besides not crashing, what
// is read must survive a write and a second read unchanged, and whatever the text reader
// accepts the value reader accepts with the same result.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/json.hpp"
#include "model/records.hpp"

using namespace vrl;
using namespace vrl::model;

namespace {

// Ties the two readers of one record type together. Text that reads as T must come back equal from
// both the indented and the compact writer, and must give the same T through the already parsed
// value.
template <class T>
void check_record(std::string_view text, const model::Result<model::JsonValue>& parsed) {
    auto from_text = from_json<T>(text);
    if (from_text) {
        auto again = from_json<T>(to_pretty(*from_text));
        if (!again || !(*again == *from_text)) std::abort();
        auto compact = from_json<T>(to_compact(*from_text));
        if (!compact || !(*compact == *from_text)) std::abort();
        // Text accepted as a record has to be valid JSON as well; this also guards the dereference
        // of parsed on the next step.
        if (!parsed) std::abort();
        auto from_val = from_value<T>(*parsed);
        if (!from_val || !(*from_val == *from_text)) std::abort();
    }
    // Runs even when the text reader refused the record. The value reader accepting more is no
    // failure here, but what it accepts must survive its own round trip.
    if (parsed) {
        auto from_val = from_value<T>(*parsed);
        if (from_val) {
            auto again = from_value<T>(to_value(*from_val));
            if (!again || !(*again == *from_val)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = model::parse_json(text);
    // Checks the bare JSON value before the records, so a fault in the writer or parser shows up
    // without a record type involved.
    if (parsed) {
        auto back = model::parse_json(model::to_compact_json(*parsed));
        if (!back || !(*back == *parsed)) std::abort();
        auto pretty = model::parse_json(model::to_pretty_json(*parsed));
        if (!pretty || !(*pretty == *parsed)) std::abort();
        (void)model::normalized_json(*parsed).sorted_members();
    } else if (parsed.error().find(" at line ") == std::string::npos) {
        // A refusal has to say where it happened: an error text without a line position counts as
        // a failure.
        std::abort();
    }
    // The input is parsed once and the result shared by the record checks, which only read it.
    check_record<CanvasConfig>(text, parsed);
    check_record<MarkerConfig>(text, parsed);
    check_record<EdgeLabelConfig>(text, parsed);
    check_record<ExportConfig>(text, parsed);
    check_record<BacksideConfig>(text, parsed);
    check_record<MultiPanelConfig>(text, parsed);
    check_record<PanelArrangement>(text, parsed);
    check_record<TriptychConfig>(text, parsed);
    check_record<CollageConfig>(text, parsed);
    check_record<CollageTemplate>(text, parsed);
    check_record<std::vector<CollageTemplate>>(text, parsed);
    check_record<std::vector<LogoProfile>>(text, parsed);
    check_record<std::vector<CalibrationProfile>>(text, parsed);
    check_record<Preset>(text, parsed);
    check_record<AppSettings>(text, parsed);
    check_record<std::vector<BatchJob>>(text, parsed);
    check_record<std::optional<PrintOrientation>>(text, parsed);
    return 0;
}
