/*
 * Describes the menu bar and the tray popup as static trees of Item, built on first use. The level
 * submenu is generated from the level range, and findMenu and commandPrompt look up resources and
 * prompt texts by id.
 */
#include "game/res/GameMenus.h"

#include "common/GameRules.h"
#include "common/LevelNames.h"

namespace menu {

namespace {

// One item a level, captioned with the level's name, in the order of the levels.
std::vector<Item> levelItems() {
    std::vector<Item> items;
    // Each level gets levelCommand(level). The lowest level maps to ID_LEVEL_1 (32773), the next
    // to 32774, and so on. The header's static_assert keeps the command range as long as the level
    // count.
    for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level)
        items.push_back({LevelNames::name(level), levelCommand(level), {}});
    return items;
}

// An Item with id 0 and no children counts as a separator under isSeparator.
const Item kSeparator{};

} // namespace

const Menu& mainMenu() {
    static const Menu menu{
        128,
        {
            {QStringLiteral("ゲーム(&F)"),
             0,
             {
                 {QStringLiteral("スタート(&S)"), ID_GAME_START, {}},
                 {QStringLiteral("ストップ(&T)"), ID_GAME_STOP, {}},
                 {QStringLiteral("レベル(&L)"), 0, levelItems()},
                 kSeparator,
                 {QStringLiteral("終了(&X)"), ID_APP_EXIT, {}},
             }},
            {QStringLiteral("ヘルプ(&H)"),
             0,
             {
                 {QStringLiteral("バージョン情報(&A)..."), ID_APP_ABOUT, {}},
             }},
        },
    };
    return menu;
}

const Menu& trayMenu() {
    // One top-level popup holds all of the tray's items. Unlike the menu bar, About comes before
    // Exit here.
    static const Menu menu{
        162,
        {
            {QStringLiteral("dummy"),
             0,
             {
                 {QStringLiteral("スタート(&S)"), ID_GAME_START, {}},
                 {QStringLiteral("ストップ(&T)"), ID_GAME_STOP, {}},
                 {QStringLiteral("レベル(&L)"), 0, levelItems()},
                 kSeparator,
                 {QStringLiteral("バージョン情報(&A)..."), ID_APP_ABOUT, {}},
                 {QStringLiteral("終了(&X)"), ID_APP_EXIT, {}},
             }},
        },
    };
    return menu;
}

// Calling this builds both static menus if they don't exist yet. An id other than 128 or 162 gives
// nullptr.
const Menu* findMenu(int id) {
    for (const Menu* m : {&mainMenu(), &trayMenu()})
        if (m->id == id)
            return m;
    return nullptr;
}

// Text before the newline is the prompt and text after it the tooltip. Commands without a case,
// including the level and About commands, get an empty string.
QString commandPrompt(int command) {
    switch (command) {
    case ID_GAME_START:
        return QStringLiteral("ゲームをスタートします\nスタート");
    case ID_GAME_STOP:
        return QStringLiteral("ゲームを終了します\nストップ");
    default:
        return {};
    }
}

} // namespace menu
