/*
 * Pins the application menu as data: trees come from the menu builders, are flattened to text or
 * to lists of ids by the helpers here, and are compared with literal tables. The depth-first order
 * of walk and outline is the order in which the entries read from top to bottom. Later tests take
 * the built tree further: they change check marks in a local copy, translate accelerators to GTK
 * syntax and sort the ids into actions. The comparisons use plain structs and strings, without a
 * window.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/menu.hpp"

using namespace vrl::lib;

namespace {

// Calls fn on a node before going into its children. Submenu nodes are the only ones descended
// into, so children hung on another kind would go unseen. An empty tree calls nothing.
void walk(const MenuTree& items, const std::function<void(const MenuNode&)>& fn) {
    for (const MenuNode& n : items) {
        fn(n);
        if (n.kind == MenuKind::Submenu) walk(n.children, fn);
    }
}

// The ids come out in walk order, so an expected list must follow the menu's order and not the
// order in which the marks were set. A checked flag on a node of another kind is not counted.
std::vector<std::string> checked_ids(const MenuTree& t) {
    std::vector<std::string> out;
    walk(t, [&](const MenuNode& n) {
        if (n.kind == MenuKind::Check && n.checked) out.push_back(n.id);
    });
    return out;
}

// With no default label, a compiler that warns about switches can point at an enumerator that has
// no case. At run time such a value leaves the switch and shows up in the outline as std-?.
const char* standard_name(StandardItem s) {
    switch (s) {
        case StandardItem::Cut: return "cut";
        case StandardItem::Copy: return "copy";
        case StandardItem::Paste: return "paste";
        case StandardItem::SelectAll: return "select-all";
        case StandardItem::Minimize: return "minimize";
        case StandardItem::Maximize: return "maximize";
        case StandardItem::Quit: return "quit";
    }
    return "?";
}

// One line per entry: the whole tree as text, so a table compares at a glance.
std::string outline(const MenuTree& t, int depth = 0) {
    std::string out;
    for (const MenuNode& n : t) {
        // Two spaces per level: the top menus have none, their entries two and the grid sizes
        // four, which is why the lines of kGridSizes start with four spaces.
        out += std::string(depth * 2, ' ');
        // The kind decides which fields reach the text. A separator shows neither id nor text, a
        // submenu no id, and a standard item its role in place of an id, so a changed id on one of
        // these would not fail a comparison.
        switch (n.kind) {
            case MenuKind::Separator: out += "---"; break;
            case MenuKind::Submenu: out += "[" + n.text + "]"; break;
            case MenuKind::Standard: out += std::string("std-") + standard_name(n.standard) + ":" + n.text; break;
            // The parentheses are needed: without them the concatenation would belong to the
            // second branch alone, and a ticked entry would be written as "[x] " with no id and no
            // text.
            case MenuKind::Check: out += (n.checked ? "[x] " : "[ ] ") + n.id + " " + n.text; break;
            case MenuKind::Item: out += n.id + " " + n.text; break;
        }
        // Appended whatever the kind, so a standard item can read "std-cut:Cut <CmdOrCtrl+X>",
        // while std-quit, which has no accelerator, ends after its text.
        if (!n.accel.empty()) out += " <" + n.accel + ">";
        out += "\n";
        // The submenu's own line has ended by now, so its children follow below it, one level
        // deeper. An empty submenu adds nothing.
        if (n.kind == MenuKind::Submenu) out += outline(n.children, depth + 1);
    }
    return out;
}

// The grid sizes are the same in both languages.
const std::string kGridSizes =
    "    [ ] grid_1 1 mm\n"
    "    [ ] grid_2 2 mm\n"
    "    [x] grid_5 5 mm\n"
    "    [ ] grid_10 10 mm\n"
    "    [ ] grid_20 20 mm\n"
    "    [ ] grid_50 50 mm\n"
    "    ---\n"
    "    [ ] grid_in_3 \u215B\u2033 (3.2 mm)\n"
    "    [ ] grid_in_6 \u00BC\u2033 (6.4 mm)\n"
    "    [ ] grid_in_13 \u00BD\u2033 (12.7 mm)\n"
    "    [ ] grid_in_25 1\u2033 (25.4 mm)\n"
    "    [ ] grid_in_51 2\u2033 (50.8 mm)\n";

}  // namespace

// The literal fixes texts, ids, accelerators, separators, order and initial marks at once, so a
// change to the menu has to be repeated here and in the English table. The + around kGridSizes
// works because that is a std::string; two bare literals could not be added.
TEST(Menu, GermanTreeHasEveryEntryInOrder) {
    const std::string expected =
        "[Datei]\n"
        "  open_image Bilder öffnen… <CmdOrCtrl+O>\n"
        "  ---\n"
        "  remove_image Bild entfernen <Backspace>\n"
        "  clear_all Alle Bilder entfernen <CmdOrCtrl+D>\n"
        "  ---\n"
        "  export Exportieren <CmdOrCtrl+E>\n"
        "  ---\n"
        "  settings Einstellungen… <CmdOrCtrl+,>\n"
        "  ---\n"
        "  std-quit:Vorlumen beenden\n"
        "[Bearbeiten]\n"
        "  undo Widerrufen <CmdOrCtrl+Z>\n"
        "  redo Wiederholen <CmdOrCtrl+Shift+Z>\n"
        "  ---\n"
        "  std-cut:Ausschneiden <CmdOrCtrl+X>\n"
        "  std-copy:Kopieren <CmdOrCtrl+C>\n"
        "  std-paste:Einfügen <CmdOrCtrl+V>\n"
        "  std-select-all:Alles auswählen <CmdOrCtrl+A>\n"
        "[Ansicht]\n"
        "  mode_single Einzelbild <CmdOrCtrl+1>\n"
        "  mode_multipanel Mehrteilig <CmdOrCtrl+2>\n"
        "  mode_collage Collage <CmdOrCtrl+3>\n"
        "  ---\n"
        "  view_source Quellbild <CmdOrCtrl+8>\n"
        "  view_print Druckvorschau <CmdOrCtrl+9>\n"
        "  view_assembly Montage <CmdOrCtrl+0>\n"
        "  ---\n"
        "  [ ] toggle_grid Raster einblenden <CmdOrCtrl+R>\n"
        "  [Rastergrösse]\n" +
        kGridSizes +
        "  [x] snap_grid Am Raster einrasten <CmdOrCtrl+Alt+G>\n"
        "  [x] snap_edges An Kanten einrasten <CmdOrCtrl+U>\n"
        "  ---\n"
        "  toggle_sidebar Seitenleiste ein-/ausblenden <CmdOrCtrl+B>\n"
        "[Fenster]\n"
        "  std-minimize:Minimieren\n"
        "  std-maximize:Vergrössern\n"
        "  ---\n"
        "  fullscreen Vollbild <CmdOrCtrl+Shift+F>\n"
        "[Hilfe]\n"
        "  help_guide Benutzeranleitung\n"
        "  help_faq Hilfe & FAQ\n"
        "  ---\n"
        "  help_website Website\n"
        "  ---\n"
        "  about Über Vorlumen\n";
    // A caller that names no language gets the German tree, the same as one that asks for "de".
    EXPECT_EQ(outline(build_app_menu()), expected);
    EXPECT_EQ(outline(build_localized_menu("de")), expected);
}

// Ids, accelerators, order and marks match the German table and only the texts differ, so code
// that acts on an id does not need to know the language.
TEST(Menu, EnglishOnlyForExactlyEn) {
    const std::string expected =
        "[File]\n"
        "  open_image Open Images\u2026 <CmdOrCtrl+O>\n"
        "  ---\n"
        "  remove_image Remove Image <Backspace>\n"
        "  clear_all Remove All Images <CmdOrCtrl+D>\n"
        "  ---\n"
        "  export Export <CmdOrCtrl+E>\n"
        "  ---\n"
        "  settings Settings\u2026 <CmdOrCtrl+,>\n"
        "  ---\n"
        "  std-quit:Quit Vorlumen\n"
        "[Edit]\n"
        "  undo Undo <CmdOrCtrl+Z>\n"
        "  redo Redo <CmdOrCtrl+Shift+Z>\n"
        "  ---\n"
        "  std-cut:Cut <CmdOrCtrl+X>\n"
        "  std-copy:Copy <CmdOrCtrl+C>\n"
        "  std-paste:Paste <CmdOrCtrl+V>\n"
        "  std-select-all:Select All <CmdOrCtrl+A>\n"
        "[View]\n"
        "  mode_single Single Image <CmdOrCtrl+1>\n"
        "  mode_multipanel Multi-Panel <CmdOrCtrl+2>\n"
        "  mode_collage Collage <CmdOrCtrl+3>\n"
        "  ---\n"
        "  view_source Source Image <CmdOrCtrl+8>\n"
        "  view_print Print Preview <CmdOrCtrl+9>\n"
        "  view_assembly Assembly <CmdOrCtrl+0>\n"
        "  ---\n"
        "  [ ] toggle_grid Show Grid <CmdOrCtrl+R>\n"
        "  [Grid Size]\n" +
        kGridSizes +
        "  [x] snap_grid Snap to Grid <CmdOrCtrl+Alt+G>\n"
        "  [x] snap_edges Snap to Edges <CmdOrCtrl+U>\n"
        "  ---\n"
        "  toggle_sidebar Toggle Sidebar <CmdOrCtrl+B>\n"
        "[Window]\n"
        "  std-minimize:Minimize\n"
        "  std-maximize:Maximize\n"
        "  ---\n"
        "  fullscreen Fullscreen <CmdOrCtrl+Shift+F>\n"
        "[Help]\n"
        "  help_guide User Guide\n"
        "  help_faq Help & FAQ\n"
        "  ---\n"
        "  help_website Website\n"
        "  ---\n"
        "  about About Vorlumen\n";
    EXPECT_EQ(outline(build_localized_menu("en")), expected);

    // The code is compared whole and with its case: "EN" and "en " with a trailing space get the
    // German tree, just like an empty or unknown language.
    for (const char* other : {"EN", "de", "", "fr", "en "})
        EXPECT_EQ(outline(build_localized_menu(other)), outline(build_app_menu())) << other;
}

// The quit entry can also be built by itself. Its texts must equal those of the std-quit lines in
// the two tables above.
TEST(Menu, QuitItemIsStandardInBothLanguages) {
    EXPECT_EQ(build_quit_item("de").kind, MenuKind::Standard);
    EXPECT_EQ(build_quit_item("de").standard, StandardItem::Quit);
    EXPECT_EQ(build_quit_item("de").text, "Vorlumen beenden");
    EXPECT_EQ(build_quit_item("en").text, "Quit Vorlumen");
}

// The result tells whether a check entry with that id was found, and no other entry is touched.
// Ticking grid_in_13 leaves grid_5 ticked, so a caller that wants a single grid size marked must
// clear the old one itself.
TEST(Menu, SetCheckedFindsOnlyCheckItemsDepthFirst) {
    MenuTree t = build_app_menu();
    EXPECT_TRUE(set_menu_item_checked(t, "grid_in_13", true));
    EXPECT_EQ(checked_ids(t), (std::vector<std::string>{"grid_5", "grid_in_13", "snap_grid", "snap_edges"}));
    EXPECT_TRUE(set_menu_item_checked(t, "grid_5", false));
    EXPECT_TRUE(set_menu_item_checked(t, "toggle_grid", true));
    // toggle_grid was set last but is listed first, because it stands before the grid sizes in the
    // tree.
    EXPECT_EQ(checked_ids(t), (std::vector<std::string>{"toggle_grid", "grid_in_13", "snap_grid", "snap_edges"}));

    // The outline contains the marks, so equal text before and after shows that the three refused
    // calls ticked nothing.
    const std::string before = outline(t);
    EXPECT_FALSE(set_menu_item_checked(t, "open_image", true));  // a plain item
    EXPECT_FALSE(set_menu_item_checked(t, "no_such_item", true));
    EXPECT_FALSE(set_menu_item_checked(t, "", true));
    EXPECT_EQ(outline(t), before);

    // A rebuilt menu starts from the initial marks.
    EXPECT_EQ(checked_ids(build_localized_menu("en")), (std::vector<std::string>{"grid_5", "snap_grid", "snap_edges"}));
}

// Modifiers turn into bracketed names and a letter key into lower case, so CmdOrCtrl+Shift+Z gives
// <Primary><Shift>z. An empty result stands for an accelerator that cannot be read, be it for a
// missing key, an unknown modifier such as Hyper or an unknown key name.
TEST(Menu, AcceleratorsInGtkSyntax) {
    // The two cases ending in plus differ by one character: in "CmdOrCtrl++" the second plus is
    // the key itself, while "CmdOrCtrl+" stops at the separator and has no key.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"CmdOrCtrl+O", "<Primary>o"},
        {"CmdOrCtrl+,", "<Primary>comma"},
        {"CmdOrCtrl+Shift+Z", "<Primary><Shift>z"},
        {"CmdOrCtrl+Alt+G", "<Primary><Alt>g"},
        {"CmdOrCtrl+0", "<Primary>0"},
        {"CmdOrCtrl+Shift+F", "<Primary><Shift>f"},
        {"Backspace", "BackSpace"},
        {"F11", "F11"},
        {"CmdOrCtrl++", "<Primary>plus"},
        {"", ""},
        {"CmdOrCtrl+", ""},
        {"Hyper+X", ""},
        {"CmdOrCtrl+Nope", ""},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(accelerator_to_gtk(in), want) << in;

    EXPECT_TRUE(binds_natively("CmdOrCtrl+R"));
    EXPECT_TRUE(binds_natively("CmdOrCtrl+Alt+G"));
    EXPECT_TRUE(binds_natively("F11"));
    // Plain keys stay with the page, where text fields need them.
    EXPECT_FALSE(binds_natively("Backspace"));
    // Shift alone does not make a shortcut, since Shift+A is how a capital letter is typed.
    EXPECT_FALSE(binds_natively("Shift+A"));
    EXPECT_FALSE(binds_natively(""));

    // Every accelerator of the menu is readable.
    walk(build_app_menu(), [](const MenuNode& n) {
        // Entries without an accelerator are passed over, because for them an empty translation is
        // the right one.
        if (!n.accel.empty()) {
            EXPECT_NE(accelerator_to_gtk(n.accel), "") << n.accel;
        }
    });
}

TEST(Menu, EventsByIdAndHelpPages) {
    int to_page = 0;
    walk(build_app_menu(), [&](const MenuNode& n) {
        if (n.kind != MenuKind::Item && n.kind != MenuKind::Check) return;
        const MenuAction a = classify_menu_event(n.id);
        // Fullscreen and the help entries have actions of their own; the remaining ids, settings
        // and about among them, go to the page. A search with rfind from position 0 can match only
        // at the start, which makes it a prefix test.
        if (n.id == "fullscreen") EXPECT_EQ(a, MenuAction::ToggleFullscreen);
        else if (n.id.rfind("help_", 0) == 0) EXPECT_EQ(a, MenuAction::OpenHelp) << n.id;
        else {
            EXPECT_EQ(a, MenuAction::EmitToPage) << n.id;
            ++to_page;
        }
    });
    // File gives 5, Edit 2, View 21 and Help 1 (about). The 21 are three modes, three views,
    // toggle_grid, eleven grid sizes, two snap entries and toggle_sidebar. A new entry that goes
    // to the page must raise this number.
    EXPECT_EQ(to_page, 29);
    // An id that is not in the menu is dropped instead of being sent on, and case counts:
    // "Settings" is not "settings".
    EXPECT_EQ(classify_menu_event("unknown"), MenuAction::Nothing);
    EXPECT_EQ(classify_menu_event("Settings"), MenuAction::Nothing);

    const std::string base = "https://help.example";
    // The guide has one page per language, the FAQ a single page for both, and the website entry
    // yields the base address itself.
    EXPECT_EQ(help_url(base, "help_guide", "de"), "https://help.example/anleitung.html");
    EXPECT_EQ(help_url(base, "help_guide", "en"), "https://help.example/en/guide.html");
    EXPECT_EQ(help_url(base, "help_guide", "fr"), "https://help.example/en/guide.html");  // German menu, English guide
    EXPECT_EQ(help_url(base, "help_faq", "en"), "https://help.example/hilfe.html");
    EXPECT_EQ(help_url(base, "help_faq", "de"), "https://help.example/hilfe.html");
    EXPECT_EQ(help_url(base, "help_website", "en"), "https://help.example");
    // A base that already ends in a slash must not lead to a double slash.
    EXPECT_EQ(help_url(base + "/", "help_faq", "de"), "https://help.example/hilfe.html");
    // An id without a help page gives no address at all, not the bare base.
    EXPECT_EQ(help_url(base, "about", "de"), std::nullopt);
}
