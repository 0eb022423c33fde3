#include "game/res/GameMenus.h"

namespace menu {

namespace {

std::vector<Item> levelItems() {
    return {
        {QStringLiteral("めちゃかんたん"), ID_LEVEL_1, {}},
        {QStringLiteral("かんたん"), ID_LEVEL_2, {}},
        {QStringLiteral("ふつう"), ID_LEVEL_3, {}},
        {QStringLiteral("むずい"), ID_LEVEL_4, {}},
        {QStringLiteral("超人"), ID_LEVEL_5, {}},
    };
}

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

const Menu* findMenu(int id) {
    for (const Menu* m : {&mainMenu(), &trayMenu()})
        if (m->id == id)
            return m;
    return nullptr;
}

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
