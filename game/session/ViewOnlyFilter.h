#pragma once

#include <QObject>
#include <QSet>

class QWidget;

// Makes windows for looking at only: the player's mouse, wheel and keyboard (keys, mnemonics,
// the context menu) never reach the windows it holds or anything in them, so nothing in them
// can be pressed, typed into or dragged. Their look does not change: nothing is disabled, and
// the program still shows, moves, activates and ends them. It filters the application's events
// from its construction to its destruction.
class ViewOnlyFilter : public QObject {
    Q_OBJECT
public:
    ViewOnlyFilter();

    // From now until it is destroyed, `window` takes no input.
    void hold(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSet<const QObject*> m_windows;
};
