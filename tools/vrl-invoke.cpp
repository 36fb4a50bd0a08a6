// Developer tool: runs one command through the real command table and prints what the page
// would receive, one line each: "event NAME PAYLOAD-JSON" per event, then "ok RESULT-JSON" or
// "error TEXT". Exits 0 on ok, 1 on an error reply. Not installed for users.
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>

#include "lib/app_context.hpp"
#include "lib/command_table.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: vrl-invoke COMMAND [JSON-ARGS]\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::string args = argc == 3 ? argv[2] : "{}";

    std::mutex out;
    auto print = [&out](const std::string& line) {
        std::lock_guard lock(out);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    vrl::lib::AppContext ctx = vrl::lib::make_app_context(
        [&print](const std::string& event, const std::string& payload) { print("event " + event + " " + payload); });

    std::promise<vrl::lib::Answer> answered;
    auto reply = answered.get_future();
    if (!vrl::lib::dispatch_command(ctx, name, args,
                                    [&answered](vrl::lib::Answer a) { answered.set_value(std::move(a)); })) {
        print("error Command " + name + " not found");
        std::_Exit(1);
    }
    vrl::lib::Answer a = reply.get();
    print((a.ok ? "ok " : "error ") + a.body);
    // Worker threads may still be unwinding; leave without running static destructors under them.
    std::_Exit(a.ok ? 0 : 1);
}
