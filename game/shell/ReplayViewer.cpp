#include "game/shell/ReplayViewer.h"

#include "game/session/GameSession.h"
#include "game/session/SinkingDialog.h"
#include "game/shell/CMainFrame.h"
#include "model/ReplayCheck.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace {

// A wait longer than this (a tick of days: the machine slept) is taken in parts, as a timer
// takes no more than 2^31 - 1 ms.
constexpr double kLongestWaitMs = 3'600'000;

} // namespace

ReplayViewer::ReplayViewer(CMainFrame& frame, Replay replay, double speed, QObject* parent)
    : QObject(parent), m_frame(frame), m_replay(std::move(replay)), m_speed(speed) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReplayViewer::playDue);
}

void ReplayViewer::start() {
    if (m_clock.isValid())
        return;
    m_frame.StartWatching(m_replay);
    m_clock.start();
    // From the event loop: a replay without a tick ends at once, in its report.
    QTimer::singleShot(0, this, &ReplayViewer::playToNextTick);
}

void ReplayViewer::playDue() {
    // Exit ended the watching.
    if (!m_frame.session().IsRunning()) {
        finish();
        return;
    }
    const double dueMs = static_cast<double>(m_recordedMs) / m_speed;
    if (dueMs - static_cast<double>(m_clock.nsecsElapsed()) / 1e6 > 1) {
        waitForDue(); // the rest of a long wait
        return;
    }
    m_frame.session().TickBy(m_replay.steps[m_next++].a);
    playToNextTick();
}

void ReplayViewer::playToNextTick() {
    for (; m_next < m_replay.steps.size(); ++m_next) {
        const Replay::Step& step = m_replay.steps[m_next];
        switch (step.type) {
        case Replay::Step::Tick:
            m_recordedMs += step.a;
            waitForDue();
            return;
        case Replay::Step::Spawn:
            break; // the size went to the model with its tick's spawn (GameSession)
        case Replay::Step::Erase:
            erase(static_cast<int>(step.a));
            break;
        case Replay::Step::Move:
            m_frame.session().PlayMove(static_cast<int>(step.a), QPoint(step.x, step.y));
            break;
        }
    }
    m_frame.StopWatching(m_replay.end);
    finish();
}

void ReplayViewer::erase(int id) {
    GameSession& session = m_frame.session();
    // As the player's erase went: the window takes it to the model, notifies and goes.
    if (SinkingDialog* w = session.window(id); w && !w->hasNotified())
        w->OnErase();
    else
        session.model().Erase(id); // a dialog whose window could not be made here
}

void ReplayViewer::waitForDue() {
    const double wait = static_cast<double>(m_recordedMs) / m_speed -
                        static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
    m_timer.start(static_cast<int>(std::clamp(std::ceil(wait), 0.0, kLongestWaitMs)));
}

void ReplayViewer::finish() {
    if (m_bFinished)
        return;
    m_bFinished = true;
    m_timer.stop();
    emit finished();
}

int ReplayViewer::load(const QString& path, Replay& replay, QString& problem) {
    QFile file(path);
    QByteArray data;
    // One byte more than a replay may have, so that a larger file is refused as such.
    if (file.open(QIODevice::ReadOnly))
        data = file.read(ReplayFormat::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        problem = QStringLiteral("sinkwin: %1: %2").arg(path, file.errorString());
        return 2;
    }
    QString error;
    if (!ReplayFormat::read(data, replay, error)) {
        problem = QStringLiteral("sinkwin: %1: %2").arg(path, error);
        return 2;
    }
    const ReplayCheck check = ReplayCheck::verify(replay);
    if (check.verdict != ReplayCheck::Verdict::Verified) {
        problem = QStringLiteral("sinkwin: %1: invalid: %2").arg(path, check.reason);
        return 1;
    }
    return 0;
}
