// The page's shell facilities: file dialogs, message boxes, window control and the opener.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/open_files.hpp"
#include "model/json.hpp"
#include "model/utf8.hpp"
#include "shell/shell.hpp"

namespace vrl::shell {
namespace {

// Missing, undefined and null all come back as nullptr, so callers treat them alike. Any other
// value is a new reference that the caller must unref.
JSCValue* prop(JSCValue* obj, const char* key) {
    if (!obj || !jsc_value_is_object(obj) || !jsc_value_object_has_property(obj, key)) return nullptr;
    JSCValue* v = jsc_value_object_get_property(obj, key);
    if (jsc_value_is_undefined(v) || jsc_value_is_null(v)) {
        g_object_unref(v);
        return nullptr;
    }
    return v;
}

// Takes real booleans and makes no truthiness conversion: a page that sends 1 or "true" gets the
// fallback.
bool bool_arg(JSCValue* obj, const char* key, bool fallback = false) {
    JSCValue* v = prop(obj, key);
    if (!v) return fallback;
    const bool out = jsc_value_is_boolean(v) ? jsc_value_to_boolean(v) : fallback;
    g_object_unref(v);
    return out;
}

// Each element of an array property, or nothing.
std::vector<JSCValue*> array_arg(JSCValue* obj, const char* key) {
    // Each element returned is a reference of its own, which the caller must unref. A property
    // that is not an array gives an empty list, and elements past the first 1000 are ignored.
    std::vector<JSCValue*> out;
    JSCValue* v = prop(obj, key);
    if (!v) return out;
    if (jsc_value_is_array(v)) {
        JSCValue* len = jsc_value_object_get_property(v, "length");
        const int n = jsc_value_to_int32(len);
        g_object_unref(len);
        for (int i = 0; i < n && i < 1000; ++i) out.push_back(jsc_value_object_get_property_at_index(v, i));
    }
    g_object_unref(v);
    return out;
}

// The extensions each offered filter stands for, in the page's order ("*" left out).
struct FilterExtensions {
    // Borrowed: the chooser owns the filter. It serves to recognise the chosen filter by its
    // address, so it is of use only while the dialog lives.
    GtkFileFilter* filter;
    std::vector<std::string> extensions;
};

// GTK 3 glob patterns are case-sensitive: each extension is offered in both cases.
std::vector<FilterExtensions> add_filters(GtkFileChooser* chooser, JSCValue* args) {
    std::vector<FilterExtensions> added;
    for (JSCValue* f : array_arg(args, "filters")) {
        GtkFileFilter* filter = gtk_file_filter_new();
        // The entry is added before its extensions are read, so a filter that offers just "*" is
        // still listed, with an empty extension list. A save under it then leaves the name as
        // typed.
        added.push_back({filter, {}});
        const std::string name = for_display(string_arg(f, "name"));
        gtk_file_filter_set_name(filter, name.empty() ? nullptr : name.c_str());
        for (JSCValue* e : array_arg(f, "extensions")) {
            // An extension with a NUL in it ends no file name: it adds no pattern.
            const std::string ext = jsc_value_is_string(e) ? js_string(e) : std::string();
            if (ext == "*") {
                gtk_file_filter_add_pattern(filter, "*");
            } else if (!ext.empty() && ext.find('\0') == std::string::npos) {
                added.back().extensions.push_back(ext);
                // For "tif" this adds "*.tif" and "*.TIF". Both strings are newly allocated by
                // GLib and are freed in the loop.
                for (gchar* cased : {g_ascii_strdown(ext.c_str(), -1), g_ascii_strup(ext.c_str(), -1)}) {
                    gtk_file_filter_add_pattern(filter, (std::string("*.") + cased).c_str());
                    g_free(cased);
                }
            }
            g_object_unref(e);
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating filter
        g_object_unref(f);
    }
    return added;
}

// Carries the page's reply from show_chooser to the response handler, which deletes it.
struct ChooserCall {
    PluginReply reply;
    bool multiple;
};

// Answers the page exactly once, whatever the response. Cancelling gives null, a multiple choice
// gives an array even for one file, and a single choice gives a plain string.
void on_chooser_response(GtkNativeDialog* dlg, gint response, gpointer data) {
    auto* call = static_cast<ChooserCall*>(data);
    std::string body = "null";
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dlg));
        std::vector<std::string> paths;
        for (GSList* l = files; l; l = l->next) {
            // File names on Linux are bytes that need not be UTF-8, but the reply is JSON text, so
            // each one is converted first.
            paths.push_back(model::lossy_utf8(static_cast<const char*>(l->data)));
            g_free(l->data);
        }
        g_slist_free(files);
        if (call->multiple) body = lib::json_string_array(paths);
        else if (!paths.empty()) body = model::quote_json(paths.front());
    }
    call->reply(true, body);
    delete call;
    // Drops the reference from gtk_file_chooser_native_new. A native chooser is not a widget owned
    // by GTK's window list, so without this it would stay allocated after closing.
    g_object_unref(dlg);
}

