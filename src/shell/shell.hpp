#pragma once
// The GTK/WebKitGTK layer: one window "main" whose web view shows the embedded page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "lib/app_context.hpp"
#include "lib/menu.hpp"
#include "model/result.hpp"

namespace vrl::shell {

int run(int argc, char** argv);

// Work handed to the GTK main thread, run strictly in the order posted (replies and events alike).
class MainQueue {
public:
    void post(std::function<void()> fn);

private:
    static gboolean drain(gpointer self);
    std::mutex mutex_;
    std::deque<std::function<void()>> items_;
    bool scheduled_ = false;
};

struct Geometry {
    int width = 1280;
    int height = 800;
    int x = 0;
    int y = 0;
    bool has_position = false;
    bool maximized = false;
};

struct MenuState {
    GMenu* bar = nullptr;  // one bar, rebuilt in place on a language change
    vrl::lib::MenuTree tree;
};

struct DragState {
    bool inside = false;
    bool dropping = false;
    guint leave_source = 0;
};

struct Shell {
    GtkApplication* app = nullptr;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* web_context = nullptr;
    bool automation = false;
    bool started = false;
    bool fullscreen = false;
    bool geometry_saved = false;
    bool page_holds_keys = false;  // the page takes Ctrl+D and Ctrl+A before the menu (keys.cpp)
    std::string app_id;
    std::string data_dir;
    std::string help_base;
    Geometry geometry;
    MenuState menu;
    DragState drag;
    MainQueue queue;
    vrl::lib::AppContext ctx;
};

// app.cpp
void present_main_window(Shell& s);
void toggle_fullscreen(Shell& s);
void set_fullscreen(Shell& s, bool on);
void save_geometry(Shell& s);
void open_uri_externally(const std::string& uri);
// http, https, mailto and tel: the addresses handed to the default program.
bool is_external_uri(const std::string& uri);

// webview.cpp
model::Result<WebKitWebView*> create_web_view(Shell& s);
void emit_to_page(Shell& s, const std::string& name, const std::string& payload_json);
void attach_drop_handling(Shell& s);

// menu_gtk.cpp
void prepare_menu_bar(Shell& s);
void install_menu(Shell& s);
void relabel_menu(Shell& s, const std::string& lang);
void sync_menu_check(Shell& s, const std::string& id, bool checked);

// keys.cpp: Ctrl+D and Ctrl+A offered to the page first while it says it holds them.
void attach_page_keys(Shell& s);

// facilities.cpp: the page's "plugin:" calls (dialogs, window control, opener).
// A string of the page taken whole, with its length: a NUL inside it is kept, never an end.
std::string js_string(JSCValue* string_value);
// A string property of a page value, whole; `fallback` when absent, null or not a string.
std::string string_arg(JSCValue* obj, const char* key, const std::string& fallback = {});
// A text for a GTK label or title, which ends at a NUL: each NUL shown as U+FFFD instead.
std::string for_display(std::string text);
using PluginReply = std::function<void(bool ok, std::string body)>;
void set_page_keys(Shell& s, JSCValue* args, PluginReply reply);
void handle_plugin_call(Shell& s, const std::string& name, JSCValue* args, PluginReply reply);

}  // namespace vrl::shell
