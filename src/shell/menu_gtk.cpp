// The menu tree mirrored into one GMenu bar with application actions.
#include <string>

#include "lib/menu.hpp"
#include "model/json.hpp"
#include "shell/shell.hpp"

namespace vrl::shell {
namespace {

using lib::MenuKind;
using lib::MenuNode;
using lib::StandardItem;

// GAction names allow no underscore.
std::string action_name(const std::string& id) {
    // An id such as zoom_in becomes zoom-in. Two ids that differ just in this would share one
    // action, so ids must stay distinct after the change.
    std::string n = id;
    for (char& c : n)
        if (c == '_') c = '-';
    return n;
}

// Fixed names, shared by add_actions, fill and on_standard_activate. A name changed here must
// change in that handler too, since it compares the text.
const char* standard_action(StandardItem which) {
    switch (which) {
        case StandardItem::Cut: return "std-cut";
        case StandardItem::Copy: return "std-copy";
        case StandardItem::Paste: return "std-paste";
        case StandardItem::SelectAll: return "std-select-all";
        case StandardItem::Minimize: return "std-minimize";
        case StandardItem::Maximize: return "std-maximize";
        case StandardItem::Quit: return "std-quit";
    }
    return "std-quit";
}

// Keeps the id as the menu tree spells it, because the action name has lost its underscores and
// cannot be turned back.
struct ActionData {
    Shell* shell;
    std::string id;
};

void handle_menu_event(Shell& s, const std::string& id) {
    switch (lib::classify_menu_event(id)) {
        case lib::MenuAction::EmitToPage: s.ctx.emit_event("menu-action", model::quote_json(id)); break;
        case lib::MenuAction::ToggleFullscreen: toggle_fullscreen(s); break;
        case lib::MenuAction::OpenHelp: {
            // The language is copied under the lock, which is released before the browser is
            // started.
            std::string lang = "de";
            if (s.ctx.app_lang) {
                std::lock_guard lock(s.ctx.app_lang->mutex);
                lang = s.ctx.app_lang->lang;
            }
            // Without a URL for this id the click has no effect.
            if (auto url = lib::help_url(s.help_base, id, lang)) open_uri_externally(*url);
            break;
        }
        case lib::MenuAction::Nothing: break;
    }
}

void on_item_activate(GSimpleAction*, GVariant*, gpointer data) {
    auto* d = static_cast<ActionData*>(data);
    handle_menu_event(*d->shell, d->id);
}

// GSimpleAction toggles a boolean state by itself only while nothing is connected to "activate".
// With this handler connected, the flip has to happen here.
void on_check_activate(GSimpleAction* action, GVariant*, gpointer data) {
    auto* d = static_cast<ActionData*>(data);
    // A check item flips its own mark when chosen, as native check items do; the page then syncs.
    GVariant* state = g_action_get_state(G_ACTION(action));
    const bool now = !g_variant_get_boolean(state);
    g_variant_unref(state);
    g_simple_action_set_state(action, g_variant_new_boolean(now));
    // The tree gets the same mark before the event goes out, so whatever handles the event finds
    // tree and action in agreement.
    lib::set_menu_item_checked(d->shell->menu.tree, d->id, now);
    handle_menu_event(*d->shell, d->id);
}

void on_standard_activate(GSimpleAction* action, GVariant*, gpointer data) {
    auto& s = *static_cast<Shell*>(data);
    const std::string name = g_action_get_name(G_ACTION(action));
    // Quit comes before the window test, so it works without a window. The geometry is saved
    // first, while the application is still running.
    if (name == "std-quit") {
        save_geometry(s);
        g_application_quit(G_APPLICATION(s.app));
        return;
    }
    if (!s.window) return;
    if (name == "std-minimize") {
        gtk_window_iconify(s.window);
    } else if (name == "std-maximize") {
        if (gtk_window_is_maximized(s.window)) gtk_window_unmaximize(s.window);
        else gtk_window_maximize(s.window);
    } else if (s.view) {
        // Minimize, maximize and quit are dealt with above, so the last case of this chain stands
        // for select all.
        const char* cmd = name == "std-cut"     ? WEBKIT_EDITING_COMMAND_CUT
                          : name == "std-copy"  ? WEBKIT_EDITING_COMMAND_COPY
                          : name == "std-paste" ? WEBKIT_EDITING_COMMAND_PASTE
                                                : WEBKIT_EDITING_COMMAND_SELECT_ALL;
        webkit_web_view_execute_editing_command(s.view, cmd);
    }
}

// Binds the key or clears the binding. An accelerator that is empty, not bound natively or not
// parsed leaves key at 0, and the empty list then removes any binding the action had.
void set_accel(Shell& s, const std::string& detailed, const std::string& accel) {
    const std::string gtk = lib::binds_natively(accel) ? lib::accelerator_to_gtk(accel) : std::string();
    guint key = 0;
    GdkModifierType mods{};
    if (!gtk.empty()) gtk_accelerator_parse(gtk.c_str(), &key, &mods);
    const char* none[] = {nullptr};
    const char* one[] = {gtk.c_str(), nullptr};
    gtk_application_set_accels_for_action(s.app, detailed.c_str(), key ? one : none);
}

// Creates the actions once; the same names serve both languages.
void add_actions(Shell& s, const lib::MenuTree& items) {
    for (const MenuNode& n : items) {
        if (n.kind == MenuKind::Submenu) {
            add_actions(s, n.children);
        } else if (n.kind == MenuKind::Item || n.kind == MenuKind::Check) {
            const std::string name = action_name(n.id);
            // A name already registered is skipped, so a repeated item shares the first action and
            // the data connected to it.
            if (g_action_map_lookup_action(G_ACTION_MAP(s.app), name.c_str())) continue;
            GSimpleAction* a = n.kind == MenuKind::Check ? g_simple_action_new_stateful(
                                                               name.c_str(), nullptr, g_variant_new_boolean(n.checked))
                                                         : g_simple_action_new(name.c_str(), nullptr);
            auto* data = new ActionData{&s, n.id};  // lives as long as the application
            g_signal_connect(a, "activate",
                             G_CALLBACK(n.kind == MenuKind::Check ? on_check_activate : on_item_activate), data);
            g_action_map_add_action(G_ACTION_MAP(s.app), G_ACTION(a));
            // The action map holds its own reference, so the one from creation is given up.
            g_object_unref(a);
            set_accel(s, "app." + name, n.accel);
        } else if (n.kind == MenuKind::Standard) {
            const char* name = standard_action(n.standard);
            if (g_action_map_lookup_action(G_ACTION_MAP(s.app), name)) continue;
            GSimpleAction* a = g_simple_action_new(name, nullptr);
            g_signal_connect(a, "activate", G_CALLBACK(on_standard_activate), &s);
            g_action_map_add_action(G_ACTION_MAP(s.app), G_ACTION(a));
            g_object_unref(a);
            set_accel(s, std::string("app.") + name, n.accel);
        }
    }
}

// Fills `menu` from the tree; separators become sections as GMenu has none.
void fill(GMenu* menu, const lib::MenuTree& items) {
    // Items gather in this section until a separator or the end of the list. The lambda captures
    // the pointer by reference, so after each flush the loop goes on with the new section.
    GMenu* section = g_menu_new();
    auto flush = [&] {
        // Empty sections are dropped, so leading, trailing or doubled separators draw nothing: A,
        // separator, separator, B gives two sections, not three.
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0)
            g_menu_append_section(menu, nullptr, G_MENU_MODEL(section));
        g_object_unref(section);
        section = g_menu_new();
    };
    for (const MenuNode& n : items) {
        switch (n.kind) {
            case MenuKind::Separator: flush(); break;
            case MenuKind::Submenu: {
                GMenu* sub = g_menu_new();
                fill(sub, n.children);
                g_menu_append_submenu(section, n.text.c_str(), G_MENU_MODEL(sub));
                g_object_unref(sub);
                break;
            }
            case MenuKind::Item:
            case MenuKind::Check:
            case MenuKind::Standard: {
                // Must give the same name that add_actions registered. An entry whose action is
                // not found is shown greyed out.
                const std::string detailed =
                    "app." +
                    (n.kind == MenuKind::Standard ? std::string(standard_action(n.standard)) : action_name(n.id));
                GMenuItem* it = g_menu_item_new(n.text.c_str(), detailed.c_str());
                // Shown next to the label; a key the page handles itself (Backspace) is shown but not bound.
                const std::string gtk = lib::accelerator_to_gtk(n.accel);
                if (!gtk.empty()) g_menu_item_set_attribute(it, "accel", "s", gtk.c_str());
                g_menu_append_item(section, it);
                g_object_unref(it);
                break;
            }
        }
    }
    flush();
    // The last flush left a fresh empty section behind, which is released here.
    g_object_unref(section);
}

// Empties and refills the same GMenu instead of making a new one. The application and its window
// keep their link to the model and follow its changes. Top-level entries are all added as
// submenus.
void rebuild_bar(Shell& s) {
    g_menu_remove_all(s.menu.bar);
    for (const MenuNode& top : s.menu.tree) {
        GMenu* sub = g_menu_new();
        fill(sub, top.children);
        g_menu_append_submenu(s.menu.bar, top.text.c_str(), G_MENU_MODEL(sub));
        g_object_unref(sub);
    }
}

// Sets the state directly, which does not fire "activate", so a mark set from code does not come
// back as a menu event. Ids without an action are ignored.
void set_check_state(Shell& s, const std::string& id, bool checked) {
    GAction* a = g_action_map_lookup_action(G_ACTION_MAP(s.app), action_name(id).c_str());
    if (a && G_IS_SIMPLE_ACTION(a)) g_simple_action_set_state(G_SIMPLE_ACTION(a), g_variant_new_boolean(checked));
}

// The check actions take their marks from the tree.
void reset_check_states(Shell& s, const lib::MenuTree& items) {
    for (const MenuNode& n : items) {
        if (n.kind == MenuKind::Submenu) reset_check_states(s, n.children);
        else if (n.kind == MenuKind::Check) set_check_state(s, n.id, n.checked);
    }
}

// GtkApplication may bind "accel" attributes it finds in a bar; keys that the page handles itself
// stay unbound.
void unbind_page_keys(Shell& s, const lib::MenuTree& items) {
    for (const MenuNode& n : items) {
        if (n.kind == MenuKind::Submenu) unbind_page_keys(s, n.children);
        else if (n.kind == MenuKind::Item || n.kind == MenuKind::Check)
            set_accel(s, "app." + action_name(n.id), n.accel);
    }
}

}  // namespace

