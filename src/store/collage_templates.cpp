/*
 * Keeps a list of templates in one JSON file, rewriting the whole list on each change. A change
 * takes the store's lock, loads the list, edits it in memory and passes it to save_locked, so that
 * load and save fall under one lock. Loading and listing take no lock. A load that fails ends the
 * change before anything is written.
 */
#include "store/collage_templates.hpp"

#include <algorithm>
#include <memory>
#include <mutex>

#include "store/app_data.hpp"
#include "store/file_io.hpp"

namespace vrl::store {
namespace {

using List = std::vector<model::CollageTemplate>;

std::mutex& templates_mutex() {
    static std::mutex m;
    return m;
}

// The caller must already hold the lock from lock_templates. The mutex is not recursive, so a
// command that holds it has to call this and not save_collage_templates, which would lock again.
model::Status save_locked(const List& list) {
    auto path = collage_templates_path();
    if (!path) return std::move(path).take_error();
    if (auto st = replace_store_json(*path, list); !st)
        return model::err("Failed to write templates file: " + st.error());
    return model::ok_status();
}

}  // namespace

model::Result<std::string> collage_templates_path() {
    auto dir = ensure_store_dir("", "Failed to create app data dir: ");
    if (!dir) return dir;
    return *dir + "/collage_templates.json";
}

model::Result<List> load_collage_templates() {
    auto path = collage_templates_path();
    if (!path) return std::move(path).take_error();
    auto text = read_store_text(*path);
    if (!text) return model::err("Failed to read templates file: " + text.error());
    if (!text->exists) return List{};
    auto list = model::from_json<List>(text->text);
    if (!list) return model::err("Failed to parse templates file: " + list.error());
    return list;
}

// The store's lock, beside "collage_templates.json"; the path error is the reply.
model::Result<std::unique_ptr<StoreLock>> lock_templates() {
    auto path = collage_templates_path();
    if (!path) return std::move(path).take_error();
    // StoreLock can be neither copied nor moved, so it is built on the heap to leave this function
    // inside a Result.
    return std::make_unique<StoreLock>(templates_mutex(), *path);
}

model::Status save_collage_templates(const List& list) {
    auto lock = lock_templates();
    if (!lock) return std::move(lock).take_error();
    return save_locked(list);
}

model::Result<List> list_collage_templates() { return load_collage_templates(); }

model::Status save_collage_template(const model::CollageTemplate& t) {
    auto lock = lock_templates();
    if (!lock) return std::move(lock).take_error();
    auto list = load_collage_templates();
    if (!list) return std::move(list).take_error();
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& x) { return x.id == t.id; });
    if (it != list->end()) *it = t;
    else list->push_back(t);
    return save_locked(*list);
}

model::Status delete_collage_template(const std::string& template_id) {
    auto lock = lock_templates();
    if (!lock) return std::move(lock).take_error();
    auto list = load_collage_templates();
    if (!list) return std::move(list).take_error();
    // An id that matches nothing is no error: the unchanged list is written back and the reply is
    // success.
    std::erase_if(*list, [&](const auto& x) { return x.id == template_id; });
    return save_locked(*list);
}

}  // namespace vrl::store
