/*
 * Follows image paths from the program's arguments to the page. The arguments are first filtered
 * and turned into paths; a delivery then either adds them to a pending list or sends them as one
 * event, and the first take of the list switches from the one to the other. The tests use real
 * files in temporary folders and replace the shell with callbacks that record what they receive.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>
#include <fstream>
#include <string>
#include <vector>

#include "image/intake_fixtures.hpp"
#include "lib/open_files.hpp"

using namespace vrl::lib;
namespace fs = std::filesystem;

namespace {

// The shared temporary folder, seen as a path to join names to.
struct TempDir {
    // Members are initialised in the order they are declared, so made must stand before path,
    // which reads it.
    vrl::test::TempDir made{"open"};
    fs::path path = made.path;
    // The unnamed stream closes the file at the end of its statement, so the file exists when the
    // path is returned. It holds a single "x": a name is accepted by these tests without the
    // content being an image.
    fs::path touch(const std::string& name) const {
        std::ofstream(path / name) << "x";
        return path / name;
    }
};

// The emit callback captures this, so a Recorder has to stay where it was built; a copied ctx
// would still write to the first object's events.
struct Recorder {
    std::vector<std::pair<std::string, std::string>> events;
    int presented = 0;
    AppContext ctx;
    Recorder() {
        ctx.open_files = std::make_shared<OpenFilesState>();
        ctx.emit = [this](const std::string& n, const std::string& p) { events.emplace_back(n, p); };
    }
    void deliver(const std::vector<std::string>& paths) {
        deliver_open_files(ctx, paths, [this] { ++presented; });
    }
};

}  // namespace

// The extension is expected without its dot and in lower case. "JPG" is refused here, though a
// file named a.JPG passes the argument filter in the next test.
TEST(OpenFiles, SupportedExtensions) {
    for (const char* e : {"jpg", "png", "tif", "jpeg", "tiff", "webp", "heic", "heif"})
        EXPECT_TRUE(is_supported_extension(e)) << e;
    for (const char* e : {"jpe", "jfif", "", "JPG", "gif", "bmp", "jpg "}) EXPECT_FALSE(is_supported_extension(e)) << e;
}

TEST(OpenFiles, KeepsOnlyExistingImageFilesInOrderWithTheirLettersAsTyped) {
    TempDir d;
    d.touch("a.JPG");
    d.touch("b.txt");
    fs::create_directory(d.path / "folder.jpg");
    d.touch("c.HEIF");
    d.touch(".jpg");
    d.touch("photo.");
    d.touch("d.jpe");
    d.touch("e.Png");
    // Three of the nine remain. b.txt and d.jpe fail by extension, folder.jpg is a directory,
    // missing.png does not exist, ".jpg" is a bare name without an extension, and "photo." has an
    // empty one.
    const std::vector<std::string> args{"a.JPG", "b.txt",  "folder.jpg", "missing.png", "c.HEIF",
                                        ".jpg",  "photo.", "d.jpe",      "e.Png"};
    const auto got = accept_open_file_args(args, d.path.string());
    EXPECT_EQ(got, (std::vector<std::string>{(d.path / "a.JPG").string(), (d.path / "c.HEIF").string(),
                                             (d.path / "e.Png").string()}));
}

TEST(OpenFiles, AbsoluteArgumentsUnchangedRelativeOnesJoinedOntoTheGivenFolder) {
    TempDir d, other;
    const fs::path a = d.touch("x.webp");
    other.touch("y.tiff");
    // The given folder has no x.webp, so this passes only if an absolute argument ignores that
    // folder.
    EXPECT_EQ(accept_open_file_arg(a.string(), other.path.string()), a.string());
    EXPECT_EQ(accept_open_file_arg("y.tiff", other.path.string()), (other.path / "y.tiff").string());
    EXPECT_EQ(accept_open_file_arg("y.tiff", d.path.string()), std::nullopt);  // not in that folder
    // Without a working folder a relative argument stays relative.
    fs::path old = fs::current_path();
    // The current folder belongs to the whole process, so it is put back at the end; later tests
    // would otherwise resolve relative names here.
    fs::current_path(other.path);
    EXPECT_EQ(accept_open_file_arg("y.tiff", ""), "y.tiff");
    // This function supplies the current folder itself, so the name that stayed relative above
    // comes back joined to it.
    EXPECT_EQ(collect_open_file_args({"y.tiff", "nope.jpg"}),
              (std::vector<std::string>{(other.path / "y.tiff").string()}));
    fs::current_path(old);
}

TEST(OpenFiles, LinksAreFollowedDirectoriesAndOddNamesDropped) {
    TempDir d;
    const fs::path img = d.touch("real.jpeg");
    fs::create_directory(d.path / "dir");
    fs::create_symlink(img, d.path / "link.jpg");
    fs::create_directory_symlink(d.path / "dir", d.path / "dirlink.jpg");
    fs::create_symlink(d.path / "gone.jpg", d.path / "dangling.jpg");
    // The link's own path is returned, not that of its target.
    EXPECT_EQ(accept_open_file_arg("link.jpg", d.path.string()), (d.path / "link.jpg").string());
    // The name ends in .jpg and the link resolves, so only the test for a regular file can refuse
    // it.
    EXPECT_EQ(accept_open_file_arg("dirlink.jpg", d.path.string()), std::nullopt);
    EXPECT_EQ(accept_open_file_arg("dangling.jpg", d.path.string()), std::nullopt);
    EXPECT_EQ(accept_open_file_arg("..", d.path.string()), std::nullopt);
    EXPECT_EQ(accept_open_file_arg("/", d.path.string()), std::nullopt);
    EXPECT_EQ(accept_open_file_arg("", d.path.string()), std::nullopt);
    // The program's own path on a second start falls out at the extension test.
    EXPECT_EQ(accept_open_file_arg("/usr/bin/vorlumen", d.path.string()), std::nullopt);
}

TEST(OpenFiles, NamesThatAreNotUtf8AreCarriedWithReplacementCharacters) {
    TempDir d;
    const std::string name = std::string("bild-\xE4.jpg");  // Latin-1 a-umlaut
    d.touch(name);
    const auto got = accept_open_file_arg(name, d.path.string());
    ASSERT_TRUE(got.has_value());
    // The file is found by its raw bytes; the returned text has the one byte E4 replaced by
    // U+FFFD, which takes three bytes in UTF-8.
    EXPECT_EQ(*got, (d.path / "bild-").string() + "\xEF\xBF\xBD.jpg");
    // An extension that is not UTF-8 counts as none.
    d.touch(std::string("x.jp\xE4g"));
    EXPECT_EQ(accept_open_file_arg(std::string("x.jp\xE4g"), d.path.string()), std::nullopt);
}

TEST(OpenFiles, DeliveriesLandInTheListUntilTheTakeThenArriveAsOneEventEach) {
    Recorder r;
    r.deliver({});  // start without files: window forward, nothing else
    EXPECT_EQ(r.presented, 1);
    r.deliver({"/a.jpg"});
    r.deliver({"/b.png", "/c.tif"});  // two second starts before the page is ready
    EXPECT_TRUE(r.events.empty());
    // The first take returns the deliveries joined in their order and ends the collecting, so what
    // follows is sent as events.
    EXPECT_EQ(take_pending_open_files(r.ctx), (std::vector<std::string>{"/a.jpg", "/b.png", "/c.tif"}));
    EXPECT_EQ(take_pending_open_files(r.ctx), std::vector<std::string>{});  // the list never comes back
    r.deliver({"/d \"q\".jpg", "/e.jpg"});
    r.deliver({});
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(r.events[0].first, "open-files");
    EXPECT_EQ(r.events[0].second, R"(["/d \"q\".jpg","/e.jpg"])");
    // Five deliveries, two of them without files, and each brought the window forward. The empty
    // one after the take added no event.
    EXPECT_EQ(r.presented, 5);
    EXPECT_EQ(take_pending_open_files(r.ctx), std::vector<std::string>{});
}

TEST(OpenFiles, ConcurrentDeliveriesAndTakeLoseNothingAndDuplicateNothing) {
    Recorder r;
    std::mutex m;
    std::vector<std::string> seen;
    // Runs on the producer's thread, hence the lock. The main thread reads seen only after the
    // join.
    r.ctx.emit = [&](const std::string&, const std::string& payload) {
        std::lock_guard lock(m);
        seen.push_back(payload);
    };
    std::thread producer([&] {
        // The null callback shows that a delivery also works with nothing to bring forward.
        for (int i = 0; i < 2000; ++i) deliver_open_files(r.ctx, {"/p" + std::to_string(i) + ".jpg"}, nullptr);
    });
    std::vector<std::string> taken = take_pending_open_files(r.ctx);
    producer.join();
    EXPECT_EQ(taken.size() + seen.size(), 2000u);
    // Wherever the take falls, the list must be an unbroken start of the sequence. If it held 700
    // paths, they are /p0 to /p699 and the first event carries /p700.
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], "/p" + std::to_string(i) + ".jpg");
    if (!seen.empty()) {
        EXPECT_EQ(seen.front(), "[\"/p" + std::to_string(taken.size()) + ".jpg\"]");
    }
}

TEST(OpenFiles, JsonQuoting) {
    EXPECT_EQ(json_string_array({}), "[]");
    EXPECT_EQ(json_string_array({"x", "ä"}), "[\"x\",\"ä\"]");
}
