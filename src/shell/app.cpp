// Start-up, the window "main", its geometry file and the single-instance hand-over.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "shell/shell.hpp"

#include "lib/open_files.hpp"
#include "model/atomic_file.hpp"
#include "model/json.hpp"

namespace vrl::shell {
namespace {

constexpr const char* kDefaultAppId = "org.vorlumen.Vorlumen";
constexpr const char* kDefaultHelpBase = "https://vorlumen.example";
constexpr int kMinWidth = 1024;
constexpr int kMinHeight = 700;

std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return (v && *v) ? std::string(v) : std::string(fallback);
}

std::string window_state_path(const Shell& s) { return s.data_dir + "/.window-state.json"; }

// Positions are only meaningful on X11 (Wayland gives none). Checked by type name, since the
// X11 header defines macros that clash with our own names.
bool on_x11() {
    GdkDisplay* d = gdk_display_get_default();
    return d && std::strcmp(G_OBJECT_TYPE_NAME(d), "GdkX11Display") == 0;
}

// Reads ".window-state.json"; anything unreadable leaves the defaults.
void load_geometry(Shell& s) {
    gchar* text = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(window_state_path(s).c_str(), &text, &len, nullptr)) return;
    auto doc = model::parse_json(std::string_view(text, len));
    g_free(text);
    if (!doc || !doc->is_object()) return;
    auto num = [&](const char* key, int& out) -> bool {
        const model::JsonValue* v = doc->find(key);
        // On any refusal `out` keeps its value, and the caller skips the whole pair.
        if (!v || !v->is_integer()) return false;
        // An unsigned value may not fit int64_t, so it is cut to 100000 first, which the range
        // test below then refuses; 99999 still passes.
        const int64_t n = v->type() == model::JsonType::UInt
                              ? static_cast<int64_t>(std::min<uint64_t>(v->as_uint(), 100000))
                              : v->as_int();
        if (n <= -100000 || n >= 100000) return false;
        out = static_cast<int>(n);
        return true;
    };
    int w = 0, h = 0;
    // Width and height count only as a pair, and each is raised to its minimum: a stored 800 x 900
    // opens as 1024 x 900.
    if (num("width", w) && num("height", h) && w > 0 && h > 0) {
        s.geometry.width = std::max(w, kMinWidth);
        s.geometry.height = std::max(h, kMinHeight);
    }
    int x = 0, y = 0;
    // Zero and negative positions are valid, as a monitor may lie left of or above the main one.
    if (num("x", x) && num("y", y)) {
        s.geometry.x = x;
        s.geometry.y = y;
        s.geometry.has_position = true;
    }
    if (const model::JsonValue* m = doc->find("maximized"); m && m->is_bool()) s.geometry.maximized = m->as_bool();
}

gboolean on_configure(GtkWidget* w, GdkEventConfigure*, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    GdkWindow* gw = gtk_widget_get_window(w);
    const GdkWindowState st = gw ? gdk_window_get_state(gw) : GdkWindowState(0);
    // Only the normal size and position are recorded. Otherwise a window closed while maximised
    // would come back, once unmaximised, still as large as the screen.
    if (!(st & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))) {
        gtk_window_get_size(GTK_WINDOW(w), &s.geometry.width, &s.geometry.height);
        if (on_x11()) {
            gtk_window_get_position(GTK_WINDOW(w), &s.geometry.x, &s.geometry.y);
            s.geometry.has_position = true;
        }
    }
    // FALSE lets GTK's own handling of the event go on.
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* ev, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    s.fullscreen = (ev->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // While full screen, the maximised flag keeps its earlier value, so quitting from full screen
    // still saves how the window was before.
    if (!s.fullscreen) s.geometry.maximized = (ev->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    save_geometry(*static_cast<Shell*>(data));
    // FALSE lets GTK go on and destroy the window, hence the save beforehand.
    return FALSE;
}

// The desktop entry's icon when it is installed; run from the build folder, the page's own logo.
void set_window_icon(GtkWindow* win) {
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), kDefaultAppId)) {
        gtk_window_set_icon_name(win, kDefaultAppId);
        return;
    }
    if (GdkPixbuf* logo = gdk_pixbuf_new_from_resource("/org/vorlumen/Vorlumen/page/logo-32.png", nullptr)) {
        gtk_window_set_icon(win, logo);
        g_object_unref(logo);
    }
}

