// The commands the shell answers itself: ping, application information, quality check.
#include <fmt/format.h>

#include "commands/quality.hpp"
#include "lib/app_info.hpp"
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"

namespace vrl::lib {

namespace {
// The text is complete before the job exists, so `json` has to be a valid JSON value already; that
// is why "pong" is passed with its own quotes inside the string. The job owns the string and hands
// out a copy.
model::Result<Job> answer_now(std::string json) {
    return Job([json = std::move(json)]() -> Reply { return json; });
}
}  // namespace

void register_app_commands(CommandTable& t) {
    t.add({"ping", {}, RunKind::AtOnce, {}, [](CommandCall&) { return answer_now("\"pong\""); }});
    // Doubled braces print as single ones. Version and date go between the quotes unescaped, so
    // neither may contain a quote or a backslash, and the build number stands bare as a JSON
    // number.
    t.add({"get_app_info", {}, RunKind::AtOnce, {}, [](CommandCall&) {
               return answer_now(fmt::format(R"({{"version":"{}","buildNumber":{},"buildDate":"{}"}})", kAppVersion,
                                             kBuildNumber, kBuildDate));
           }});
    t.add(command("check_quality", RunKind::AtOnce, {},
                  args(required<uint32_t>("imageWidth"), required<uint32_t>("imageHeight"),
                       required<model::CanvasConfig>("config")),
                  [](CommandCall&, uint32_t w, uint32_t h, model::CanvasConfig config) -> model::Result<Job> {
                      // Captured by value: the parameters are gone by the time the job runs.
                      return Job([=]() -> Reply {
                          return commands::quality_report_json(commands::check_quality(
                              w, h, config.width_mm, config.height_mm, config.overlap_mm, config.output_dpi));
                      });
                  }));
}

}  // namespace vrl::lib
