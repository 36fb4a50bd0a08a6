// The web view: the app:// scheme serving the embedded page, the command bridge, events to the
// page, the navigation lock, native alert/confirm and files dropped on the window.
#include <memory>

#include <fmt/format.h>
#include <libsoup/soup.h>

#include "lib/command_table.hpp"
#include "lib/open_files.hpp"
#include "model/json.hpp"
#include "model/utf8.hpp"
#include "lib/page_files.hpp"
#include "shell/shell.hpp"

namespace vrl::shell {
namespace {

// Has no closing slash because the paths appended to it bring their own: "/index.html" is looked
// up as "/org/vorlumen/Vorlumen/page/index.html".
constexpr const char* kResourcePrefix = "/org/vorlumen/Vorlumen/page";

// An error text with a NUL in it cannot cross as it is (WebKit takes the reply's error message as
// a C string): it goes as kWholeText followed by the text as a JSON string, and the page's
// handler, wrapped once at document start, rejects with the text restored whole.
constexpr std::string_view kWholeText = "\x01vrl-whole-text:";
constexpr const char* kBridgeScript = R"JS((() => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.invoke;
  if (!handler) return;
  const send = handler.postMessage.bind(handler);
  const marker = '\u0001vrl-whole-text:';
  const whole = (text) => { try { return JSON.parse(text.slice(marker.length)); } catch { return text; } };
  handler.postMessage = (message) => send(message).catch((e) => {
    if (typeof e === 'string' && e.startsWith(marker)) throw whole(e);
    if (e && typeof e.message === 'string' && e.message.startsWith(marker)) {
      const restored = new Error(whole(e.message));
      restored.name = e.name;
      throw restored;
    }
    throw e;
  });
})();)JS";

// alert and confirm as native dialogs; confirm answers through a Promise.
constexpr const char* kDialogScript = R"JS((() => {
  const post = (cmd, args) => window.webkit.messageHandlers.invoke.postMessage({ cmd, args });
  window.alert = (message) => { post('plugin:dialog|message', { message: String(message ?? '') }).catch(() => {}); };
  window.confirm = (message) => post('plugin:dialog|confirm', { message: String(message ?? '') })
    .then((r) => JSON.parse(r) === true, () => false);
})();)JS";

