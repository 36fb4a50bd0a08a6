#include "processing/collage.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/image_header.hpp"
#include "image/image_limits.hpp"
#include "image/resample.hpp"
#include "image/rgb_view.hpp"
#include "image/scaling.hpp"
#include "model/numeric.hpp"
#include "processing/fill_rect.hpp"

namespace vrl::processing {
namespace {

using image::DecodedImage;
using image::RgbImage;

// Saturating double -> signed 64-bit (NaN gives 0).
int64_t sat_i64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.2233720368547748e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

int64_t round_i64(double v) { return sat_i64(std::round(v)); }

// Positions beyond this lie off any canvas (sides are at most 2^32 pixels); clamping there
// keeps every later sum of positions and sizes far from overflow.
constexpr int64_t kFar = int64_t{1} << 40;
int64_t round_pos(double v) { return std::clamp(round_i64(v), -kFar, kFar); }

uint8_t blend(double src, double dst, double a) {
    double v = src * a + dst * (1.0 - a);
    return static_cast<uint8_t>(std::trunc(std::clamp(v, 0.0, 255.0)));
}

bool pixel_count_allowed(uint64_t w, uint64_t h) { return image::check_image_size(w, h, 3).ok(); }

RgbImage resize_triangle(const RgbImage& img, uint32_t w, uint32_t h) {
    return image::resample(img, w, h, image::ResampleFilter::Triangle);
}

// Width and height from the file's header, without decoding it.
std::optional<std::pair<uint32_t, uint32_t>> read_image_dimensions(const std::string& path) {
    std::string ext = image::file_extension(path);
    const image::ImageFormat f = image::format_of_extension(ext).value_or(image::ImageFormat::Jpeg);
    auto size = image::read_image_size(path, f);
    if (!size) return std::nullopt;
    return std::pair<uint32_t, uint32_t>{size->width, size->height};
}

// The item's source at its decoded size, with the full-size source's dimensions.
struct ItemSource {
    RgbImage image;
    uint32_t full_width = 0;
    uint32_t full_height = 0;
};

// The size a preview shrinks a source to whose longer side exceeds `limit`.
std::pair<uint32_t, uint32_t> shrunk_size(uint32_t w, uint32_t h, uint32_t limit) {
    double f = double(limit) / double(std::max(w, h));
    return {std::max<uint32_t>(1, model::round_u32(w * f)), std::max<uint32_t>(1, model::round_u32(h * f))};
}

// The source file shrunk for a preview from its rows as they are decoded, when it is larger than
// `limit`: it is never held whole. None when it is not larger, or cannot be read.
std::optional<ItemSource> shrunk_item_source(const std::string& path, uint32_t limit) {
    auto dims = read_image_dimensions(path);
    if (!dims || std::max(dims->first, dims->second) <= limit) return std::nullopt;
    auto rows = image::open_rgb_rows(path);
    if (!rows) return std::nullopt;
    const uint32_t w = (*rows)->width(), h = (*rows)->height();
    if (std::max(w, h) <= limit) return std::nullopt;
    const auto [nw, nh] = shrunk_size(w, h, limit);
    ItemSource s;
    s.image = RgbImage(nw, nh);
    if (!image::resample_rows(**rows, w, h, nw, nh, image::ResampleFilter::Triangle, s.image.pixels.data(),
                              s.image.stride()))
        return std::nullopt;
    s.full_width = w;
    s.full_height = h;
    return s;
}

// The item's source; a preview's (shrink_to > 0) already shrunk when it is larger than that.
std::optional<ItemSource> item_source(const model::CollageItem& item, uint32_t shrink_to) {
    const std::string& path = *item.image_path;
    if (item.source_preview) {
        const std::string& url = *item.source_preview;
        auto comma = url.find(',');
        if (comma != std::string::npos) {
            auto bytes = image::base64_decode(std::string_view(url).substr(comma + 1));
            if (bytes) {
                auto decoded = image::decode_bytes(bytes->data(), bytes->size());  // recognised by content
                if (decoded) {
                    ItemSource s;
                    s.image = image::to_rgb(std::move(*decoded));
                    auto dims = read_image_dimensions(path);
                    if (dims) {
                        s.full_width = dims->first;
                        s.full_height = dims->second;
                    } else {
                        s.full_width = s.image.width;
                        s.full_height = s.image.height;
                    }
                    return s;
                }
            }
        }
    }
    if (shrink_to > 0)
        if (auto shrunk = shrunk_item_source(path, shrink_to)) return shrunk;
    auto decoded = image::load_rgb_image(path);
    if (!decoded) return std::nullopt;
    ItemSource s;
    s.image = image::to_rgb(std::move(*decoded));
    s.full_width = s.image.width;
    s.full_height = s.image.height;
    return s;
}

struct Rect {
    int64_t x0, y0, x1, y1;  // half-open
};

Rect clip(Rect r, int64_t w, int64_t h) {
    return {std::max<int64_t>(r.x0, 0), std::max<int64_t>(r.y0, 0), std::min(r.x1, w), std::min(r.y1, h)};
}

// One box pass of radius `sigma` along `n` values at `stride`, from `src` to `dst`; values beyond
// the ends count as 0. A running sum keeps the cost independent of sigma.
void box_pass(const float* src, float* dst, int64_t n, int64_t stride, int64_t sigma, float inv) {
    float sum = 0.0f;
    for (int64_t k = 0; k <= sigma && k < n; ++k) sum += src[k * stride];
    for (int64_t i = 0; i < n; ++i) {
        dst[i * stride] = sum * inv;
        int64_t ahead = i + sigma + 1;
        int64_t behind = i - sigma;
        if (ahead < n) sum += src[ahead * stride];
        if (behind >= 0) sum -= src[behind * stride];
    }
}

// Largest shadow working area we blur, in cells (two float buffers of this size).
constexpr int64_t kMaxShadowCells = int64_t{256} * 1024 * 1024;

void draw_shadow(const image::RgbView& canvas, int64_t W, int64_t H, const model::CollageShadow& shadow, double p,
                 int64_t px, int64_t py, int64_t tw, int64_t th) {
    Rgb color = parse_collage_color(shadow.color);
    int64_t sx = round_pos(shadow.offset_x * p);
    int64_t sy = round_pos(shadow.offset_y * p);
    double sigma_d = std::round(shadow.blur * p * 0.4);
    int64_t sigma = std::max<int64_t>(static_cast<int64_t>(std::min<double>(model::sat_u32(sigma_d), 1e9)), 1);
    int64_t q = 3 * sigma + 2;
    // The blurred peak can never exceed 0.4 * tw/(2s+1) * th/(2s+1): below the drawing
    // threshold the shadow is invisible and nothing needs computing.
    double span = 2.0 * static_cast<double>(sigma) + 1.0;
    double peak = 0.4 * std::min(1.0, tw / span) * std::min(1.0, th / span);
    if (peak < 0.005) return;

    // Mask coordinates: cell (i, j) lies on canvas (ox + i, oy + j); the full mask is
    // (tw + 2q) x (th + 2q). Only cells over the canvas are drawn, and a value there depends on
    // cells at most 3 sigma away along each axis, so a window of the canvas grown by 3 sigma
    // (within the mask) gives the same values there as the whole mask would.
    int64_t ox = px + sx - q, oy = py + sy - q;
    int64_t mw = tw + 2 * q, mh = th + 2 * q;
    int64_t reach = 3 * sigma;
    int64_t wx0 = std::max<int64_t>(0, -ox - reach), wy0 = std::max<int64_t>(0, -oy - reach);
    int64_t wx1 = std::min<int64_t>(mw, W - ox + reach), wy1 = std::min<int64_t>(mh, H - oy + reach);
    if (wx1 <= wx0 || wy1 <= wy0) return;
    int64_t ww = wx1 - wx0, wh = wy1 - wy0;
    if (ww > kMaxShadowCells / wh) return;

    std::vector<float> mask(static_cast<size_t>(ww * wh), 0.0f), tmp(mask.size(), 0.0f);
    // The item rectangle holds 0.4, at mask cells [q, q + tw) x [q, q + th).
    int64_t rx0 = std::max(q, wx0), rx1 = std::min(q + tw, wx1);
    int64_t ry0 = std::max(q, wy0), ry1 = std::min(q + th, wy1);
    for (int64_t j = ry0; j < ry1; ++j)
        for (int64_t i = rx0; i < rx1; ++i) mask[static_cast<size_t>((j - wy0) * ww + (i - wx0))] = 0.4f;

    // The window's edges are the mask's own edges (true zeros beyond) or lie far enough
    // from the canvas that the values drawn are unaffected.
    float inv = 1.0f / static_cast<float>(2 * sigma + 1);
    for (int round = 0; round < 3; ++round) {
        for (int64_t j = 0; j < wh; ++j) box_pass(&mask[j * ww], &tmp[j * ww], ww, 1, sigma, inv);
        for (int64_t i = 0; i < ww; ++i) box_pass(&tmp[i], &mask[i], wh, ww, sigma, inv);
    }

    Rect on_canvas = clip({ox + wx0, oy + wy0, ox + wx1, oy + wy1}, W, H);
    for (int64_t Y = on_canvas.y0; Y < on_canvas.y1; ++Y) {
        for (int64_t X = on_canvas.x0; X < on_canvas.x1; ++X) {
            if (X >= px && X < px + tw && Y >= py && Y < py + th) continue;  // never under the item
            double a = mask[static_cast<size_t>((Y - oy - wy0) * ww + (X - ox - wx0))];
            if (a < 0.005) continue;
            uint8_t* d = canvas.at(static_cast<uint32_t>(X), static_cast<uint32_t>(Y));
            for (int c = 0; c < 3; ++c) d[c] = blend(color[c], d[c], a);
        }
    }
}

void draw_frame(const image::RgbView& canvas, int64_t W, int64_t H, const model::CollageBorder& border, double p,
                int64_t px, int64_t py, int64_t tw, int64_t th) {
    int64_t b = round_pos(border.width_mm * p);
    if (b <= 0) return;
    Rgb color = parse_collage_color(border.color);
    Rect ring = clip({px - b, py - b, px + tw + b, py + th + b}, W, H);
    for (int64_t Y = ring.y0; Y < ring.y1; ++Y) {
        bool inside_rows = Y >= py && Y < py + th;
        for (int64_t X = ring.x0; X < ring.x1; ++X) {
            if (inside_rows && X >= px && X < px + tw) {
                X = px + tw - 1;  // skip the item rectangle
                continue;
            }
            uint8_t* d = canvas.at(static_cast<uint32_t>(X), static_cast<uint32_t>(Y));
            d[0] = color[0];
            d[1] = color[1];
            d[2] = color[2];
        }
    }
}

void draw_item_image(const image::RgbView& canvas, int64_t W, int64_t H, const RgbImage& img, double r, double a,
                     int64_t px, int64_t py) {
    const int64_t tw = img.width, th = img.height;
    const bool opaque = a >= 0.999;
    if (r > 0.1) {
        double cx = static_cast<double>(px) + static_cast<double>(tw) / 2.0;
        double cy = static_cast<double>(py) + static_cast<double>(th) / 2.0;
        double theta = r * M_PI / 180.0;
        double cs = std::cos(theta), sn = std::sin(theta);
        int64_t D = static_cast<int64_t>(std::ceil(std::sqrt(double(tw) * tw + double(th) * th)));
        int64_t d = D / 2;
        int64_t rcx = round_i64(cx), rcy = round_i64(cy);
        Rect box = clip({rcx - d - 1, rcy - d - 1, rcx + d + 1, rcy + d + 1}, W, H);
        for (int64_t Y = box.y0; Y < box.y1; ++Y) {
            for (int64_t X = box.x0; X < box.x1; ++X) {
                double dx = static_cast<double>(X) - cx, dy = static_cast<double>(Y) - cy;
                double u = dx * cs + dy * sn + static_cast<double>(tw) / 2.0;
                double v = dy * cs - dx * sn + static_cast<double>(th) / 2.0;
                if (!(u >= 0.0 && u < double(tw) && v >= 0.0 && v < double(th))) continue;
                int64_t x0 = static_cast<int64_t>(std::floor(u)), y0 = static_cast<int64_t>(std::floor(v));
                int64_t x1 = std::min(x0 + 1, tw - 1), y1 = std::min(y0 + 1, th - 1);
                double fx = u - double(x0), fy = v - double(y0);
                const uint8_t* p00 = img.at(uint32_t(x0), uint32_t(y0));
                const uint8_t* p10 = img.at(uint32_t(x1), uint32_t(y0));
                const uint8_t* p01 = img.at(uint32_t(x0), uint32_t(y1));
                const uint8_t* p11 = img.at(uint32_t(x1), uint32_t(y1));
                uint8_t* dst = canvas.at(uint32_t(X), uint32_t(Y));
                for (int c = 0; c < 3; ++c) {
                    double s = p00[c] * (1 - fx) * (1 - fy) + p10[c] * fx * (1 - fy) + p01[c] * (1 - fx) * fy +
                               p11[c] * fx * fy;
                    double S = std::clamp(std::round(s), 0.0, 255.0);
                    dst[c] = opaque ? static_cast<uint8_t>(S) : blend(S, dst[c], a);
                }
            }
        }
        return;
    }
    Rect area = clip({px, py, px + tw, py + th}, W, H);
    for (int64_t Y = area.y0; Y < area.y1; ++Y) {
        const uint8_t* src = img.at(uint32_t(area.x0 - px), uint32_t(Y - py));
        uint8_t* dst = canvas.at(uint32_t(area.x0), uint32_t(Y));
        size_t n = static_cast<size_t>(area.x1 - area.x0) * 3;
        if (opaque) {
            std::copy(src, src + n, dst);
        } else {
            for (size_t k = 0; k < n; ++k) dst[k] = blend(src[k], dst[k], a);
        }
    }
}

// The part of a w x h source to show at tw x th; `crop` refers to the full-size source fw x fh.
model::CropRect item_cut(uint32_t w, uint32_t h, uint32_t fw, uint32_t fh, const std::optional<model::CropRect>& crop,
                         uint32_t tw, uint32_t th) {
    uint32_t cx = 0, cy = 0, cw = w, ch = h;
    if (crop) {
        double kx = fw ? double(w) / fw : 1.0, ky = fh ? double(h) / fh : 1.0;
        uint32_t xp = model::round_u32(crop->x * kx), yp = model::round_u32(crop->y * ky);
        uint32_t cwp = model::round_u32(crop->width * kx), chp = model::round_u32(crop->height * ky);
        cx = w ? std::min(xp, w - 1) : 0;
        cy = h ? std::min(yp, h - 1) : 0;
        cw = std::max<uint32_t>(1, std::min(cwp, w - cx));
        ch = std::max<uint32_t>(1, std::min(chp, h - cy));
    } else {
        double target = double(tw) / double(th);
        if (double(w) / double(h) > target) {
            cw = std::max<uint32_t>(1, std::min(model::round_u32(target * h), w));
            cx = (w - cw) / 2;
        } else {
            ch = std::max<uint32_t>(1, std::min(model::round_u32(double(w) / target), h));
            cy = (h - ch) / 2;
        }
    }
    return {cx, cy, cw, ch};
}

// The part of the source to show, brought to exactly tw x th.
RgbImage cut_item(const RgbImage& src, uint32_t fw, uint32_t fh, const std::optional<model::CropRect>& crop,
                  uint32_t tw, uint32_t th) {
    const model::CropRect c = item_cut(src.width, src.height, fw, fh, crop, tw, th);
    RgbImage part(c.width, c.height);
    for (uint32_t y = 0; y < c.height; ++y) {
        const uint8_t* s = src.at(c.x, c.y + y);
        std::copy(s, s + size_t(c.width) * 3, part.row(y));
    }
    return image::resize_rgb_image(part, tw, th);
}

// The item's part of its source file at exactly tw x th, its rows resampled as they are decoded,
// so that the source is never held whole; as item_source and cut_item give it. None when the file
// cannot be read.
std::optional<RgbImage> stream_item(const std::string& path, const std::optional<model::CropRect>& crop, uint32_t tw,
                                    uint32_t th) {
    auto rows = image::open_rgb_rows(path);
    if (!rows) return std::nullopt;
    const uint32_t w = (*rows)->width(), h = (*rows)->height();
    if (w == 0 || h == 0) return std::nullopt;
    const model::CropRect c = item_cut(w, h, w, h, crop, tw, th);
    (*rows)->crop(c.x, c.y, c.width, c.height);
    RgbImage picture(tw, th);
    if (!image::resample_rows(**rows, c.width, c.height, tw, th, image::ResampleFilter::Lanczos3, picture.pixels.data(),
                              picture.stride()))
        return std::nullopt;
    return picture;
}

// The background photograph scaled to cover the canvas (times its scale) and placed by its
// position, on a canvas that holds only the colour `fill`. Its rows are scaled as they are decoded
// and only the part over the canvas is made, straight into it; it is left out when it cannot be
// read, also part way.
void draw_background_photo(const image::RgbView& canvas, int64_t W, int64_t H, const CollageBackground& background,
                           const Rgb& fill) {
    auto photo = image::open_rgb_rows(*background.image_path);
    if (!photo) return;
    const uint32_t w = (*photo)->width(), h = (*photo)->height();
    if (w == 0 || h == 0) return;
    double iw = w, ih = h;
    double s = std::max(double(W) / iw, double(H) / ih) * std::max(background.scale, 1.0);
    uint32_t sw = std::max<uint32_t>(model::round_u32(iw * s), 1), sh = std::max<uint32_t>(model::round_u32(ih * s), 1);
    if (!pixel_count_allowed(sw, sh)) return;
    int64_t ox = std::max<int64_t>(0, round_i64((double(sw) - W) * std::clamp(background.pos_x, 0.0, 1.0)));
    int64_t oy = std::max<int64_t>(0, round_i64((double(sh) - H) * std::clamp(background.pos_y, 0.0, 1.0)));
    int64_t cw = std::min<int64_t>(W, int64_t(sw) - ox), ch = std::min<int64_t>(H, int64_t(sh) - oy);
    if (cw <= 0 || ch <= 0) return;
    if (!image::resample_rows_part(**photo, w, h, sw, sh, uint32_t(ox), uint32_t(oy), uint32_t(cw), uint32_t(ch),
                                   image::ResampleFilter::Triangle, canvas.data, canvas.stride))
        fill_rect(canvas, 0, 0, cw, ch, fill);  // the rows written before the failure
}

std::string size_error(double w, double h) { return fmt::format("Invalid collage size: {} x {} mm", w, h); }

// Draws the collage into `canvas`, whose first W x H pixels are the collage's (W or H may be 0).
void compose(const image::RgbView& canvas, int64_t W, int64_t H, const std::vector<model::CollageItem>& items,
             const CollageBackground& background, double dpi, bool preview, uint32_t source_limit) {
    const double p = dpi / 25.4;

    Rgb bg = parse_collage_color(background.color.value_or("#ffffff"));
    fill_rect(canvas, 0, 0, canvas.width, canvas.height, bg);

    if (background.image_path && W > 0 && H > 0) draw_background_photo(canvas, W, H, background, bg);

    std::vector<const model::CollageItem*> order;
    order.reserve(items.size());
    for (const auto& it : items) order.push_back(&it);
    std::stable_sort(order.begin(), order.end(),
                     [](const model::CollageItem* a, const model::CollageItem* b) { return a->z_index < b->z_index; });

    for (const model::CollageItem* item : order) {
        if (!item->image_path) continue;  // an empty slot
        uint32_t tw = model::round_u32(item->width_mm * p), th = model::round_u32(item->height_mm * p);
        if (tw == 0 || th == 0 || !pixel_count_allowed(tw, th)) continue;
        RgbImage picture;
        if (!preview && !item->source_preview) {
            // A print takes only the item's part of its source, at the item's size.
            auto streamed = stream_item(*item->image_path, item->crop_rect, tw, th);
            if (!streamed) continue;
            picture = std::move(*streamed);
        } else {
            auto source = item_source(*item, preview ? source_limit : 0);
            if (!source || source->image.width == 0 || source->image.height == 0) continue;
            RgbImage& src = source->image;
            if (preview && std::max(src.width, src.height) > source_limit && source_limit > 0) {
                const auto [nw, nh] = shrunk_size(src.width, src.height, source_limit);
                src = resize_triangle(src, nw, nh);
            }
            picture = cut_item(src, source->full_width, source->full_height, item->crop_rect, tw, th);
        }
        double r = std::fmod(std::fmod(item->rotation, 360.0) + 360.0, 360.0);

        int64_t px = round_pos(item->x * p), py = round_pos(item->y * p);
        if (item->shadow) draw_shadow(canvas, W, H, *item->shadow, p, px, py, tw, th);
        if (item->border) draw_frame(canvas, W, H, *item->border, p, px, py, tw, th);
        double a = std::isnan(item->opacity) ? 1.0 : std::clamp(item->opacity, 0.0, 1.0);
        draw_item_image(canvas, W, H, picture, r, a, px, py);
    }
}

}  // namespace

model::Result<std::pair<uint32_t, uint32_t>> collage_canvas_size(double width_mm, double height_mm, double dpi) {
    double w = std::round(width_mm / 25.4 * dpi), h = std::round(height_mm / 25.4 * dpi);
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1) return model::err(size_error(width_mm, height_mm));
    if (!pixel_count_allowed(static_cast<uint64_t>(std::min(w, 1e12)), static_cast<uint64_t>(std::min(h, 1e12))))
        return model::err(size_error(width_mm, height_mm));
    return std::pair<uint32_t, uint32_t>{model::round_u32(w), model::round_u32(h)};
}

RgbImage render_collage(const std::vector<model::CollageItem>& items, double canvas_width_mm, double canvas_height_mm,
                        const CollageBackground& background, double dpi, bool preview, uint32_t source_limit) {
    const uint32_t Wu = model::round_u32(canvas_width_mm / 25.4 * dpi);
    const uint32_t Hu = model::round_u32(canvas_height_mm / 25.4 * dpi);
    RgbImage canvas(std::max<uint32_t>(Wu, 1), std::max<uint32_t>(Hu, 1));
    compose(image::view_of(canvas), Wu, Hu, items, background, dpi, preview, source_limit);
    return canvas;
}

void render_collage_into(const image::RgbView& canvas, const std::vector<model::CollageItem>& items,
                         const CollageBackground& background, double dpi) {
    compose(canvas, canvas.width, canvas.height, items, background, dpi, false, 0);
}

}  // namespace vrl::processing