// Returns as soon as the dialog is on screen. The reply is sent later from the main loop, so
// nothing the handler needs may live on this stack.
void show_chooser(GtkFileChooserNative* dlg, PluginReply reply, bool multiple) {
    // The parentheses around the new expression keep the comma inside its braces from splitting
    // the macro's arguments.
    g_signal_connect(dlg, "response", G_CALLBACK(on_chooser_response), (new ChooserCall{std::move(reply), multiple}));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dlg), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dlg));
}

void open_dialog(Shell& s, JSCValue* args, PluginReply reply) {
    const bool directory = bool_arg(args, "directory");
    const bool multiple = bool_arg(args, "multiple");
    const std::string title = for_display(string_arg(args, "title", directory ? "Ordner wählen" : "Öffnen"));
    GtkFileChooserNative* dlg = gtk_file_chooser_native_new(
        title.c_str(), s.window, directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
        nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dlg), multiple);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dlg), TRUE);
    // Filters apply to files, so a folder choice gets none. The returned list matters just for
    // saving, where an extension may have to be added.
    if (!directory) (void)add_filters(GTK_FILE_CHOOSER(dlg), args);
    const std::string start = string_arg(args, "defaultPath");
    if (!start.empty() && start.find('\0') == std::string::npos) {  // a name with a NUL names no file
        std::error_code ec;
        // An existing folder is opened as the starting place. Anything else is taken as a file to
        // preselect. With the error code, a path that cannot be examined counts as no folder
        // instead of throwing.
        if (std::filesystem::is_directory(start, ec))
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg), start.c_str());
        else gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(dlg), start.c_str());
    }
    show_chooser(dlg, std::move(reply), multiple);
}

// State for one save dialog, deleted by on_save_response. The filter pointers stay valid until
// then because the handler releases the dialog last. The language is fixed when the dialog opens.
struct SaveCall {
    PluginReply reply;
    std::vector<FilterExtensions> filters;
    GtkWindow* parent;
    bool german;
};

// The chosen name with the chosen filter's first extension appended when it has none of the
// filter's extensions ("foo" becomes "foo.tiff", "foo.TIF" stays).
std::string with_filter_extension(const std::string& path, const SaveCall& call, GtkFileFilter* chosen) {
    const FilterExtensions* f = nullptr;
    for (const auto& candidate : call.filters)
        if (candidate.filter == chosen) f = &candidate;
    // If the chooser reports no known filter but just one was offered, that one applies. With
    // several and no match the path is returned unchanged, since there is no telling which
    // extension was meant.
    if (!f && call.filters.size() == 1) f = &call.filters.front();
    if (!f || f->extensions.empty()) return path;
    // Looks at the last path component alone, so the dot in "/scans.tif/foo" is not taken for an
    // extension of "foo".
    const std::string name = std::filesystem::path(path).filename().string();
    const size_t dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: with a "tif" filter ".tif" becomes
    // ".tif.tif". A foreign extension is kept and added to, so "foo.png" becomes "foo.png.tif".
    if (dot != std::string::npos && dot > 0) {
        const std::string ext = name.substr(dot + 1);
        for (const auto& e : f->extensions)
            if (g_ascii_strcasecmp(e.c_str(), ext.c_str()) == 0) return path;
    }
    return path + "." + f->extensions.front();
}

