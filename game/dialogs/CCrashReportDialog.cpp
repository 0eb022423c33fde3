/*
 * Builds the fake crash report: Close erases it, Debug steps its caption through the captions
 * table, and Details grows the window and its controls' area once. The greyed Details button is
 * the only record that the window has grown.
 */
#include "game/dialogs/CCrashReportDialog.h"

#include "game/res/InteractiveJokeTexts.h"

#include <QPlainTextEdit>
#include <QPushButton>

CCrashReportDialog::CCrashReportDialog(QWidget* parent)
    : SinkingDialog(CrashReport::kTemplateId, parent),
      m_btnDetails(control<QPushButton>(CrashReport::kDetailsId)),
      m_btnDebug(control<QPushButton>(CrashReport::kDebugId)), m_strDump(CrashReport::dump()) {
    exchange().bindText(CrashReport::kDumpId, &m_strDump);
    // The dump's edit always shows its vertical scroll bar.
    control<QPlainTextEdit>(CrashReport::kDumpId)
        ->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == CrashReport::kCloseId)
            OnErase();
        else if (id == CrashReport::kDebugId)
            OnDebug();
        else if (id == CrashReport::kDetailsId)
            OnDetails();
    });
}

SinkingDialog* CCrashReportDialog::create() {
    return new CCrashReportDialog;
}

void CCrashReportDialog::OnDebug() {
    const QStringList& cycle = CrashReport::debugCaptions();
    // A caption that is not in the cycle leaves the button as it is; the modulo wraps the last
    // caption back to the first.
    const qsizetype at = cycle.indexOf(m_btnDebug->text());
    if (at >= 0)
        m_btnDebug->setText(cycle[(at + 1) % cycle.size()]);
}

void CCrashReportDialog::OnDetails() {
    if (isExpanded())
        return;
    // Disabling the button first both blocks a second growth and marks the dialog expanded for
    // isExpanded.
    m_btnDetails->setEnabled(false);
    const QRect rect = GetWindowRect();
    MoveWindow(rect.adjusted(0, 0, 0, CrashReport::kDetailsGrowth));
    // The controls' area grows with the window, uncovering the dump below it.
    client()->resize(client()->width(), client()->height() + CrashReport::kDetailsGrowth);
}

bool CCrashReportDialog::isExpanded() const {
    return !m_btnDetails->isEnabled();
}
