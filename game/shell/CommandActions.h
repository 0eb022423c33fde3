#pragma once

#include "game/res/GameMenus.h"

#include <QHash>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;

// The enabled and checked state of one command, as the command-UI handlers decide it.
struct CommandUI {
    bool enabled = true;
    bool checked = false;
};

// One QAction per command id, shared by every menu built from the menu tables, so the icon's
// popup and the window's menu bar always show the same state. A chosen item is announced by
// triggered(id), posted: it arrives from the event loop after the menu has closed.
class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(QObject* parent = nullptr);

    // The action of a command, or nullptr when no menu built so far has that command.
    QAction* action(int id) const { return m_actions.value(id, nullptr); }
    QList<int> commands() const { return m_actions.keys(); }

    // Builds the entries of `popup` into `menu` (submenus become child menus of `menu`).
    void fill(QMenu* menu, const menu::Item& popup);
    // Builds every popup of `menu` into the menu bar.
    void fill(QMenuBar* bar, const menu::Menu& menu);

    // Sets every action's enabled and checked state from `state`.
    void update(const std::function<CommandUI(int id)>& state);

signals:
    void triggered(int id);
    // A menu built from the tables is about to open.
    void aboutToShow();

private:
    QAction* actionFor(const menu::Item& item);
    void watch(QMenu* menu);

    QHash<int, QAction*> m_actions;
};
