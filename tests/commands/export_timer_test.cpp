/*
 * Tests the export timer from its switch to its output: which environment values turn it on, how
 * one line is laid out, and what active, dropped and inactive timers write. The formatter gets
 * fixed step times, while live timers are read back from captured stderr, where a duration can
 * only be bounded from below.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "commands/export_timer.hpp"

using vrl::commands::ExportTimer;

TEST(ExportTimer, SwitchAcceptsExactlyFourValues) {
    for (const char* on : {"1", "true", "TRUE", "yes"}) EXPECT_TRUE(vrl::commands::export_timing_value_on(on)) << on;
    for (const char* off : {"True", "YES", "on", " 1", "1 ", "0", "", "\xff"})
        EXPECT_FALSE(vrl::commands::export_timing_value_on(off)) << off;
    EXPECT_FALSE(vrl::commands::export_timing_value_on(nullptr));
}

TEST(ExportTimer, SwitchIsReadOncePerProcess) {
    // The value set next is the opposite of the first answer, so a second look at the environment
    // would show as a changed result.
    bool first = vrl::commands::read_export_timing_switch();
    ::setenv("VRL_EXPORT_TIMING", first ? "0" : "yes", 1);
    EXPECT_EQ(vrl::commands::read_export_timing_switch(), first);
    ::unsetenv("VRL_EXPORT_TIMING");
}

TEST(ExportTimer, LineFormat) {
    using S = ExportTimer::Step;
    // Times go in as microseconds and come out as milliseconds with one decimal: 1234567 gives
    // 1234.6, and 999 rounds to 1.0.
    EXPECT_EQ(ExportTimer::format_line("export_impl", "IMG_1.jpg", 1234567, {S{"icc", 0}, S{"decode", 81234}}),
              "[vrl-timing] export_impl (IMG_1.jpg) total=1234.6ms icc=0.0ms decode=81.2ms\n");
    EXPECT_EQ(ExportTimer::format_line("export_impl", "x", 999, {}), "[vrl-timing] export_impl (x) total=1.0ms\n");
}

TEST(ExportTimer, ActiveTimerWritesOneLineWithItsStepsInOrder) {
    ::testing::internal::CaptureStderr();
    {
        ExportTimer t("export_impl", "a.jpg", true);
        t.mark("icc");
        // The sleep counts towards decode, since a mark names the step that ends there.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        t.mark("decode");
        t.finish();
        t.mark("late");  // after finishing nothing more is recorded or written
        t.finish();
    }  // nor on drop
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(out.rfind("[vrl-timing] export_impl (a.jpg) total=", 0), 0u) << out;
    auto icc = out.find(" icc="), decode = out.find(" decode=");
    EXPECT_NE(icc, std::string::npos);
    EXPECT_GT(decode, icc);
    EXPECT_EQ(out.find("late"), std::string::npos);
    // Skips the 8 characters of " decode="; stod stops at the "ms".
    EXPECT_GE(std::stod(out.substr(decode + 8)), 3.0);
}

TEST(ExportTimer, DropWritesTheStepsReachedAndInactiveWritesNothing) {
    ::testing::internal::CaptureStderr();
    {
        // No finish here: the destructor has to write the line, as when an export returns early.
        ExportTimer t("export_impl", "fails.jpg", true);
        t.mark("icc");
    }
    {
        ExportTimer off("export_impl", "quiet.jpg", false);
        off.mark("icc");
        off.finish();
    }
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("(fails.jpg)"), std::string::npos);
    EXPECT_NE(out.find(" icc="), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}
