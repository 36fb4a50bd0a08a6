#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>

#include "image/output_test_support.hpp"
#include "model/atomic_file.hpp"

namespace fs = std::filesystem;

using vrl::testing::slurp;

TEST(AtomicFile, ReplacesWholeAndKeepsOldFileWhenProducerFails) {
    vrl::testing::TempDir dir("atomic");
    std::string target = dir.file("out.bin");
    ASSERT_TRUE(vrl::write_file_atomic(target, std::string("first")).ok());
    EXPECT_EQ(slurp(target), "first");
    ASSERT_TRUE(vrl::write_file_atomic(target, std::string("second")).ok());
    EXPECT_EQ(slurp(target), "second");

    auto st = vrl::write_file_atomic_stream(target, [](const vrl::ByteSink& sink) -> vrl::Status {
        const uint8_t half[] = {'x', 'y'};
        sink(half, 2);
        return vrl::err("encoder failed");
    });
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "encoder failed");
    EXPECT_EQ(slurp(target), "second");
    // No temporary file is left behind.
    EXPECT_EQ(dir.entries(), 1u);

    EXPECT_FALSE(vrl::write_file_atomic(dir.file("missing/x"), std::string("a")).ok());
}
