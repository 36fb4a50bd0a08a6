/*
 * Gives store tests a private data folder that SetUp creates and TearDown deletes, with helpers to
 * read, write and check files. The path reaches the store through the environment, so SetUp has to
 * run before any store call.
 */
#pragma once
// Points XDG_DATA_HOME at a fresh temporary folder for one test (each test runs in its own process).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/output_test_support.hpp"

namespace vrl::test {

class TempDataHome : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "vrl-store-XXXXXX").string();
        // mkdtemp fills in the X characters in place, so it needs a writable buffer, and tmpl then
        // holds the real path.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
        // Set but not created, so tests can see whether the store makes it.
        app_dir_ = root_ + "/org.vorlumen.Vorlumen";
    }
    void TearDown() override {
        std::error_code ec;
        // Restores the owner's rights in case a test took them away, since remove_all could not
        // empty the folder otherwise.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(root_, ec);
    }

    static std::string slurp(const std::string& path) { return vrl::testing::slurp(path); }
    static void spit(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        vrl::testing::spit(path, bytes);
    }
    // A checked-in reference file under tests/data/store.
    static std::string golden(const std::string& name) {
        return slurp(std::string(std::getenv("VRL_TEST_DATA")) + "/store/" + name);
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    std::string root_;
    std::string app_dir_;
};

}  // namespace vrl::test