model::Status create_main_window(Shell& s) {
    if (s.window) return model::ok_status();
    // The web view first: its load starts the web process, whose own start-up is the longest
    // part of the launch, so the window, its icon and the menu are made while that runs.
    auto view = create_web_view(s);
    if (!view) return std::move(view).take_error();
    s.view = *view;
    // Must precede the size, move and maximise calls below, which read s.geometry.
    load_geometry(s);
    prepare_menu_bar(s);
    GtkWidget* win = gtk_application_window_new(s.app);
    gtk_widget_set_name(win, "main");
    gtk_window_set_role(GTK_WINDOW(win), "main");
    gtk_window_set_title(GTK_WINDOW(win), "Vorlumen");
    set_window_icon(GTK_WINDOW(win));
    GdkGeometry hints{};
    hints.min_width = kMinWidth;
    hints.min_height = kMinHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(win), nullptr, &hints, GDK_HINT_MIN_SIZE);
    gtk_window_set_default_size(GTK_WINDOW(win), s.geometry.width, s.geometry.height);
    if (s.geometry.has_position && on_x11()) gtk_window_move(GTK_WINDOW(win), s.geometry.x, s.geometry.y);
    // The normal size is set before this, so that unmaximising has a size to return to.
    if (s.geometry.maximized) gtk_window_maximize(GTK_WINDOW(win));
    // Connected before the window is shown, so the first size and state events already reach
    // s.geometry.
    g_signal_connect(win, "configure-event", G_CALLBACK(on_configure), &s);
    g_signal_connect(win, "window-state-event", G_CALLBACK(on_window_state), &s);
    g_signal_connect(win, "delete-event", G_CALLBACK(on_delete), &s);
    // Until this is set, save_geometry, present_main_window and set_fullscreen do nothing.
    s.window = GTK_WINDOW(win);
    gtk_container_add(GTK_CONTAINER(win), GTK_WIDGET(s.view));
    attach_drop_handling(s);
    attach_page_keys(s);
    gtk_widget_show_all(win);
    return model::ok_status();
}

// The set-up step: German menu, command-line files, then the page may run.
model::Status setup_app(Shell& s, const std::vector<std::string>& args_without_program) {
    install_menu(s);
    // The callback holds `s` by reference and may run later; run() keeps the Shell in a static, so
    // it is still there.
    lib::deliver_open_files(s.ctx, lib::collect_open_file_args(args_without_program), [&s] { present_main_window(s); });
    return model::ok_status();
}

std::vector<std::string> argv_of(GApplicationCommandLine* cl) {
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(cl, &argc);
    std::vector<std::string> out;
    for (int i = 0; i < argc; ++i) out.emplace_back(argv[i]);
    // The array and its strings belong to this function; `out` holds copies by now.
    g_strfreev(argv);
    return out;
}

// Runs in the first instance for every start of the program: its own, then those GApplication
// forwards from later processes. `started` tells the two apart.
int on_command_line(GApplication*, GApplicationCommandLine* cl, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    std::vector<std::string> args = argv_of(cl);
    if (!s.started) {
        // The first start: build window "main", then run the set-up step before any other event.
        s.started = true;
        if (auto st = create_main_window(s); !st) {
            std::fprintf(stderr, "Failed to setup app: %s\n", st.error().c_str());
            std::fflush(stderr);
            // Ends at once, without static destructors or exit handlers, which is why stderr is
            // flushed by hand first.
            std::_Exit(1);
        }
        // Drops the program's own path; the test keeps the start iterator in range if there are no
        // arguments at all.
        std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
        if (auto st = setup_app(s, rest); !st) {
            std::fprintf(stderr, "Failed to setup app: error encountered during setup hook: %s\n", st.error().c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        return 0;
    }
    // A second start: every argument (its own path first) against that start's working folder.
    const gchar* cwd = g_application_command_line_get_cwd(cl);
    // The working folder may be null, which can't become a string, so an empty one is passed
    // instead.
    lib::deliver_open_files(s.ctx, lib::accept_open_file_args(args, cwd ? cwd : ""), [&s] { present_main_window(s); });
    return 0;
}

// Covers a quit that closes no window. After a delete-event has saved, the geometry_saved flag
// makes this a no-op.
void on_shutdown(GApplication*, gpointer data) { save_geometry(*static_cast<Shell*>(data)); }

}  // namespace

// May be called from any thread. Posts made before the queue is drained share one idle source: the
// first attaches it, the rest only append.
void MainQueue::post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(fn));
    if (scheduled_) return;
    scheduled_ = true;
    GSource* src = g_idle_source_new();
    // Idle sources start at a lower priority than normal events; raising it keeps posted work from
    // waiting until the loop has nothing else to do.
    g_source_set_priority(src, G_PRIORITY_DEFAULT);
    g_source_set_callback(src, &MainQueue::drain, this, nullptr);
    g_source_attach(src, nullptr);
    // The main context holds its own reference after the attach.
    g_source_unref(src);
}

gboolean MainQueue::drain(gpointer self) {
    auto* q = static_cast<MainQueue*>(self);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q->mutex_);
        // The items are taken out under the lock but run outside it, so a function may itself call
        // post() without deadlock. What it posts attaches a new source and runs in a later drain,
        // which is also why this source is removed. Items run in the order they were posted.
        batch.swap(q->items_);
        q->scheduled_ = false;
    }
    for (auto& fn : batch) fn();
    return G_SOURCE_REMOVE;
}

