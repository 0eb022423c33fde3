#pragma once

#include "platform/TemplateDialog.h"

#include <QEvent>

#include <cstdint>
#include <functional>

class ClassicCaption;

// The base of every joke dialog: a window that the window manager leaves alone (so it can
// really stand above the top edge and sink below the bottom edge of the screen), with its own
// classic caption. In a game it is the view of one dialog of the GameModel: the session places
// and moves it where the model says. When the player erases it (and the model agrees), or it
// sinks off the bottom, it posts one SinkwinMessage to its owner (with its points, or 0) and
// ends.
//
// Enter, Esc and the close box do nothing: only a kind's own buttons and the bottom of the
// screen end a joke dialog.
//
// Shown, a dialog becomes the active window (its caption turns active and it has the
// keyboard), as a newly shown window does. The window manager does not do that for these
// windows, so the dialog does it itself; while the player holds a mouse button down (on a
// button of another dialog, say), it waits for the release, so as not to cancel that click.
class SinkingDialog : public TemplateDialog {
    Q_OBJECT
public:
    explicit SinkingDialog(const tpl::Dialog& dialogTemplate, QWidget* parent = nullptr);
    // The joke template with this id; a dialog on an unknown id is empty and cannot be launched.
    explicit SinkingDialog(int templateId, QWidget* parent = nullptr);
    ~SinkingDialog() override;

    // Binds the dialog to its owner, takes the speed and points the rules chose for it, and
    // readies the (hidden) window. Only the low 16 bits of the template id count; false when
    // they do not name this dialog's template.
    virtual bool Launch(int templateId, QObject* owner, QEvent::Type message, int speed,
                        int points);

    // Places the dialog at `x` just above the top edge: its bottom touches the screen's top.
    void PlaceAtTop(int x);
    // Sinks by the game's rule for a tick of `elapsed` ms and notifies when it has passed the
    // bottom (a dialog on its own, outside a game; in a game the session moves it).
    void Fall(std::uint32_t elapsed);
    void Notify(int result);
    // The erase action: marks the dialog erased and notifies with its points, if the game
    // takes the erase (see setEraseCheck).
    void OnErase();
    // In a game, an erase counts only when the game's model takes it: `check` asks it.
    void setEraseCheck(std::function<bool()> check) { m_eraseCheck = std::move(check); }

    // The whole window (caption included) in screen coordinates.
    QRect GetWindowRect() const;
    void MoveWindow(const QRect& rect);

    int points() const { return m_nPoints; }
    int speed() const { return m_nSpeed; }
    bool isErased() const { return m_bErased; }
    // True once the notification has been posted; the dialog then never moves nor notifies again.
    bool hasNotified() const { return m_bNotified; }

    ClassicCaption* caption() const { return m_caption; }

protected:
    // The kind's initialisation: loads its data into the controls.
    virtual void OnInitDialog();

    void accept() override {} // Enter and the OK id: nothing
    void reject() override {} // Esc, the Cancel id and the close box: nothing

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    QObject* m_pOwner = nullptr;
    QEvent::Type m_nMessage = QEvent::None;
    int m_nPoints = 100;
    int m_nSpeed = 2;
    bool m_bErased = false;

private:
    // Activates the newest shown dialog once no mouse button is held.
    void ActivateWhenFree();

    ClassicCaption* m_caption;
    std::function<bool()> m_eraseCheck;
    bool m_bNotified = false;
};
