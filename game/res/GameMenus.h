#pragma once

#include "common/GameRules.h"

#include <QString>

#include <vector>

// The game's menus as data: menu 128 (the window's menu bar) and menu 162 (the notification-area
// icon's popup), with the command ids their items send.

namespace menu {

enum Command : int {
    ID_GAME_START = 32771,
    ID_GAME_STOP = 32772,
    ID_LEVEL_1 = 32773,
    ID_LEVEL_2 = 32774,
    ID_LEVEL_3 = 32775,
    ID_LEVEL_4 = 32776,
    ID_LEVEL_5 = 32777,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
};

static_assert(ID_LEVEL_5 - ID_LEVEL_1 + 1 == GameRules::kLevelCount, "a command for every level");

// The level a level item selects, or 0 for any other command.
constexpr int levelOf(int command) {
    return command >= ID_LEVEL_1 && command <= ID_LEVEL_5
               ? command - ID_LEVEL_1 + GameRules::kMinLevel
               : 0;
}
constexpr int levelCommand(int level) {
    return ID_LEVEL_1 + level - GameRules::kMinLevel;
}

// One entry of a menu: a command item (id != 0), a popup (items), or a separator (neither).
struct Item {
    QString text;
    int id = 0;
    std::vector<Item> items;

    bool isSeparator() const { return id == 0 && items.empty(); }
    bool isPopup() const { return !items.empty(); }
};

// A menu resource: its top-level entries, all popups.
struct Menu {
    int id = 0;
    std::vector<Item> popups;
};

const Menu& mainMenu(); // 128
const Menu& trayMenu(); // 162

// The menu resource with this id, or nullptr.
const Menu* findMenu(int id);

// The prompt string of a command ("prompt\ntooltip"); empty when it has none.
QString commandPrompt(int command);

} // namespace menu
