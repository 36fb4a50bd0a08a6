/*
 * Replaces files through the atomic writers and checks that a reader finds either the complete new
 * content or the untouched old one, with no stray file beside it. Content comes as one string or
 * from a producer that feeds a sink and may fail halfway. The second test runs the same steps with
 * unnamed and with named temporary files. That choice is a process-wide switch, so it is set at
 * the start of each round and put back at the end.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>

#include "image/output_test_support.hpp"
#include "model/atomic_file.hpp"

namespace fs = std::filesystem;

using vrl::testing::slurp;

TEST(AtomicFile, ReplacesWholeAndKeepsOldFileWhenProducerFails) {
    vrl::testing::TempDir dir("atomic");
    std::string target = dir.file("out.bin");
    ASSERT_TRUE(vrl::model::write_file_atomic(target, std::string("first")).ok());
    EXPECT_EQ(slurp(target), "first");
    ASSERT_TRUE(vrl::model::write_file_atomic(target, std::string("second")).ok());
    EXPECT_EQ(slurp(target), "second");

    // The producer has already delivered two bytes when it fails. Those bytes must not reach the
    // target, and its error text comes back unchanged.
    auto st = vrl::model::write_file_atomic_stream(target, [](const vrl::model::ByteSink& sink) -> vrl::model::Status {
        const uint8_t half[] = {'x', 'y'};
        sink(half, 2);
        return vrl::model::err("encoder failed");
    });
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "encoder failed");
    EXPECT_EQ(slurp(target), "second");
    // No temporary file is left behind.
    EXPECT_EQ(dir.entries(), 1u);

    // A missing parent directory is an error; the writer does not create it.
    EXPECT_FALSE(vrl::model::write_file_atomic(dir.file("missing/x"), std::string("a")).ok());
}

TEST(AtomicFile, UnnamedAndNamedWritesReplaceCreateAndFailAlike) {
    for (bool named : {false, true}) {
        vrl::model::use_named_temp_files_for_tests(named);
        vrl::testing::TempDir dir("atomic-ways");
        const std::string fresh = dir.file("fresh.txt");
        ASSERT_TRUE(vrl::model::write_file_atomic(fresh, std::string("new file")).ok());
        EXPECT_EQ(slurp(fresh), "new file");
        if (!named) {
            // O_TMPFILE takes a directory and opens a file without a name in it. Not every file
            // system supports this, so the probe decides which way the write is expected to have
            // gone.
            const int probe = ::open(dir.path.c_str(), O_TMPFILE | O_WRONLY, 0600);  // does this file system have them?
            EXPECT_EQ(vrl::model::last_write_was_unnamed(), probe >= 0);
            if (probe >= 0) ::close(probe);
        }
        if (named) {
            EXPECT_FALSE(vrl::model::last_write_was_unnamed());
        }
        ASSERT_TRUE(vrl::model::write_file_atomic(fresh, std::string("replaced")).ok());
        EXPECT_EQ(slurp(fresh), "replaced");
        // Mode as before: 0644 less the umask.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        // The umask can be read just by setting it, hence the set and restore before this line. A
        // mask of 022 leaves 0644, one of 027 gives 0640.
        EXPECT_EQ(fs::status(fresh).permissions(), static_cast<fs::perms>(0644 & ~mask));
        auto failed =
            vrl::model::write_file_atomic_stream(fresh, [](const vrl::model::ByteSink& sink) -> vrl::model::Status {
                sink(reinterpret_cast<const uint8_t*>("half"), 4);
                return vrl::model::err("encoder failed");
            });
        EXPECT_EQ(failed.error(), "encoder failed");
        EXPECT_EQ(slurp(fresh), "replaced");
        EXPECT_EQ(dir.entries(), 1u) << named;
        // A name with a NUL in it cannot exist: refused whole, never cut at the NUL.
        auto nul = vrl::model::write_file_atomic(dir.file(std::string("a\0b", 3)), std::string("x"));
        // The explicit length 3 keeps the NUL and the "b" in the name; a plain C string would end
        // after "a".
        EXPECT_FALSE(nul.ok());
        // Still one entry, so no file named "a" was made from the front part of the name.
        EXPECT_EQ(dir.entries(), 1u) << named;
    }
    vrl::model::use_named_temp_files_for_tests(false);
}
