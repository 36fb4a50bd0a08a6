#include <gtest/gtest.h>

#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/atomic_file.hpp"

namespace fs = std::filesystem;

namespace {
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

TEST(AtomicFile, ReplacesWholeAndKeepsOldFileWhenProducerFails) {
    fs::path dir = fs::temp_directory_path() / fs::path("vrl-atomic-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string target = (dir / "out.bin").string();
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
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);

    EXPECT_FALSE(vrl::write_file_atomic((dir / "missing" / "x").string(), std::string("a")).ok());
    fs::remove_all(dir);
}