// GTK asked about replacing the typed name only: a file under the completed name is asked about here.
// The question follows the menu's language, as the page's own texts do.
bool confirm_replace(GtkWindow* parent, const std::string& path, bool german) {
    const std::string name = model::lossy_utf8(std::filesystem::path(path).filename().string());
    // The name is passed as an argument to the format, so a percent sign in it is shown as it is.
    GtkWidget* dlg = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL,
                                            german ? "Eine Datei namens \u201E%s\u201C existiert bereits. Ersetzen?"
                                                   : "A file named \u201C%s\u201D already exists. Replace it?",
                                            name.c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), "Vorlumen");
    // Enter alone keeps the existing file; replacing it takes a deliberate choice.
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_CANCEL);
    // Runs a nested main loop until the question is answered. Closing the box yields a code other
    // than OK and so counts as a refusal.
    const gint answer = gtk_dialog_run(GTK_DIALOG(dlg));
    gtk_widget_destroy(dlg);
    return answer == GTK_RESPONSE_OK;
}

// Completes the typed name, asks once more if that leads to another existing file, and then
// replies. Cancelling, having no file name and refusing to replace all give the page the same
// null.
void on_save_response(GtkNativeDialog* dlg, gint response, gpointer data) {
    auto* call = static_cast<SaveCall*>(data);
    std::string body = "null";
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dlg))) {
            const std::string typed = chosen;
            g_free(chosen);
            const std::string path =
                with_filter_extension(typed, *call, gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dlg)));
            std::error_code ec;
            // If "foo" was typed and became "foo.tiff", GTK has checked "foo" alone, so an
            // existing "foo.tiff" needs its own question. An unchanged path has been through GTK's
            // confirmation already and is not asked about twice.
            const bool replaces_unasked = path != typed && std::filesystem::exists(path, ec);
            if (!replaces_unasked || confirm_replace(call->parent, path, call->german))
                body = model::quote_json(model::lossy_utf8(path));
        }
    }
    call->reply(true, body);
    delete call;
    // Comes last because with_filter_extension compares against filters that the dialog keeps
    // alive.
    g_object_unref(dlg);
}

void save_dialog(Shell& s, JSCValue* args, PluginReply reply) {
    const std::string title = for_display(string_arg(args, "title", "Speichern"));
    GtkFileChooserNative* dlg =
        gtk_file_chooser_native_new(title.c_str(), s.window, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dlg), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dlg), TRUE);
    std::vector<FilterExtensions> filters = add_filters(GTK_FILE_CHOOSER(dlg), args);
    const std::string def = string_arg(args, "defaultPath");
    if (!def.empty() && def.find('\0') == std::string::npos) {
        std::filesystem::path p(def);
        std::error_code ec;
        // An existing folder sets just the starting place. Otherwise the last component becomes
        // the suggested name, and its parent is opened if it exists: "/home/scan.tif" opens
        // "/home" and suggests "scan.tif", while plain "scan.tif" leaves the folder to GTK. The
        // file itself need not exist yet.
        if (std::filesystem::is_directory(p, ec)) {
            gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg), p.c_str());
        } else {
            if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec))
                gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dlg), p.parent_path().c_str());
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dlg), p.filename().c_str());
        }
    }
    // German is the default, and just "en" switches to English. The lock is held only while the
    // language is read, not while the dialog is up.
    bool german = true;
    if (s.ctx.app_lang) {
        std::lock_guard lock(s.ctx.app_lang->mutex);
        german = s.ctx.app_lang->lang != "en";
    }
    auto* call = new SaveCall{std::move(reply), std::move(filters), s.window, german};
    g_signal_connect(dlg, "response", G_CALLBACK(on_save_response), call);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dlg), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dlg));
}

struct MessageCall {
    PluginReply reply;
    bool question;
};

// OK and Yes count as agreement. Every other response, such as Escape or closing the window,
// answers a question with false. A plain message replies null however it was closed.
void on_message_response(GtkDialog* dlg, gint response, gpointer data) {
    auto* call = static_cast<MessageCall*>(data);
    const bool yes = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
    call->reply(true, call->question ? (yes ? "true" : "false") : "null");
    delete call;
    gtk_widget_destroy(GTK_WIDGET(dlg));
}

