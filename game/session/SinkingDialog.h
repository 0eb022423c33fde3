#pragma once

#include "platform/TemplateDialog.h"

#include <QEvent>

#include <cstdint>

class ClassicCaption;

// The base of every joke dialog: a window that the window manager leaves alone (so it can
// really stand above the top edge and sink below the bottom edge of the screen), with its own
// classic caption. Launched, it places itself at a random x just above the screen; every tick
// moves it down by `speed` pixels per full 50 ms. When the player erases it, or it sinks off
// the bottom, it posts one SinkwinMessage to its owner (with its points, or 0) and ends.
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

    // Binds the dialog to its owner, chooses speed and points, and readies the (hidden) window
    // at the top of the screen. Only the low 16 bits of the template id count; false when they
    // do not name this dialog's template.
    virtual bool Launch(int templateId, QObject* owner, QEvent::Type message, int difficulty);

    static int SpeedForDifficulty(int difficulty);

    void PlaceAtTop();
    void Fall(std::uint32_t elapsed);
    void Notify(int result);
    // The erase action: marks the dialog erased and notifies with its points.
    void OnErase();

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
    // The kind's initialisation: loads its data into the controls and places it at the top.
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
    bool m_bNotified = false;
};