// The caller owns the returned reference and must unref it; null means the executable holds no
// such file.
GBytes* lookup_page_file(const std::string& path) {
    const std::string key = std::string(kResourcePrefix) + path;
    return g_resources_lookup_data(key.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
}

void on_app_scheme(WebKitURISchemeRequest* req, gpointer) {
    const char* uri = webkit_uri_scheme_request_get_uri(req);
    if (!uri || !lib::is_page_uri(uri)) {
        GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
        webkit_uri_scheme_request_finish_error(req, e);
        g_error_free(e);
        return;
    }
    const char* raw_path = webkit_uri_scheme_request_get_path(req);
    std::string path = lib::page_path_for_request(raw_path ? raw_path : "/");
    // An empty path from page_path_for_request is treated like a file that was not found, so it
    // too ends at the page itself.
    GBytes* bytes = path.empty() ? nullptr : lookup_page_file(path);
    if (!bytes) {
        // Paths the executable does not hold are answered with the page itself.
        path = "/index.html";
        // Changing path along with bytes matters for the MIME type below: a request for a missing
        // "/a.png" is answered with index.html and must be labelled as that, not as an image.
        bytes = lookup_page_file(path);
    }
    if (!bytes) {
        GError* e = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "The page is missing from the executable");
        webkit_uri_scheme_request_finish_error(req, e);
        g_error_free(e);
        return;
    }
    const gsize size = g_bytes_get_size(bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes, so this one can go. The size had to be read
    // before this point.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    const std::string mime = lib::mime_type_for(path);
    webkit_uri_scheme_response_set_content_type(resp, mime.c_str());
    webkit_uri_scheme_response_set_status(resp, 200, "OK");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The temporary string supplies the ending NUL that the C function needs and lives until the
    // call returns; the header list keeps its own copy.
    soup_message_headers_append(headers, "Content-Security-Policy", std::string(lib::kContentSecurityPolicy).c_str());
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(resp, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(req, resp);
    g_object_unref(resp);
}

// One page call: answered exactly once, on the main thread, in the order answers were produced.
struct PendingReply {
    // Both members are owned references, released in the destructor. The struct is shared through
    // a shared_ptr and must not be copied, or the references would be released twice. The context
    // is kept because answer() needs it to build the result string, possibly long after on_invoke
    // has returned.
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(js);
    }
};

// Sends one reply in one of three forms: a success as a string with its length, an error with a
// NUL inside it as marked JSON, any other error as plain text. A success body reaches the page as
// text, not as an object; the confirm script, for one, runs JSON.parse on it.
void answer(const std::shared_ptr<PendingReply>& p, bool ok, const std::string& body) {
    if (ok) {
        GBytes* bytes = g_bytes_new(body.data(), body.size());  // whole, with its length
        JSCValue* v = jsc_value_new_string_from_bytes(p->js, bytes);
        g_bytes_unref(bytes);
        webkit_script_message_reply_return_value(p->reply, v);
        g_object_unref(v);
    } else if (body.find('\0') != std::string::npos) {
        const std::string marked = std::string(kWholeText) + model::quote_json(body);  // no NUL left in it
        webkit_script_message_reply_return_error_message(p->reply, marked.c_str());
    } else {
        webkit_script_message_reply_return_error_message(p->reply, body.c_str());
    }
}

// Receives the page's { cmd, args } messages and routes each to the plugin calls or to the command
// table. It returns TRUE even for refused calls, because they have been answered with an error and
// need no further handler.
gboolean on_invoke(WebKitUserContentManager*, JSCValue* msg, WebKitScriptMessageReply* reply, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    // Only the app's own page may call commands.
    const char* current = s.view ? webkit_web_view_get_uri(s.view) : nullptr;
    // While s.view is still null the call is refused as well, so the view must be stored in the
    // Shell before the page's first call.
    if (!current || !lib::is_page_uri(current)) {
        webkit_script_message_reply_return_error_message(reply, "Calls are accepted only from the application's page");
        return TRUE;
    }
    const std::string cmd = string_arg(msg, "cmd");  // whole: "ping\0x" is not "ping"
    // string_arg falls back to an empty string, so a message whose cmd is absent, null or not a
    // string also ends here.
    if (cmd.empty()) {
        webkit_script_message_reply_return_error_message(reply, "Command  not found");
        return TRUE;
    }
    // The reply and the context are only lent for the length of this signal, hence the extra
    // references. From here on each closure that may answer shares this object, and the last one
    // to go releases it.
    auto pending = std::shared_ptr<PendingReply>(new PendingReply{
        webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(msg)))});

    // The property comes back as a new reference, which both branches below release once they have
    // used it.
    JSCValue* args = jsc_value_object_has_property(msg, "args") ? jsc_value_object_get_property(msg, "args") : nullptr;
    // With a start position of 0, rfind tests only the beginning of cmd, so this is a prefix
    // check.
    if (cmd.rfind("plugin:", 0) == 0) {
        // Plugin calls get the live script value rather than JSON. It is released right after the
        // call, so a handler that needs args later must take its own reference or copy what it
        // wants first.
        handle_plugin_call(s, cmd, args, [&s, pending](bool ok, std::string body) {
            // Even a reply given at once goes through the queue, so it cannot overtake answers and
            // events posted before it.
            s.queue.post([pending, ok, body = std::move(body)] { answer(pending, ok, body); });
        });
        if (args) g_object_unref(args);
        return TRUE;
    }
    // Missing, null or non-object args reach the command as an empty object, so commands are
    // handed JSON text in each case.
    std::string args_json = "{}";
    if (args && jsc_value_is_object(args)) {
        gchar* json = jsc_value_to_json(args, 0);
        if (json) args_json = json;
        g_free(json);
    }
    if (args) g_object_unref(args);

    // The closure owns a share of the pending reply, so it may run after on_invoke has returned.
    // The Shell is captured by reference and has to outlive each command still at work.
    auto respond = [&s, pending](lib::Answer a) {
        s.queue.post([pending, a = std::move(a)] { answer(pending, a.ok, a.body); });
    };
    // False means that no command has this name. The answer is then given directly, so
    // dispatch_command must not also call respond in that case, or the reply would be used twice.
    if (!lib::dispatch_command(s.ctx, cmd, args_json, respond)) {
        answer(pending, false, fmt::format("Command {} not found", cmd));
    }
    return TRUE;
}