void present_main_window(Shell& s) {
    if (!s.window) return;
    gtk_window_deiconify(s.window);
    gtk_widget_show(GTK_WIDGET(s.window));
    gtk_window_present(s.window);
}

void set_fullscreen(Shell& s, bool on) {
    if (!s.window) return;
    if (on) gtk_window_fullscreen(s.window);
    else gtk_window_unfullscreen(s.window);
    // Set at once, so two quick toggles alternate even if no window-state event has arrived
    // between them.
    s.fullscreen = on;  // the window-state event confirms it later
}

void toggle_fullscreen(Shell& s) { set_fullscreen(s, !s.fullscreen); }

void save_geometry(Shell& s) {
    if (!s.window || s.geometry_saved) return;
    // Written once per process, by whichever of window close and shutdown comes first; later calls
    // return early.
    s.geometry_saved = true;
    // The folder may not exist on a first run; it is created with access for its owner alone.
    g_mkdir_with_parents(s.data_dir.c_str(), 0700);
    model::JsonValue state = model::JsonValue::object();
    state.set("width", s.geometry.width);
    state.set("height", s.geometry.height);
    // Without a known position both keys are left out, and load_geometry then leaves placement to
    // the window manager.
    if (s.geometry.has_position) {
        state.set("x", s.geometry.x);
        state.set("y", s.geometry.y);
    }
    state.set("maximized", s.geometry.maximized);
    (void)vrl::model::write_file_atomic(window_state_path(s), model::to_pretty_json(state));
}

// Returns without waiting; with no callback given, a failed launch is not reported.
void open_uri_externally(const std::string& uri) {
    // Never through a shell: the desktop's default handler for the scheme.
    g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

bool is_external_uri(const std::string& uri) {
    for (const char* sc : {"http://", "https://", "mailto:", "tel:"})
        if (g_ascii_strncasecmp(uri.c_str(), sc, std::strlen(sc)) == 0) return true;
    return false;
}

// Sets up the shared state, runs the GTK application and ends the process itself, so it does not
// return to its caller.
int run(int argc, char** argv) {
    static Shell s;  // lives for the whole process: workers may still post after the loop ends
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        // The switch is taken out here, so neither GApplication nor the search for files to open
        // sees it. Index 0, the program's path, is kept.
        if (i > 0 && std::strcmp(argv[i], "--automation") == 0) {
            s.automation = true;
            continue;
        }
        args.push_back(argv[i]);
    }
    // argv must end in a null pointer that argc does not count, hence size() - 1 below: two
    // arguments kept make three entries and a count of 2.
    args.push_back(nullptr);

    s.app_id = env_or("VRL_APP_ID", kDefaultAppId);
    // GApplication requires a valid id, so a malformed override falls back to the default.
    if (!g_application_id_is_valid(s.app_id.c_str())) s.app_id = kDefaultAppId;
    s.help_base = env_or("VRL_HELP_BASE_URL", kDefaultHelpBase);
    // Built from the default id, not from app_id, so an instance started under another id uses the
    // same folder.
    s.data_dir = std::string(g_get_user_data_dir()) + "/" + kDefaultAppId;

    // Managed state, registered once.
    s.ctx.app_lang = std::make_shared<lib::AppLang>();
    s.ctx.export_control = std::make_shared<lib::ExportControl>();
    s.ctx.open_files = std::make_shared<lib::OpenFilesState>();
    // Goes through the queue even on the main thread, so a page event is sent after the current
    // work. Name and payload are copied because the caller's strings may be gone by then.
    s.ctx.emit = [](const std::string& name, const std::string& payload) {
        s.queue.post([name, payload] { emit_to_page(s, name, payload); });
    };
    auto on_main = [](std::function<void()> fn) {
        // On the thread that runs the main loop the call is made at once; from other threads it is
        // queued, as GTK may be used from the main thread only.
        if (g_main_context_is_owner(g_main_context_default())) fn();
        else s.queue.post(std::move(fn));
    };
    s.ctx.hooks.sync_menu_check = [on_main](const std::string& id, bool checked) {
        on_main([id, checked] { sync_menu_check(s, id, checked); });
    };
    s.ctx.hooks.set_menu_language = [on_main](const std::string& lang) { on_main([lang] { relabel_menu(s, lang); }); };

    // With this flag a later start sends its arguments to the running instance instead of opening
    // a second window.
    s.app = gtk_application_new(s.app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(s.app, "command-line", G_CALLBACK(on_command_line), &s);
    g_signal_connect(s.app, "shutdown", G_CALLBACK(on_shutdown), &s);
    const int status = g_application_run(G_APPLICATION(s.app), static_cast<int>(args.size() - 1), args.data());
    // Worker threads may still run; leave without tearing down what they use.
    std::fflush(nullptr);
    // _Exit does not promise to flush open streams, so that is done just before it.
    std::_Exit(status);
}

}  // namespace vrl::shell
