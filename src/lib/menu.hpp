#pragma once
// The application menu as plain data: built here in German or English, mirrored into GTK by the shell.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrl::lib {

enum class MenuKind { Item, Check, Separator, Submenu, Standard };

// Entries whose action the shell performs itself.
enum class StandardItem { Cut, Copy, Paste, SelectAll, Minimize, Maximize, Quit };

struct MenuNode {
    MenuKind kind = MenuKind::Item;
    std::string id;     // items and check items only
    std::string text;   // label; standard items carry their localised text too
    std::string accel;  // accelerator text such as "CmdOrCtrl+O"; empty for none
    bool checked = false;
    StandardItem standard = StandardItem::Quit;
    std::vector<MenuNode> children;  // submenus only
};

// The menu bar: the five top-level submenus.
using MenuTree = std::vector<MenuNode>;

// English for exactly "en", German for anything else.
MenuTree build_localized_menu(std::string_view lang);
// The German menu of the start.
MenuTree build_app_menu();
// The Quit entry in the given menu's language.
MenuNode build_quit_item(std::string_view lang);

// Sets the first check item with this id (depth first); false when there is none.
bool set_menu_item_checked(MenuTree& items, std::string_view id, bool checked);
// The first check item with this id, or null.
const MenuNode* find_check_item(const MenuTree& items, std::string_view id);

// "CmdOrCtrl+Shift+Z" -> "<Primary><Shift>z"; empty when the text cannot be read.
std::string accelerator_to_gtk(std::string_view accel);
// Whether the shell binds the accelerator as a window shortcut. A key without Ctrl or Alt
// (Backspace) would be taken away from the page's text fields, so the page handles it itself.
bool binds_natively(std::string_view accel);

// What a menu selection does.
enum class MenuAction { EmitToPage, ToggleFullscreen, OpenHelp, Nothing };
MenuAction classify_menu_event(std::string_view id);

// The help page a help item opens: base + path; nothing for other ids.
std::optional<std::string> help_url(std::string_view base, std::string_view id, std::string_view lang);

}  // namespace vrl::lib
