#pragma once

#include "platform/TemplateDialog.h"

#include <QIcon>
#include <QString>

class QMenu;

// The score checker's window (template 102). The keeper types a score, an erased count, the
// level and the score code; CHECK (the button or Enter) recomputes the code and says whether it
// matches. Esc does nothing; "終了" ends the dialog with 1 and the close box with 2. A right
// click on the window offers the About box.
//
// A field that fails validation shows its message and takes the focus; CHECK then gives no
// verdict, so an answer always speaks of the numbers on the screen.
class CheckerDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kAboutCommand = 16;

    explicit CheckerDialog(QWidget* parent = nullptr);

    // The CHECK action.
    void OnOK();
    // Esc: nothing.
    void OnCancel() {}
    void OnExitButton();
    // A command of the window menu: kAboutCommand opens the About box.
    void OnSysCommand(int id);

    // The menu a right click on the window opens.
    QMenu* systemMenu() const { return m_pSystemMenu; }

    QString m_strPassword;
    int m_nScore = 0;
    int m_nLevelIndex = 0;
    int m_nErased = 0;
    QIcon m_hIcon;

protected:
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void DoDataExchange();
    void OnInitDialog();

    QMenu* m_pSystemMenu = nullptr;
};
