/*
 * Stores logo images as copies in one folder, with a JSON list that describes them and carries a
 * small JPEG preview of each as a data URL. An upload copies the source file, decodes it, shrinks
 * it through area_average_resize and only then locks the list to append the new profile. Updates
 * and deletions hold the same lock from loading the list to saving it, while plain loading takes
 * none. A deletion saves the shortened list first and removes the image afterwards.
 */
#include "store/logos.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unistd.h>

#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "model/atomic_file.hpp"
#include "model/file_read.hpp"
#include "model/numeric.hpp"
#include "store/app_data.hpp"
#include "store/file_io.hpp"
#include "store/path_rules.hpp"

namespace vrl::store {
namespace {

using List = std::vector<model::LogoProfile>;
constexpr std::string_view kProfilesFile = "profiles.json";

std::mutex& logos_mutex() {
    static std::mutex m;
    return m;
}

// The store's lock, beside "profiles.json"; the folder's error is the reply.
model::Result<std::unique_ptr<StoreLock>> lock_profiles() {
    auto dir = logos_dir();
    if (!dir) return std::move(dir).take_error();
    return std::make_unique<StoreLock>(logos_mutex(), *dir + "/" + std::string(kProfilesFile));
}

// The caller must hold the lock from lock_profiles; save_logo_profiles is the variant that takes
// it itself.
model::Status save_locked(const List& list) {
    auto dir = logos_dir();
    if (!dir) return std::move(dir).take_error();
    if (auto st = replace_store_json(*dir + "/" + std::string(kProfilesFile), list); !st)
        return model::err("Write failed: " + st.error());
    return model::ok_status();
}

std::string base_name(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The copy goes through the atomic writer like every file we write.
model::Status copy_file(const std::string& from, const std::string& to) {
    auto opened = model::open_regular_file(from);
    if (!opened) return std::move(opened).take_error();
    const int in = *opened;
    // Errors inside the callback are returned through the writer, not out of copy_file, so the
    // descriptor is closed after success and failure alike.
    model::Status st = model::write_file_atomic_stream(to, [&](const model::ByteSink& sink) -> model::Status {
        uint8_t buf[65536];
        for (;;) {
            ssize_t got = ::read(in, buf, sizeof buf);
            if (got < 0) {
                // A read interrupted by a signal has delivered nothing, so it is repeated and the
                // copy goes on at the same offset.
                if (errno == EINTR) continue;
                return model::err(std::strerror(errno));
            }
            if (got == 0) return model::ok_status();
            if (!sink(buf, static_cast<size_t>(got))) return model::err(std::strerror(errno));  // the system's reason
        }
    });
    ::close(in);
    return st;
}

// One axis of exact-area weights: for output o, source pixels [first, first + n) with weights.
struct AreaAxis {
    std::vector<uint32_t> first;
    std::vector<uint32_t> count;
    std::vector<double> weight;  // flattened, `taps` per output
    uint32_t taps = 0;
};

// Output pixel o covers the source span [o * scale, (o + 1) * scale), and a source pixel's weight
// is its share of that span. For in = 5 and out = 2 the scale is 2.5: output 0 takes pixels 0, 1,
// 2 with weights 0.4, 0.4, 0.2, and output 1 takes pixels 2, 3, 4 with 0.2, 0.4, 0.4. When
// enlarging, the scale is below 1 and a span may lie within a single pixel. Both sizes must be at
// least 1.
AreaAxis area_axis(uint32_t in, uint32_t out) {
    AreaAxis a;
    double scale = static_cast<double>(in) / out;  // source pixels per output pixel
    // A span that starts inside a pixel can touch one pixel more than its rounded-up length: at
    // scale 2.5, the span from 0.75 to 3.25 touches four.
    a.taps = static_cast<uint32_t>(std::ceil(scale)) + 1;
    a.first.resize(out);
    a.count.resize(out);
    a.weight.assign(static_cast<size_t>(out) * a.taps, 0.0);
    for (uint32_t o = 0; o < out; ++o) {
        double lo = o * scale, hi = (o + 1) * scale;
        auto i0 = static_cast<uint32_t>(std::floor(lo));
        uint32_t n = 0;
        // Floating-point error can push hi slightly past the last pixel. The test against in keeps
        // the index within the source, and the test against taps keeps the weights out of the next
        // output's slots.
        for (uint32_t i = i0; i < in && i < hi && n < a.taps; ++i, ++n) {
            double cover = std::min(hi, i + 1.0) - std::max(lo, static_cast<double>(i));
            a.weight[static_cast<size_t>(o) * a.taps + n] = cover / scale;
        }
        // If rounding left no covered pixel, the output takes a single source pixel at full
        // weight, so it neither turns black nor reads past the edge.
        a.first[o] = std::min(i0, in - 1);
        a.count[o] = std::max<uint32_t>(n, 1);
        if (n == 0) a.weight[static_cast<size_t>(o) * a.taps] = 1.0;
    }
    return a;
}

}  // namespace

model::Result<std::string> logos_dir() { return ensure_store_dir("logos", "Failed to create logos dir: "); }

model::Result<List> load_logo_profiles() {
    auto dir = logos_dir();
    if (!dir) return std::move(dir).take_error();
    auto text = read_store_text(*dir + "/" + std::string(kProfilesFile));
    if (!text) return model::err("Read failed: " + text.error());
    if (!text->exists) return List{};
    auto list = model::from_json<List>(text->text);
    if (!list) return List{};  // silently; the file is kept aside before it is next replaced
    return list;
}

model::Status save_logo_profiles(const List& list) {
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    return save_locked(list);
}

void logo_thumbnail_size(uint32_t w, uint32_t h, uint32_t& tw, uint32_t& th) {
    // The smaller factor makes both sides fit: 640 x 480 gives min(0.2, 0.267) = 0.2 and so 128 x
    // 96. The lower bound of 1 matters for very long shapes: 2000 x 5 gives 0.064, and 5 * 0.064 =
    // 0.32 would round to 0, a size area_axis cannot divide by.
    double f = std::min(static_cast<double>(kLogoThumbnailSide) / w, static_cast<double>(kLogoThumbnailSide) / h);
    tw = std::max<uint32_t>(1, model::round_u32(w * f));
    th = std::max<uint32_t>(1, model::round_u32(h * f));
}

// The area shared by two rectangles is the product of their overlaps in x and y, so two one-axis
// passes give the same average as one pass over whole rectangles, with far fewer multiplications.
// The middle image is already dw wide but still has the source's height. It is kept in doubles so
// that values are rounded once, at the end.
image::RgbImage area_average_resize(const image::RgbImage& src, uint32_t dw, uint32_t dh) {
    AreaAxis ax = area_axis(src.width, dw), ay = area_axis(src.height, dh);
    // Horizontal pass into doubles, then vertical into bytes.
    std::vector<double> mid(static_cast<size_t>(dw) * src.height * 3, 0.0);
    for (uint32_t y = 0; y < src.height; ++y) {
        const uint8_t* row = src.row(y);
        double* out = mid.data() + static_cast<size_t>(y) * dw * 3;
        for (uint32_t o = 0; o < dw; ++o) {
            double acc[3] = {0, 0, 0};
            for (uint32_t k = 0; k < ax.count[o]; ++k) {
                double w = ax.weight[static_cast<size_t>(o) * ax.taps + k];
                const uint8_t* p = row + static_cast<size_t>(ax.first[o] + k) * 3;
                for (int c = 0; c < 3; ++c) acc[c] += w * p[c];
            }
            for (int c = 0; c < 3; ++c) out[o * 3 + c] = acc[c];
        }
    }
    image::RgbImage dst(dw, dh);
    for (uint32_t o = 0; o < dh; ++o) {
        uint8_t* out = dst.row(o);
        for (uint32_t x = 0; x < dw; ++x) {
            double acc[3] = {0, 0, 0};
            for (uint32_t k = 0; k < ay.count[o]; ++k) {
                double w = ay.weight[static_cast<size_t>(o) * ay.taps + k];
                // Rows of the middle image are dw pixels long, not src.width, so stepping down one
                // source row means skipping dw * 3 values.
                const double* p = mid.data() + (static_cast<size_t>(ay.first[o] + k) * dw + x) * 3;
                for (int c = 0; c < 3; ++c) acc[c] += w * p[c];
            }
            for (int c = 0; c < 3; ++c) out[x * 3 + c] = model::sat_u8(std::round(acc[c]));
        }
    }
    return dst;
}

model::Result<std::string> logo_thumbnail_data_url(const image::RgbImage& logo) {
    uint32_t tw = 1, th = 1;
    logo_thumbnail_size(logo.width, logo.height, tw, th);
    image::RgbImage thumb = area_average_resize(logo, tw, th);
    auto jpeg = image::encode_jpeg(thumb, 80);
    if (!jpeg) return model::err("Thumbnail encode failed: " + jpeg.error());
    return "data:image/jpeg;base64," + image::base64_encode(*jpeg);
}

model::Result<model::LogoProfile> upload_logo_impl(const std::string& source_path, const std::string& name) {
    auto dir = logos_dir();
    if (!dir) return std::move(dir).take_error();
    std::string id = new_random_id("logo-");
    std::string ext = "png";
    // The folder part is cut off first, since a dot in it would pass for an extension: "/a.b/logo"
    // has none and keeps "png".
    const std::string source_name = base_name(source_path);
    if (auto e = file_extension(source_name)) {
        // Only ASCII letters are lowered, independent of the locale: "Logo.PNG" is stored with the
        // ending "png".
        ext.assign(e->begin(), e->end());
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    std::string copy_path = *dir + "/" + id + "." + ext;
    if (auto st = copy_file(source_path, copy_path); !st) return model::err("Copy failed: " + st.error());

    auto decoded = image::load_rgb_image(source_path);
    if (!decoded) return model::err("Failed to open logo: " + decoded.error());
    image::RgbImage rgb = image::to_rgb(std::move(*decoded));
    auto thumb = logo_thumbnail_data_url(rgb);
    if (!thumb) return std::move(thumb).take_error();

    model::LogoProfile p;
    p.id = id;
    p.name = name;
    p.file_path = copy_path;
    p.thumbnail_data_url = std::move(thumb).value();
    p.position = model::LogoPosition::Center;
    p.size_percent = 30;
    p.opacity = 100;
    p.margin_mm = 10.0;

    // Copying, decoding and encoding are done by now, so other writers wait only for the short
    // change to the list. The list must be loaded after the lock is taken, or a profile added in
    // the meantime would be lost.
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    auto list = load_logo_profiles();
    if (!list) return std::move(list).take_error();
    list->push_back(p);
    if (auto st = save_locked(*list); !st) return std::move(st).take_error();
    return p;
}

model::Status update_logo(const model::LogoProfile& profile) {
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    auto list = load_logo_profiles();
    if (!list) return std::move(list).take_error();
    // The record is replaced whole, so the caller has to send all fields, not just the changed
    // ones. An unknown id is an error here and adds nothing.
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.id == profile.id; });
    if (it == list->end()) return model::err("Logo profile not found");
    *it = profile;
    return save_locked(*list);
}

model::Status delete_logo(const std::string& logo_id) {
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    auto list = load_logo_profiles();
    if (!list) return std::move(list).take_error();
    // A copy is needed because erase_if below destroys the list's element, while its file path is
    // used after the save.
    std::optional<model::LogoProfile> removed;
    if (auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.id == logo_id; });
        it != list->end())
        removed = *it;
    std::erase_if(*list, [&](const auto& p) { return p.id == logo_id; });
    // Saving comes before the unlink: if it fails, the image is still there for the profile that
    // stays in the list.
    if (auto st = save_locked(*list); !st) return st;

    if (removed) {
        auto dir = logos_dir();
        // Only a file inside the logos folder, and never the library file or its kept copies.
        if (dir && lies_inside(removed->file_path, *dir)) {
            std::error_code ec;
            // Links are resolved first, so the name tested below is that of the very file that
            // would be unlinked.
            std::filesystem::path target = std::filesystem::canonical(removed->file_path, ec);
            std::string name = target.filename().string();
            // Comparing only the beginning covers "profiles.json", "profiles.json.lock" and
            // "profiles.json.bad-2" alike.
            bool library_file = name.compare(0, kProfilesFile.size(), kProfilesFile) == 0;
            if (!ec && !library_file) ::unlink(target.c_str());  // a failure is ignored
        }
    }
    return model::ok_status();
}

model::Result<List> list_logos() { return load_logo_profiles(); }

}  // namespace vrl::store
