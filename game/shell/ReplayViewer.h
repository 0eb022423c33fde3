#pragma once

#include "model/Replay.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <cstdint>

class CMainFrame;

// `sinkwin --watch`: a replay shown on the desktop as it was played. The frame watches the
// replay's game (CMainFrame::StartWatching): its session makes the dialogs' windows where the
// model places them, and the viewer plays the steps, each tick when it is due (the recorded
// times divided by the speed), then the erases that followed it, each through its window as
// the player's erase went, and the moves the next tick found. The falls, the icon's lives and the report follow as in a game. When
// the steps are over the game ends as it ended, and its report shows.
class ReplayViewer : public QObject {
    Q_OBJECT
public:
    // Ticks come at most this many times sooner than they did.
    static constexpr double kMaxSpeed = 16;

    // `replay` is one that ReplayCheck verified (load checks it); `speed` is above 0, at most
    // kMaxSpeed.
    ReplayViewer(CMainFrame& frame, Replay replay, double speed = 1, QObject* parent = nullptr);

    // Starts the watched game; its steps are played at their times from the event loop.
    void start();
    // From start until the watching is over.
    bool isPlaying() const { return m_clock.isValid() && !m_bFinished; }

    // Reads the replay file at `path` and checks it. Returns 0 when it can be watched; else the
    // program's exit status, with one line saying why in `problem`: 2 when the file cannot be
    // read or is no replay (of a version this program knows), 1 when no game of ours can play
    // it (a viewer shows only what a game can produce).
    static int load(const QString& path, Replay& replay, QString& problem);

signals:
    // The watching is over: the report was closed, or Exit ended it first.
    void finished();

private:
    // Plays the tick that is due and what followed it.
    void playDue();
    // Plays the steps up to the next tick and waits for it; after the last step the game ends.
    void playToNextTick();
    void erase(int id);
    void waitForDue();
    void finish();

    CMainFrame& m_frame;
    Replay m_replay;
    double m_speed;
    std::size_t m_next = 0;         // the next step to play
    std::uint64_t m_recordedMs = 0; // the recorded time of the next tick, from Start
    QElapsedTimer m_clock;          // since Start
    QTimer m_timer;
    bool m_bFinished = false;
};