void prepare_menu_bar(Shell& s) {
    // A window shows the bar it found when it was made, so the bar exists (empty) before the window.
    if (s.menu.bar) return;
    s.menu.bar = g_menu_new();
    gtk_application_set_menubar(s.app, G_MENU_MODEL(s.menu.bar));
}

// The order counts: the actions exist before the bar refers to them, and the bindings are set
// again last, after the bar's "accel" attributes are in place.
void install_menu(Shell& s) {
    prepare_menu_bar(s);
    s.menu.tree = lib::build_app_menu();
    add_actions(s, s.menu.tree);
    rebuild_bar(s);
    unbind_page_keys(s, s.menu.tree);
}

// Replaces the tree and the labels but keeps the actions, which are found by id and not by text.
// Their marks are then set from the new tree, so that bar, tree and actions agree. Before the bar
// exists there is nothing to relabel.
void relabel_menu(Shell& s, const std::string& lang) {
    if (!s.menu.bar) return;
    s.menu.tree = lib::build_localized_menu(lang);
    rebuild_bar(s);
    reset_check_states(s, s.menu.tree);
}

void sync_menu_check(Shell& s, const std::string& id, bool checked) {
    // The tree is updated first, and if that reports failure the action is left alone, so the two
    // do not drift apart.
    if (!s.menu.bar || !lib::set_menu_item_checked(s.menu.tree, id, checked)) return;
    set_check_state(s, id, checked);
}

}  // namespace vrl::shell
