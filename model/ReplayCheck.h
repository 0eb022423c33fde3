#pragma once

#include "model/Replay.h"

#include <QByteArray>
#include <QString>

// Plays a replay through the game's rules and says whether it can come from a game, and with
// which result. A replay is invalid when something in it no game of ours can produce: a level
// or screen out of range, a tick run faster than the 50 ms timer, a dialog of a size no kind
// has with any font (or two sizes for one kind), a dialog where none spawns or none where one
// does, an erase of a dialog that is not on the screen, anything after the game ended, an end
// that does not match, or a result line that is not the game's.
struct ReplayCheck {
    enum class Verdict { Verified, Invalid, Unreadable };

    Verdict verdict = Verdict::Unreadable;
    QString reason; // why it is invalid or unreadable, naming the tick or the line
    // The result the replay plays to (as far as it was played when invalid).
    int level = 0;
    int score = 0;
    int erased = 0;
    QString code;
    int ticks = 0;               // ticks played
    std::uint64_t elapsedMs = 0; // their total length

    // The game's timer is due every 50 ms and never fires early. After a late tick it is due
    // again 50 ms after its last due time, so the next tick may follow at once; a tick late by
    // a whole interval starts the schedule anew from itself. So lateness is never saved up:
    // any n consecutive ticks take at least 50 × n ms, less kTickLeadMs (the one interval made
    // up after a late tick, and as much again for the moments between the timer's reading of
    // the clock and the game's).
    static constexpr std::uint32_t kTickMs = 50;
    static constexpr std::uint64_t kTickLeadMs = 100;
    static constexpr int kMinScreen = 200;
    static constexpr int kMaxScreen = 16384;

    static ReplayCheck verify(const Replay& replay);
    // Reads and verifies a replay file.
    static ReplayCheck verifyFile(const QByteArray& file);

    // Whether a window of `width` × `height` pixels can be a dialog of `kind` with some font.
    static bool fitsKind(int templateId, int width, int height);
};
