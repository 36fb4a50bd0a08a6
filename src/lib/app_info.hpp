#pragma once
// The program's fixed identity, answered by get_app_info and shown in the About dialog.
#include <cstdint>
#include <string_view>

namespace vrl::lib {

inline constexpr std::string_view kProductName = "Vorlumen";
inline constexpr std::string_view kAppVersion = "26.0.7";
inline constexpr uint32_t kBuildNumber = 559;
inline constexpr std::string_view kBuildDate = "2026-12-17";

}  // namespace vrl::lib
