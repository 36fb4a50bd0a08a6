#include <gtest/gtest.h>

#include "lib/command_table.hpp"

using namespace vrl::lib;

TEST(CommandTable, PingAnswersPongAndUnknownNamesAreNotHandled) {
    AppContext ctx;
    Answer got;
    EXPECT_TRUE(dispatch_command(ctx, "ping", "{}", [&](Answer a) { got = a; }));
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.body, "\"pong\"");
    bool called = false;
    EXPECT_FALSE(dispatch_command(ctx, "PING", "{}", [&](Answer) { called = true; }));
    EXPECT_FALSE(dispatch_command(ctx, "ping ", "{}", [&](Answer) { called = true; }));
    EXPECT_FALSE(called);
}
