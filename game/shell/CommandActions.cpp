/*
 * Builds Qt menus and menu bars from the menu tables while keeping one QAction per command id:
 * fill creates actions on demand, update pushes enabled and checked states into them, and a chosen
 * item emits triggered from the event loop.
 */
#include "game/shell/CommandActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

CommandActions::CommandActions(QObject* parent) : QObject(parent) {}

QAction* CommandActions::actionFor(const menu::Item& item) {
    // A repeated id reuses the first action, so the text of the command's first menu entry is the
    // one every menu shows.
    if (QAction* existing = action(item.id))
        return existing;
    auto* action = new QAction(item.text, this);
    // Only level commands can be checked.
    action->setCheckable(menu::levelOf(item.id) != 0);
    const QString prompt = menu::commandPrompt(item.id);
    if (!prompt.isEmpty()) {
        // The prompt's first line becomes the status tip and its second line the tool tip; a
        // one-line prompt leaves the tool tip empty.
        action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
        action->setToolTip(prompt.section(QLatin1Char('\n'), 1, 1));
    }
    const int id = item.id;
    // The command runs once the menu has finished closing, as a posted command does: a command
    // may open a modal loop (the report, the About box), and the menu must be usable in it.
    connect(action, &QAction::triggered, this, [this, id] {
        QMetaObject::invokeMethod(
            this, [this, id] { emit triggered(id); }, Qt::QueuedConnection);
    });
    m_actions.insert(id, action);
    return action;
}

void CommandActions::watch(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CommandActions::aboutToShow);
}

void CommandActions::fill(QMenu* menu, const menu::Item& popup) {
    // Every submenu is watched as well, so opening any of them emits aboutToShow.
    watch(menu);
    for (const menu::Item& item : popup.items) {
        if (item.isSeparator()) {
            menu->addSeparator();
        } else if (item.isPopup()) {
            QMenu* sub = menu->addMenu(item.text);
            fill(sub, item);
        } else {
            menu->addAction(actionFor(item));
        }
    }
}

void CommandActions::fill(QMenuBar* bar, const menu::Menu& menu) {
    for (const menu::Item& popup : menu.popups)
        fill(bar->addMenu(popup.text), popup);
}

void CommandActions::update(const std::function<CommandUI(int id)>& state) {
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const CommandUI ui = state(it.key());
        // Only checkable actions take the checked state; every action takes the enabled state.
        if (it.value()->isCheckable())
            it.value()->setChecked(ui.checked);
        it.value()->setEnabled(ui.enabled);
    }
}