// Decides where a link or navigation may go. A plain click on an https link is ignored, and the
// same link with Ctrl or Shift held opens in the default program. Ctrl+click on one of the page's
// own files does neither, since it counts as a new window but is not an external address.
// Decisions of other types return FALSE and keep WebKit's default handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType type, gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    WebKitNavigationAction* a =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(d));
    const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(a));
    const std::string uri = raw ? raw : "";
    const guint mods = webkit_navigation_action_get_modifiers(a);
    // WebKit can report a Ctrl or Shift click as an ordinary navigation, so the wish for a new
    // window is worked out from the mouse button and modifiers. Alt, Super or Meta held as well
    // cancels it.
    const bool new_window_click =
        webkit_navigation_action_get_navigation_type(a) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        webkit_navigation_action_get_mouse_button(a) == 1 && (mods & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) &&
        !(mods & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK));
    // Frames too may load only the page's own files: the handler cannot tell which frame posts a
    // message, and an about:blank navigation of the main view would leave the page.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !new_window_click && lib::is_page_uri(uri)) {
        webkit_policy_decision_use(d);
        return TRUE;
    }
    // The main view never leaves the page; links meant for a new window go to the default program.
    const bool wants_new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION || new_window_click;
    if (wants_new_window && is_external_uri(uri)) open_uri_externally(uri);
    // Reached for each navigation not let through above, including one just handed to the default
    // program. Returning TRUE tells WebKit that the decision has been made here.
    webkit_policy_decision_ignore(d);
    return TRUE;
}

// Null refuses the new view, so a script's window.open gets no window.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Carries the script dialog from on_script_dialog to the response handler, which gives back the
// reference and deletes this struct.
struct DialogCtx {
    WebKitScriptDialog* dialog;
};

