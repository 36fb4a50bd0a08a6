#pragma once
// The program's fixed identity: answered by get_app_info, shown in the About dialog, compared
// with the update feed. Kept in the lowest layer so that command bodies and the command table
// read the same facts without an arrow up into src/lib.
#include <cstdint>
#include <string_view>

namespace vrl::model {

inline constexpr std::string_view kProductName = "Vorlumen";
inline constexpr std::string_view kAppVersion = "26.0.7";
inline constexpr uint32_t kBuildNumber = 559;
inline constexpr std::string_view kBuildDate = "2026-12-17";

}  // namespace vrl::model
