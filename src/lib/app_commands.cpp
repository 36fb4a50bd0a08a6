// The commands the shell answers itself: ping, application information, quality check.
#include <fmt/format.h>

#include "lib/app_info.hpp"
#include "lib/command_families.hpp"
#include "lib/quality.hpp"

namespace vrl::lib {

namespace {
Result<Job> answer_now(std::string json) {
    return Job([json = std::move(json)]() -> Reply { return json; });
}
}  // namespace

void register_app_commands(CommandTable& t) {
    t.add({"ping", {}, RunKind::AtOnce, {}, [](CommandCall&) { return answer_now("\"pong\""); }});
    t.add({"get_app_info", {}, RunKind::AtOnce, {}, [](CommandCall&) {
               return answer_now(fmt::format(R"({{"version":"{}","buildNumber":{},"buildDate":"{}"}})",
                                             kAppVersion, kBuildNumber, kBuildDate));
           }});
}

}  // namespace vrl::lib