void on_script_dialog_response(GtkDialog* dlg, gint response, gpointer data) {
    auto* c = static_cast<DialogCtx*>(data);
    // Only the OK button confirms. Cancel, Escape and closing the dialog window arrive as other
    // response codes and count as a refusal. The result must be set before the dialog is closed,
    // because closing it lets the page's script go on.
    if (webkit_script_dialog_get_dialog_type(c->dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(c->dialog, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(c->dialog);
    webkit_script_dialog_unref(c->dialog);
    delete c;
    gtk_widget_destroy(GTK_WIDGET(dlg));
}

// Handles dialogs that do not pass through kDialogScript. That script is injected into the top
// frame only, so an alert or confirm called inside a frame arrives here.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    if (s.automation) return FALSE;  // WebDriver answers dialogs itself
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    // Prompts and leave-page questions are left to WebKit's own dialogs.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    // The message goes in through "%s" so that a percent sign in the page's text is shown as text
    // and not read as a format.
    GtkWidget* dlg =
        gtk_message_dialog_new(s.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
                               type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
                               webkit_script_dialog_get_message(dialog));
    gtk_window_set_title(GTK_WINDOW(dlg), "Vorlumen");
    // Taking a reference is what keeps the script dialog open after this handler returns; WebKit
    // then waits for webkit_script_dialog_close in the response handler.
    g_signal_connect(dlg, "response", G_CALLBACK(on_script_dialog_response),
                     (new DialogCtx{webkit_script_dialog_ref(dialog)}));
    gtk_widget_show(dlg);
    return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    // The view outlives its web process, and a reload starts a new one. State the page held only
    // in memory is lost.
    webkit_web_view_reload(view);
}

void on_close(WebKitWebView*, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    // Must come before the destroy call, while there is still a window to measure.
    save_geometry(s);
    if (s.window) gtk_widget_destroy(GTK_WIDGET(s.window));
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    return s.view;  // the one main view; no second one is ever made
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Vorlumen");
    webkit_application_info_set_version(info, 26, 0, 7);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// Files dragged over the window reach the page as "drag-drop" events.
bool offers_uri_list(GdkDragContext* ctx) {
    // Atoms are interned, so equal names give the same pointer and comparing pointers is enough.
    // The target list belongs to the drag context and must not be freed.
    const GdkAtom want = gdk_atom_intern_static_string("text/uri-list");
    for (GList* l = gdk_drag_context_list_targets(ctx); l; l = l->next)
        if (GDK_POINTER_TO_ATOM(l->data) == want) return true;
    return false;
}

// Doubled braces are fmt's escape for single ones. The type "over" without paths at 10, 20 gives
// {"type":"over","paths":[],"position":{"x":10,"y":20}}.
std::string drag_payload(const char* type, const std::vector<std::string>& paths, int x, int y) {
    return fmt::format("{{\"type\":{},\"paths\":{},\"position\":{{\"x\":{},\"y\":{}}}}}", model::quote_json(type),
                       lib::json_string_array(paths), x, y);
}

gboolean emit_leave(gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    // The source ends with this call, so its id is forgotten first; on_drag_motion would otherwise
    // try to remove a source that no longer exists.
    s.drag.leave_source = 0;
    if (s.drag.inside && !s.drag.dropping) {
        s.drag.inside = false;
        s.ctx.emit_event("drag-drop", "{\"type\":\"leave\",\"paths\":[],\"position\":null}");
    }
    return G_SOURCE_REMOVE;
}

// Sends "enter" once per visit and "over" on each motion, the first included. The paths stay empty
// here, since the file list is only fetched on a drop. Drags without a URI list return FALSE and
// go on to WebKit's own handling.
gboolean on_drag_motion(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, guint time, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    if (!offers_uri_list(ctx)) return FALSE;
    // A motion while a leave is pending means the pointer is still over the window, so the page is
    // never told of that leave.
    if (s.drag.leave_source) {
        g_source_remove(s.drag.leave_source);
        s.drag.leave_source = 0;
    }
    if (!s.drag.inside) {
        s.drag.inside = true;
        s.drag.dropping = false;
        s.ctx.emit_event("drag-drop", drag_payload("enter", {}, x, y));
    }
    s.ctx.emit_event("drag-drop", drag_payload("over", {}, x, y));
    // The drag source has to be told that a drop would be accepted. The emission is stopped below,
    // so the web view's own handler will not do it.
    gdk_drag_status(ctx, GDK_ACTION_COPY, time);
    g_signal_stop_emission_by_name(w, "drag-motion");
    return TRUE;
}

// Does not report the leave at once but gives a drop 80 ms to follow. If the drop signal comes
// after 5 ms, it sets dropping and the timer finds nothing to report; if none comes, emit_leave
// clears inside and tells the page.
void on_drag_leave(GtkWidget* w, GdkDragContext* ctx, guint, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    if (!s.drag.inside || !offers_uri_list(ctx)) return;
    // GTK sends a leave before every drop: only a leave without a drop follows counts.
    if (!s.drag.leave_source) s.drag.leave_source = g_timeout_add(80, emit_leave, &s);
    g_signal_stop_emission_by_name(w, "drag-leave");
}

gboolean on_drag_drop(GtkWidget* w, GdkDragContext* ctx, gint, gint, guint time, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    if (!offers_uri_list(ctx)) return FALSE;
    // Set before the data is requested, because on_drag_data_received uses this flag to tell its
    // own request from one made by the web view.
    s.drag.dropping = true;
    gtk_drag_get_data(w, ctx, gdk_atom_intern_static_string("text/uri-list"), time);
    g_signal_stop_emission_by_name(w, "drag-drop");
    return TRUE;
}

void on_drag_data_received(GtkWidget* w, GdkDragContext* ctx, gint x, gint y, GtkSelectionData* sel, guint, guint time,
                           gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    if (!s.drag.dropping) return;
    // Both flags are cleared before the event goes out, so a leave timer still running finds
    // inside false and sends no "leave" after the "drop".
    s.drag.dropping = false;
    s.drag.inside = false;
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(sel)) {
        for (gchar** u = uris; *u; ++u) {
            // Gives null for addresses that are not local files, such as a dragged https link;
            // these are left out, so the "drop" event can carry an empty path list.
            if (gchar* p = g_filename_from_uri(*u, nullptr, nullptr)) {
                // File names on Linux are plain bytes and need not be UTF-8, while the event
                // payload is JSON text.
                paths.push_back(model::lossy_utf8(p));
                g_free(p);
            }
        }
        g_strfreev(uris);
    }
    s.ctx.emit_event("drag-drop", drag_payload("drop", paths, x, y));
    // The FALSE tells the source not to delete its data, so dropped files stay where they are.
    gtk_drag_finish(ctx, TRUE, FALSE, time);
    g_signal_stop_emission_by_name(w, "drag-data-received");
}

}  // namespace

// Builds the web context, the script bridge and the view, in that order, and then starts the load.
// The handlers get the address of the Shell, so it must stay in place for as long as the view
// lives. The new view is returned and not stored in s.view; that is left to the caller, and
// on_invoke, emit_to_page and attach_drop_handling depend on it.
model::Result<WebKitWebView*> create_web_view(Shell& s) {
    const std::string web_dir = s.data_dir + "/webview";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/org.vorlumen.Vorlumen/webview";
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", web_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    WebKitWebContext* wc = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    if (!wc) return model::err("the web context could not be created");
    s.web_context = wc;
    webkit_web_context_set_cache_model(wc, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Has to be registered before the load at the end, which already uses this scheme.
    webkit_web_context_register_uri_scheme(wc, "app", on_app_scheme, &s, nullptr);
    WebKitSecurityManager* sm = webkit_web_context_get_security_manager(wc);
    webkit_security_manager_register_uri_scheme_as_secure(sm, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, "app");
    if (s.automation) {
        webkit_web_context_set_automation_allowed(wc, TRUE);
        g_signal_connect(wc, "automation-started", G_CALLBACK(on_automation_started), &s);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "invoke", nullptr))
        return model::err("the command bridge could not be registered");
    // The name after "::" must match the handler registered above and the messageHandlers.invoke
    // used by the scripts.
    g_signal_connect(ucm, "script-message-with-reply-received::invoke", G_CALLBACK(on_invoke), &s);
    WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, bridge);
    webkit_user_script_unref(bridge);
    // Under automation the page keeps the browser's own alert and confirm, so that WebDriver sees
    // real dialogs to answer.
    if (!s.automation) {
        WebKitUserScript* script =
            webkit_user_script_new(kDialogScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(ucm, script);
        webkit_user_script_unref(script);
    }

    // These properties can only be set while the view is being constructed, which is why the
    // context and the content manager with its scripts are prepared first.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", wc, "user-content-manager", ucm,
                                              "is-controlled-by-automation", s.automation ? TRUE : FALSE, nullptr));
    g_object_unref(ucm);
    if (!view) return model::err("the web view could not be created");
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &s);
    g_signal_connect(view, "create", G_CALLBACK(on_create), &s);
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), &s);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &s);
    g_signal_connect(view, "close", G_CALLBACK(on_close), &s);
    // Comes last so that the signal handlers and the scripts for document start are in place
    // before the page begins to load.
    webkit_web_view_load_uri(view, "app://localhost/index.html");
    return view;
}

// Needs s.view to be set. These handlers run before the web view's built-in ones, which is what
// lets them stop the emission for file drags.
void attach_drop_handling(Shell& s) {
    GtkWidget* w = GTK_WIDGET(s.view);
    g_signal_connect(w, "drag-motion", G_CALLBACK(on_drag_motion), &s);
    g_signal_connect(w, "drag-leave", G_CALLBACK(on_drag_leave), &s);
    g_signal_connect(w, "drag-drop", G_CALLBACK(on_drag_drop), &s);
    g_signal_connect(w, "drag-data-received", G_CALLBACK(on_drag_data_received), &s);
}

// Runs a call such as window.__vrlEmit("drag-drop",{"type":"leave"}) in the page. The name is
// quoted here, but the payload is inserted as it is and must already be valid JSON. An event sent
// before the page has defined __vrlEmit is dropped silently, and no result is waited for.
void emit_to_page(Shell& s, const std::string& name, const std::string& payload_json) {
    if (!s.view) return;
    const std::string js =
        fmt::format("window.__vrlEmit&&window.__vrlEmit({},{});", model::quote_json(name), payload_json);
    webkit_web_view_evaluate_javascript(s.view, js.c_str(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

}  // namespace vrl::shell
