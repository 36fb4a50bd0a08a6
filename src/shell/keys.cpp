// Keys the page may take before the menu: while the collage editor holds the keyboard, Ctrl+D and
// Ctrl+A go to the web view first. A key the page leaves alone comes back from WebKit unhandled
// and then reaches the menu's accelerators as usual.
#include "shell/shell.hpp"

namespace vrl::shell {
namespace {

bool offered_to_page(const GdkEventKey* ev) {
    const guint mods = ev->state & gtk_accelerator_get_default_mod_mask();
    if (mods != GDK_CONTROL_MASK) return false;
    const guint key = gdk_keyval_to_lower(ev->keyval);
    return key == GDK_KEY_d || key == GDK_KEY_a;
}

gboolean on_window_key(GtkWidget* w, GdkEventKey* ev, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    if (!s.page_holds_keys || !s.view || !offered_to_page(ev)) return FALSE;
    // To the focused view and its parents; FALSE lets the window's own handler (the accelerators) run.
    return gtk_window_propagate_key_event(GTK_WINDOW(w), ev);
}

}  // namespace

void attach_page_keys(Shell& s) {
    // Connected before the window's class handler, which would fire the accelerators first.
    g_signal_connect(s.window, "key-press-event", G_CALLBACK(on_window_key), &s);
}

void set_page_keys(Shell& s, JSCValue* args, PluginReply reply) {
    bool held = false;
    if (args && jsc_value_is_object(args) && jsc_value_object_has_property(args, "held")) {
        JSCValue* v = jsc_value_object_get_property(args, "held");
        held = jsc_value_is_boolean(v) && jsc_value_to_boolean(v);
        g_object_unref(v);
    }
    s.page_holds_keys = held;
    reply(true, "null");
}

}  // namespace vrl::shell
