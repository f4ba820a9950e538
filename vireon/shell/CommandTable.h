#pragma once
// The commands of the main window in one table: the menu and toolbar text of each
// command id, its tooltip and who carries it out. The menus, the toolbar and the
// routing of the main frame are all built from it, and tests walk it.
#include <span>

namespace vireon {

enum class CommandTarget {
    RecordList,   // forwarded to the record list pane (CFileList::HandleCommand)
    Frame,        // the frame's own command (the analysis settings)
    Application,  // the About box
    DropDown,     // a toolbar button that only drops its menu
    Disabled,     // shown, never enabled
    Exit,         // closes the main window
};

struct CommandEntry {
    int id;
    const char* text;     // menu or toolbar text
    const char* toolTip;  // also the status-bar prompt and the command's name in messages
    CommandTarget target;
    int forwardId;         // RecordList: the record-list command run (normally `id`)
    const char* shortcut;  // empty when none
};

// Every command of the main window.
std::span<const CommandEntry> Commands();
// The entry of a command id; nullptr for an unknown id.
const CommandEntry* FindCommand(int id);

// The toolbar's buttons in order; 0 is a separator.
std::span<const int> ToolbarLayout();

// A menu: its title and its command ids in order (0 is a separator).
struct MenuLayout {
    const char* title;
    std::span<const int> ids;
};
// The menu bar, left to right.
std::span<const MenuLayout> MenuBarLayout();
// The menus the two drop-down buttons open.
MenuLayout DatabaseDropDownMenu();  // menu 182, button 32815
MenuLayout ExportDropDownMenu();    // menu 193, button 32797

}  // namespace vireon