void message_dialog(Shell& s, JSCValue* args, bool question, PluginReply reply) {
    const std::string kind = string_arg(args, "kind", "info");
    // An error or warning kind decides the icon even for a question; the question flag still
    // decides the buttons and the reply.
    const GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                                : kind == "warning" ? GTK_MESSAGE_WARNING
                                : question          ? GTK_MESSAGE_QUESTION
                                                    : GTK_MESSAGE_INFO;
    const std::string message = for_display(string_arg(args, "message"));
    // The message goes through "%s" because the function takes a printf format, and page text may
    // contain percent signs.
    GtkWidget* dlg =
        gtk_message_dialog_new(s.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                               question ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dlg), for_display(string_arg(args, "title", "Vorlumen")).c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dlg), GTK_RESPONSE_OK);
    g_signal_connect(dlg, "response", G_CALLBACK(on_message_response), (new MessageCall{std::move(reply), question}));
    gtk_widget_show(dlg);
}

}  // namespace

// Reads bytes with a length instead of a C string, so a NUL inside the text survives and callers
// can test for it. The three bytes "a", NUL, "b" come back as a string of size 3, not as "a".
std::string js_string(JSCValue* string_value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(string_value);
    if (!bytes) return {};
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string out(data ? data : "", data ? size : 0);
    g_bytes_unref(bytes);
    return out;
}

// Does not convert other types: a number 5 gives the fallback, not "5". The result may contain
// NULs, which callers must check before using it as a path or URL.
std::string string_arg(JSCValue* obj, const char* key, const std::string& fallback) {
    JSCValue* v = prop(obj, key);
    if (!v) return fallback;
    std::string out = jsc_value_is_string(v) ? js_string(v) : fallback;
    g_object_unref(v);
    return out;
}

// GTK takes C strings and would cut the text at the first NUL, so each one becomes U+FFFD. That
// character has three bytes in UTF-8, hence the search resumes 3 further on: "a", NUL, "b" grows
// from 3 bytes to 5.
std::string for_display(std::string text) {
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at + 3))
        text.replace(at, 1, "\xEF\xBF\xBD");
    return text;
}

// Routes a page call by its full name. Each path hands on or uses the reply once: the dialogs
// answer after the user does, the window state and opener calls answer before returning, and an
// unknown name is refused.
void handle_plugin_call(Shell& s, const std::string& name, JSCValue* args, PluginReply reply) {
    if (name == "plugin:dialog|open") return open_dialog(s, args, std::move(reply));
    if (name == "plugin:dialog|save") return save_dialog(s, args, std::move(reply));
    if (name == "plugin:dialog|message") return message_dialog(s, args, false, std::move(reply));
    if (name == "plugin:dialog|confirm" || name == "plugin:dialog|ask")
        return message_dialog(s, args, true, std::move(reply));
    if (name == "plugin:window|set_page_keys") return set_page_keys(s, args, std::move(reply));
    if (name == "plugin:window|is_fullscreen") return reply(true, s.fullscreen ? "true" : "false");
    if (name == "plugin:window|set_fullscreen") {
        set_fullscreen(s, bool_arg(args, "fullscreen"));
        return reply(true, "null");
    }
    if (name == "plugin:opener|open_url") {
        const std::string url = string_arg(args, "url");
        // The NUL test comes first because the opener gets a string that C code would end at the
        // NUL, so the part checked and the part opened could differ.
        if (url.find('\0') != std::string::npos || !is_external_uri(url))
            return reply(false, fmt::format("Not allowed to open {}", url));
        open_uri_externally(url);
        return reply(true, "null");
    }
    if (name == "plugin:opener|open_path") {
        // Folders only: opening an arbitrary file could start a program.
        const std::string path = string_arg(args, "path");
        std::error_code ec;
        // The order matters: front() needs a non-empty string, and the disk is asked last.
        // Relative paths are refused, as they would depend on the process's working directory.
        if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos ||
            !std::filesystem::is_directory(path, ec))
            return reply(false, fmt::format("Not a folder: {}", path));
        GFile* f = g_file_new_for_path(path.c_str());
        gchar* uri = g_file_get_uri(f);
        open_uri_externally(uri);
        g_free(uri);
        g_object_unref(f);
        return reply(true, "null");
    }
    reply(false, fmt::format("Command {} not found", name));
}

}  // namespace vrl::shell
