#include "game/dialogs/ResultDialog.h"

#include "common/LevelNames.h"
#include "common/ScoreCode.h"
#include "game/dialogs/RankingLink.h"
#include "game/res/ResultTemplate.h"
#include "platform/CStaticLink.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <limits>

ResultDialog::ResultDialog(QWidget* parent) : TemplateDialog(resultTemplate(), parent) {
    constexpr int min = std::numeric_limits<int>::min();
    constexpr int max = std::numeric_limits<int>::max();
    exchange().bindText(ResultIds::kCode, &m_strCode);
    exchange().bindInt(ResultIds::kScore, &m_nScore, min, max);
    exchange().bindText(ResultIds::kLevel, &m_strLevel);
    exchange().bindInt(ResultIds::kErased, &m_nErased, min, max);
}

void ResultDialog::showEvent(QShowEvent* event) {
    if (!m_loaded) {
        UpdateData(false);
        m_loaded = true;
    }
    TemplateDialog::showEvent(event);
}

void ResultDialog::accept() {
    if (UpdateData(true))
        TemplateDialog::accept();
}

std::unique_ptr<ResultDialog> PrepareGameOverReport(int level, int score, int erased) {
    auto report = std::make_unique<ResultDialog>();
    report->m_strLevel = LevelNames::name(level);
    report->m_nScore = score;
    report->m_strCode = QString::fromStdString(ScoreCode(level, score, erased));
    report->m_nErased = erased;
    // Where a ranking is configured, a right click offers to hand the result in there (its
    // submit page, filled in). Without one there is nowhere to send it, and no menu.
    if (const QString ranking = RankingLink::rankingUrl(); !ranking.isEmpty()) {
        const QUrl link = RankingLink::submitUrl(ranking, level, score, erased);
        auto* send = new QAction(QString::fromUtf8("ランキングに送る"), report.get());
        QObject::connect(send, &QAction::triggered,
                         [link] { CStaticLink::OpenLink(link.toString()); });
        report->addAction(send);
        report->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        report->move(area.center() - QPoint(report->width() / 2, report->height() / 2));
    }
    return report;
}

void ShowGameOverReport(int level, int score, int erased) {
    PrepareGameOverReport(level, score, erased)->exec();
}
