/*
 * Builds the menu bar as a tree of plain nodes and answers the questions that come up when it is
 * shown and used. One language flag, fixed at the start of a build, picks the texts, and each
 * build gives a fresh tree with the initial check marks. From then on the marks live in the tree
 * and are changed in place by id. Accelerators are stored as neutral text and turned into GTK's
 * form on request; that form also decides which of them are bound as window shortcuts. A selected
 * id is sorted into a page event, a fullscreen switch or a help page.
 */
#include "lib/menu.hpp"

#include <array>
#include <cctype>

namespace vrl::lib {
namespace {

// German comes first in each pick call; two swapped arguments would still compile and show the
// wrong language. The texts are literals, so the returned pointer needs no owner.
struct Texts {
    bool en;
    const char* pick(const char* de, const char* english) const { return en ? english : de; }
};

MenuNode item(std::string id, std::string text, std::string accel = {}) {
    MenuNode n;
    n.kind = MenuKind::Item;
    n.id = std::move(id);
    n.text = std::move(text);
    n.accel = std::move(accel);
    return n;
}

// Starts from item() and then changes the kind, because find_check looks at Check nodes only: an
// entry left as Item could not be ticked through set_menu_item_checked.
MenuNode check(std::string id, std::string text, bool on, std::string accel = {}) {
    MenuNode n = item(std::move(id), std::move(text), std::move(accel));
    n.kind = MenuKind::Check;
    n.checked = on;
    return n;
}

MenuNode separator() {
    MenuNode n;
    n.kind = MenuKind::Separator;
    return n;
}

// Leaves the id empty: the entry is told apart by `which`, and classify_menu_event gives Nothing
// for an empty id.
MenuNode standard(StandardItem which, std::string text, std::string accel = {}) {
    MenuNode n;
    n.kind = MenuKind::Standard;
    n.standard = which;
    n.text = std::move(text);
    n.accel = std::move(accel);
    return n;
}

MenuNode submenu(std::string text, std::vector<MenuNode> children) {
    MenuNode n;
    n.kind = MenuKind::Submenu;
    n.text = std::move(text);
    n.children = std::move(children);
    return n;
}

}  // namespace

MenuNode build_quit_item(std::string_view lang) {
    return standard(StandardItem::Quit, lang == "en" ? "Quit Vorlumen" : "Vorlumen beenden");
}

// The ids are the same in both languages, so lookups and events do not depend on `lang`. A rebuilt
// tree starts again with the marks written here (5 mm and both snaps on, grid hidden); marks
// changed in an older tree have to be set again on the new one.
MenuTree build_localized_menu(std::string_view lang) {
    const Texts t{lang == "en"};

    // One menu item a line, as the menu shows them.
    // clang-format off
    MenuNode file = submenu(t.pick("Datei", "File"), {
        item("open_image", t.pick("Bilder öffnen…", "Open Images…"), "CmdOrCtrl+O"),
        separator(),
        item("remove_image", t.pick("Bild entfernen", "Remove Image"), "Backspace"),
        item("clear_all", t.pick("Alle Bilder entfernen", "Remove All Images"), "CmdOrCtrl+D"),
        separator(),
        item("export", t.pick("Exportieren", "Export"), "CmdOrCtrl+E"),
        separator(),
        item("settings", t.pick("Einstellungen…", "Settings…"), "CmdOrCtrl+,"),
        separator(),
        build_quit_item(lang),
    });

    // GTK has no stock edit entries; these are the texts and keys its users expect.
    MenuNode edit = submenu(t.pick("Bearbeiten", "Edit"), {
        item("undo", t.pick("Widerrufen", "Undo"), "CmdOrCtrl+Z"),
        item("redo", t.pick("Wiederholen", "Redo"), "CmdOrCtrl+Shift+Z"),
        separator(),
        standard(StandardItem::Cut, t.pick("Ausschneiden", "Cut"), "CmdOrCtrl+X"),
        standard(StandardItem::Copy, t.pick("Kopieren", "Copy"), "CmdOrCtrl+C"),
        standard(StandardItem::Paste, t.pick("Einfügen", "Paste"), "CmdOrCtrl+V"),
        standard(StandardItem::SelectAll, t.pick("Alles auswählen", "Select All"), "CmdOrCtrl+A"),
    });

    // The number in a grid_in_ id is the size in millimetres rounded to a whole: 1/8 inch is 3.175
    // mm, labelled 3.2 and named grid_in_3; 2 inches are 50.8 mm, named grid_in_51. One size
    // starts checked.
    MenuNode grid = submenu(t.pick("Rastergrösse", "Grid Size"), {
        check("grid_1", "1 mm", false),
        check("grid_2", "2 mm", false),
        check("grid_5", "5 mm", true),
        check("grid_10", "10 mm", false),
        check("grid_20", "20 mm", false),
        check("grid_50", "50 mm", false),
        separator(),
        check("grid_in_3", "\u215B\u2033 (3.2 mm)", false),
        check("grid_in_6", "\u00BC\u2033 (6.4 mm)", false),
        check("grid_in_13", "\u00BD\u2033 (12.7 mm)", false),
        check("grid_in_25", "1\u2033 (25.4 mm)", false),
        check("grid_in_51", "2\u2033 (50.8 mm)", false),
    });

    // Takes over `grid`, which therefore has to be built before this menu and must not be used
    // after it.
    MenuNode view = submenu(t.pick("Ansicht", "View"), {
        item("mode_single", t.pick("Einzelbild", "Single Image"), "CmdOrCtrl+1"),
        item("mode_multipanel", t.pick("Mehrteilig", "Multi-Panel"), "CmdOrCtrl+2"),
        item("mode_collage", "Collage", "CmdOrCtrl+3"),
        separator(),
        item("view_source", t.pick("Quellbild", "Source Image"), "CmdOrCtrl+8"),
        item("view_print", t.pick("Druckvorschau", "Print Preview"), "CmdOrCtrl+9"),
        item("view_assembly", t.pick("Montage", "Assembly"), "CmdOrCtrl+0"),
        separator(),
        check("toggle_grid", t.pick("Raster einblenden", "Show Grid"), false, "CmdOrCtrl+R"),
        std::move(grid),
        check("snap_grid", t.pick("Am Raster einrasten", "Snap to Grid"), true, "CmdOrCtrl+Alt+G"),
        check("snap_edges", t.pick("An Kanten einrasten", "Snap to Edges"), true, "CmdOrCtrl+U"),
        separator(),
        item("toggle_sidebar", t.pick("Seitenleiste ein-/ausblenden", "Toggle Sidebar"), "CmdOrCtrl+B"),
    });

    // Fullscreen needs an id because it is recognised through classify_menu_event, while Minimize
    // and Maximize are recognised by their StandardItem.
    MenuNode window = submenu(t.pick("Fenster", "Window"), {
        standard(StandardItem::Minimize, t.pick("Minimieren", "Minimize")),
        standard(StandardItem::Maximize, t.pick("Vergrössern", "Maximize")),
        separator(),
        item("fullscreen", t.pick("Vollbild", "Fullscreen"), "CmdOrCtrl+Shift+F"),
    });

    // The help_ ids must match those in classify_menu_event and help_url; "about" goes to the page
    // instead.
    MenuNode help = submenu(t.pick("Hilfe", "Help"), {
        item("help_guide", t.pick("Benutzeranleitung", "User Guide")),
        item("help_faq", t.pick("Hilfe & FAQ", "Help & FAQ")),
        separator(),
        item("help_website", "Website"),
        separator(),
        item("about", t.pick("Über Vorlumen", "About Vorlumen")),
    });
    // clang-format on

    MenuTree bar;
    // The submenus are moved in one by one, since a braced list would copy each whole subtree.
    bar.reserve(5);
    bar.push_back(std::move(file));
    bar.push_back(std::move(edit));
    bar.push_back(std::move(view));
    bar.push_back(std::move(window));
    bar.push_back(std::move(help));
    return bar;
}

MenuTree build_app_menu() { return build_localized_menu("de"); }

namespace {

// Goes down into a submenu before looking at the entries after it. The result points into the
// tree, so it holds only until the vectors on the way to it are changed or destroyed.
MenuNode* find_check(MenuTree& items, std::string_view id) {
    for (MenuNode& n : items) {
        if (n.kind == MenuKind::Submenu) {
            if (MenuNode* hit = find_check(n.children, id)) return hit;
        } else if (n.kind == MenuKind::Check && n.id == id) {
            return &n;
        }
    }
    return nullptr;
}

}  // namespace

// Changes this one node and leaves its neighbours alone: going from 5 mm to 10 mm takes one call
// to set grid_10 and another to clear grid_5.
bool set_menu_item_checked(MenuTree& items, std::string_view id, bool checked) {
    MenuNode* n = find_check(items, id);
    if (!n) return false;
    n->checked = checked;
    return true;
}

const MenuNode* find_check_item(const MenuTree& items, std::string_view id) {
    // The cast only lets both lookups share find_check, which writes nothing; the node is const
    // again on return.
    return find_check(const_cast<MenuTree&>(items), id);
}

// Cuts the text at each plus sign, collecting modifiers until the last part, which is the key.
// "CmdOrCtrl+Shift+Z" is cut at positions 9 and 15: the first two parts give "<Primary><Shift>",
// and "Z" is lowered to "z".
std::string accelerator_to_gtk(std::string_view accel) {
    if (accel.empty()) return {};
    std::string mods;
    std::string key;
    size_t start = 0;
    while (start <= accel.size()) {
        size_t plus = accel.find('+', start);
        // A trailing "+" names the plus key itself ("CmdOrCtrl++").
        if (plus == start && plus + 1 == accel.size()) plus = std::string_view::npos;
        std::string_view part = accel.substr(start, plus == std::string_view::npos ? accel.npos : plus - start);
        const bool last = plus == std::string_view::npos;
        if (!last) {
            if (part == "CmdOrCtrl" || part == "CommandOrControl" || part == "Ctrl" || part == "Control") {
                mods += "<Primary>";
            } else if (part == "Shift") {
                mods += "<Shift>";
            } else if (part == "Alt" || part == "Option") {
                mods += "<Alt>";
            } else if (part == "Super" || part == "Meta") {
                mods += "<Super>";
            } else {
                // One unknown or empty part, as in "Ctrl++Z", rejects the whole text; dropping
                // just that part would bind a different shortcut.
                return {};
            }
            start = plus + 1;
            continue;
        }
        if (part.size() == 1) {
            // isalnum and tolower are undefined for negative values, which a plain char may have
            // for bytes above 127.
            const unsigned char c = static_cast<unsigned char>(part[0]);
            if (std::isalnum(c)) {
                key = std::string(1, static_cast<char>(std::tolower(c)));
            } else {
                // GTK knows punctuation keys by name: "CmdOrCtrl+," becomes "<Primary>comma". The
                // array size must equal the number of pairs, as a spare slot would hold a null
                // name.
                static constexpr std::array<std::pair<char, const char*>, 12> names{{
                    {',', "comma"},
                    {'.', "period"},
                    {'-', "minus"},
                    {'+', "plus"},
                    {'=', "equal"},
                    {'/', "slash"},
                    {';', "semicolon"},
                    {'\'', "apostrophe"},
                    {'[', "bracketleft"},
                    {']', "bracketright"},
                    {'\\', "backslash"},
                    {'`', "grave"},
                }};
                for (const auto& [ch, name] : names)
                    if (ch == part[0]) key = name;
                if (key.empty()) return {};
            }
        } else if (part == "Backspace") {
            key = "BackSpace";
        } else if (part == "Delete") {
            key = "Delete";
        } else if (part == "Enter" || part == "Return") {
            key = "Return";
        } else if (part == "Escape" || part == "Esc") {
            key = "Escape";
        } else if (part == "Tab") {
            key = "Tab";
        } else if (part == "Space") {
            key = "space";
        } else if (part.size() >= 2 && part.size() <= 3 && part[0] == 'F' &&
                   std::isdigit(static_cast<unsigned char>(part[1])) &&
                   (part.size() == 2 || std::isdigit(static_cast<unsigned char>(part[2])))) {
            // Function keys keep their capital F, which binds_natively relies on. A lone "F" has
            // one character and was already taken as a letter above.
            key = std::string(part);
        } else {
            // A text that ends after a modifier, such as "Shift+", also arrives here, with an
            // empty last part.
            return {};
        }
        break;
    }
    if (key.empty()) return {};
    return mods + key;
}

// Judges the GTK form, so all spellings of a modifier count alike and unreadable text is not
// bound. "CmdOrCtrl+O" gives "<Primary>o" and is bound; "Backspace" and "Shift+A" are not, because
// Shift alone does not count as a modifier here.
bool binds_natively(std::string_view accel) {
    const std::string gtk = accelerator_to_gtk(accel);
    if (gtk.empty()) return false;
    const bool modified = gtk.find("<Primary>") != std::string::npos || gtk.find("<Alt>") != std::string::npos ||
                          gtk.find("<Super>") != std::string::npos;
    // Letters were lowered and no other key name begins with a capital F, so this matches function
    // keys alone.
    const bool function_key = gtk.size() >= 2 && gtk[0] == 'F' && std::isdigit(static_cast<unsigned char>(gtk[1]));
    return modified || function_key;
}

MenuAction classify_menu_event(std::string_view id) {
    // A new menu item meant for the page needs its id here, or selecting it does nothing. The size
    // must equal the number of ids: a spare slot would be an empty view and match an empty id.
    static constexpr std::array<std::string_view, 29> to_page{
        "open_image",    "remove_image", "clear_all",       "export",         "settings",    "undo",
        "redo",          "mode_single",  "mode_multipanel", "mode_collage",   "view_source", "view_print",
        "view_assembly", "toggle_grid",  "grid_1",          "grid_2",         "grid_5",      "grid_10",
        "grid_20",       "grid_50",      "grid_in_3",       "grid_in_6",      "grid_in_13",  "grid_in_25",
        "grid_in_51",    "snap_grid",    "snap_edges",      "toggle_sidebar", "about",
    };
    for (std::string_view known : to_page)
        if (id == known) return MenuAction::EmitToPage;
    if (id == "fullscreen") return MenuAction::ToggleFullscreen;
    if (id == "help_guide" || id == "help_faq" || id == "help_website") return MenuAction::OpenHelp;
    return MenuAction::Nothing;
}

// Trailing slashes are dropped from the base first, so a base with or without one gives a single
// slash before the page name. The FAQ page is the same for each language.
std::optional<std::string> help_url(std::string_view base, std::string_view id, std::string_view lang) {
    std::string root(base);
    while (!root.empty() && root.back() == '/') root.pop_back();
    if (id == "help_guide") return root + (lang == "de" ? "/anleitung.html" : "/en/guide.html");
    if (id == "help_faq") return root + "/hilfe.html";
    // The website item gets the base as it was given, trailing slashes included.
    if (id == "help_website") return std::string(base);
    return std::nullopt;
}

}  // namespace vrl::lib
