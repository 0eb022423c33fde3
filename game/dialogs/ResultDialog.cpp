/*
 * Fills and shows the game-over report. PrepareGameOverReport copies the result into the public
 * members and builds the hand-in record when none was passed. It adds the right-click send action
 * when a ranking address is configured, then centres the window. The first showEvent pushes the
 * members into the read-only fields through the bindings the constructor sets up. The send dialog
 * is created on demand and tracked by a QPointer, so once it has closed, the next request opens a
 * fresh one.
 */
#include "game/dialogs/ResultDialog.h"

#include "common/LevelNames.h"
#include "common/ScoreCode.h"
#include "game/core/SinkwinConf.h"
#include "game/dialogs/SendResultDialog.h"
#include "game/res/ResultTemplate.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <limits>

ResultDialog::ResultDialog(QWidget* parent) : TemplateDialog(resultTemplate(), parent) {
    // With the full int range as bounds, any score or count passes the range check, negatives
    // included.
    constexpr int min = std::numeric_limits<int>::min();
    constexpr int max = std::numeric_limits<int>::max();
    exchange().bindText(ResultIds::kCode, &m_strCode);
    exchange().bindInt(ResultIds::kScore, &m_nScore, min, max);
    exchange().bindText(ResultIds::kLevel, &m_strLevel);
    exchange().bindInt(ResultIds::kErased, &m_nErased, min, max);
}

void ResultDialog::showEvent(QShowEvent* event) {
    // Only the first show loads the fields, so hiding and showing again keeps what they display.
    if (!m_loaded) {
        UpdateData(false);
        m_loaded = true;
    }
    TemplateDialog::showEvent(event);
}

void ResultDialog::accept() {
    // The report closes only when reading the fields back succeeds.
    if (UpdateData(true))
        TemplateDialog::accept();
}

SendResultDialog* ResultDialog::sendDialog() const {
    return m_send;
}

void ResultDialog::OnSendToRanking() {
    // The send dialog deletes itself on close and m_send is a QPointer, so after a close it reads
    // as null and a new one is made here.
    if (!m_send) {
        m_send = new SendResultDialog(m_game, m_ranking, this);
        m_send->setAttribute(Qt::WA_DeleteOnClose);
        // open() shows it window-modal over the report without blocking this call.
        m_send->open();
    }
    m_send->raise();
    m_send->activateWindow();
}

std::unique_ptr<ResultDialog> PrepareGameOverReport(int level, int score, int erased,
                                                    const HandIn& game, bool handIn) {
    auto report = std::make_unique<ResultDialog>();
    report->m_strLevel = LevelNames::name(level);
    report->m_nScore = score;
    report->m_strCode = QString::fromStdString(ScoreCode(level, score, erased));
    report->m_nErased = erased;
    report->m_game = game;
    // Without a valid record, one is built from the result alone: the score code above, and the
    // last two members default-constructed.
    if (!report->m_game.isValid())
        report->m_game = {level, score, erased, report->m_strCode, {}, {}};
    // Where a ranking is configured, a right click offers to hand the game in there. Without
    // one there is nowhere to send it, and no menu.
    if (handIn)
        report->m_ranking = SinkwinConf::rankingUrl();
    if (!report->m_ranking.isEmpty()) {
        auto* send = new QAction(QStringLiteral("ランキングに送る"), report.get());
        QObject::connect(send, &QAction::triggered, report.get(), &ResultDialog::OnSendToRanking);
        report->addAction(send);
        report->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // With no primary screen the report stays where it is. Otherwise the current size is used: a
    // 300×200 report on an area centred at (960, 540) moves to (810, 440).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        report->move(area.center() - QPoint(report->width() / 2, report->height() / 2));
    }
    return report;
}

void ShowGameOverReport(int level, int score, int erased) {
    // The temporary report lives until exec() returns, then is destroyed together with any child
    // send dialog.
    PrepareGameOverReport(level, score, erased)->exec();
}
