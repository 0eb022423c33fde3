#include "common/LevelNames.h"
#include "checker/CheckerTemplates.h"
#include "common/GameRules.h"
#include "game/res/GameMenus.h"

#include <QTest>

#include <algorithm>

// Wherever a player chooses a level, the choices are the game's levels in order, each shown by
// its name from LevelNames: the game's menus and the checker's buttons.
class LevelNamesTest : public QObject {
    Q_OBJECT

    static QList<int> allLevels() {
        QList<int> levels;
        for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level)
            levels.append(level);
        return levels;
    }

    // The level submenu of a game menu: its captions, and the level each item selects.
    static void addMenuRow(const char* row, const menu::Menu& m) {
        const menu::Item* levels = nullptr;
        for (const menu::Item& popup : m.popups)
            for (const menu::Item& item : popup.items)
                if (item.text == QStringLiteral("レベル(&L)"))
                    levels = &item;
        QVERIFY2(levels, row);
        QStringList captions;
        QList<int> selected;
        for (const menu::Item& item : levels->items) {
            captions.append(item.text);
            selected.append(menu::levelOf(item.id));
        }
        QTest::newRow(row) << captions << selected;
    }

private slots:
    void everyLevelHasANameOfItsOwn() {
        QStringList names;
        for (int level : allLevels()) {
            QVERIFY2(!LevelNames::name(level).isEmpty(), qPrintable(QString::number(level)));
            QVERIFY2(!names.contains(LevelNames::name(level)), qPrintable(QString::number(level)));
            names.append(LevelNames::name(level));
        }
        QCOMPARE(LevelNames::name(GameRules::kMinLevel - 1), QString());
        QCOMPARE(LevelNames::name(GameRules::kMaxLevel + 1), QString());
    }

    void choicesAreTheLevelsByName_data() {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("selected"); // the level each choice selects

        addMenuRow("menu bar", menu::mainMenu());
        addMenuRow("tray menu", menu::trayMenu());

        // The checker's radio group: the n-th button from FirstLevel is the n-th level.
        QStringList captions;
        QList<int> selected;
        for (const tpl::Control& c : checkerDialogTemplate().controls) {
            if (c.kind != tpl::Kind::Radio)
                continue;
            captions.append(c.caption);
            selected.append(c.id - CheckerIds::FirstLevel + GameRules::kMinLevel);
        }
        QTest::newRow("checker buttons") << captions << selected;
    }

    void choicesAreTheLevelsByName() {
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, selected);
        QCOMPARE(selected, allLevels());
        QStringList names;
        for (int level : selected)
            names.append(LevelNames::name(level));
        QCOMPARE(captions, names);
    }
};

QTEST_GUILESS_MAIN(LevelNamesTest)
#include "LevelNamesTest.moc"
