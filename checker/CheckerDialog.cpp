/*
 * Runs the checker's window. The constructor builds it from template 102, binds the four fields to
 * members, wires the 終了 button and then sets the window up. CHECK reaches OnOK through accept;
 * OnOK validates every field with UpdateData(true) before it compares the typed code with the one
 * computed from the level, score and erased count. The verdict appears in a message box. A right
 * click opens a menu whose one item calls OnSysCommand, which raises the About box.
 */
#include "checker/CheckerDialog.h"

#include "checker/CheckerTemplates.h"
#include "common/GameRules.h"
#include "common/ResultCheck.h"
#include "platform/CPixieDlg.h"
#include "platform/IconResources.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStyle>

CheckerDialog::CheckerDialog(QWidget* parent)
    : TemplateDialog(checkerDialogTemplate(), parent), m_hIcon(IconResources::icon(128)) {
    // The bindings must exist before OnInitDialog runs, because its UpdateData(false) pushes the
    // members' starting values into the controls through them.
    DoDataExchange();
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == CheckerIds::Exit)
            OnExitButton();
    });
    OnInitDialog();
}

void CheckerDialog::DoDataExchange() {
    exchange().bindText(CheckerIds::Password, &m_strPassword);
    exchange().bindInt(CheckerIds::Score, &m_nScore, ResultCheck::kMinScore,
                       ResultCheck::kMaxScore);
    // The radio group fills m_nLevelIndex with a position counted from FirstLevel; OnOK turns it
    // back into a level by adding kMinLevel.
    exchange().bindRadioGroup(CheckerIds::FirstLevel, CheckerIds::LevelCount, &m_nLevelIndex);
    exchange().bindInt(CheckerIds::Erased, &m_nErased, ResultCheck::kMinErased,
                       ResultCheck::kMaxErased);
}

void CheckerDialog::OnInitDialog() {
    UpdateData(false);

    m_pSystemMenu = new QMenu(this);
    connect(m_pSystemMenu->addAction(aboutMenuText()), &QAction::triggered, this,
            [this] { OnSysCommand(kAboutCommand); });

    setWindowIcon(m_hIcon);

    // Centred on the screen's free area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                 screen->availableGeometry())
                 .topLeft());

    if (QWidget* first = control(CheckerIds::Score))
        first->setFocus(Qt::OtherFocusReason);
}

void CheckerDialog::OnOK() {
    if (!UpdateData(true))
        return; // the field's message is shown and it has the focus; no verdict on old values
    // Index 0 is level kMinLevel (1); for example, the third button, index 2, is checked as level
    // 3. The code is compared as its UTF-8 bytes.
    const bool match = ResultCheck::codeMatches(m_nLevelIndex + GameRules::kMinLevel, m_nScore,
                                                m_nErased, m_strPassword.toUtf8().toStdString());
    MessageBox::show(
        this, QString::fromUtf8(ResultCheck::kVerdictCaption),
        QString::fromUtf8(match ? ResultCheck::kVerdictOk : ResultCheck::kVerdictWrong),
        match ? QMessageBox::Information : QMessageBox::Warning);
}

void CheckerDialog::OnExitButton() {
    done(1);
}

void CheckerDialog::OnSysCommand(int id) {
    // The low four bits are masked off before the comparison, so ids 16 to 31 all open the About
    // box and any other id does nothing.
    if ((id & ~0xF) != kAboutCommand)
        return;
    CPixieDlg about(checkerAboutTemplate(), kCheckerAboutLinks, kCheckerAboutLinkCount);
    about.exec();
}

void CheckerDialog::closeEvent(QCloseEvent* event) {
    // The close box ends the dialog with 2, kept apart from 終了's 1; the event is accepted so the
    // window really closes.
    done(2);
    event->accept();
}

void CheckerDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The menu opens where the right click happened, in screen coordinates.
    m_pSystemMenu->exec(event->globalPos());
}
