#pragma once

#include "model/GameRandom.h"
#include "model/JokeKind.h"
#include "model/Replay.h"

#include <QLoggingCategory>
#include <QRect>
#include <QSize>

#include <array>
#include <cstdint>
#include <vector>

// "Level: %d" when the difficulty rises; silent unless the category's debug output is enabled
// (QT_LOGGING_RULES="sinkwin.session.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSession)

// One joke dialog of a running game, as the rules see it.
struct FallingDialog {
    int id = -1; // its place in the game's order of spawning, from 0
    const JokeKind* kind = nullptr;
    QRect rect;       // the whole window in screen pixels
    int speed = 2;    // pixels per full 50 ms
    int points = 100; // paid when erased
    bool erased = false;

    bool operator==(const FallingDialog&) const = default;
};

// What a game shows of itself. The model owns no window: the game makes and moves windows where
// the model says, the viewer of replays makes windows nobody can erase, a verifier makes none.
class GameView {
public:
    virtual ~GameView() = default;
    // A dialog of dlg.kind is being spawned (its speed and points are drawn): make its window,
    // hidden, and give its size in pixels. x is drawn from that size next. An empty size says
    // no window could be made: the spawn then ends there.
    virtual QSize createDialog(const FallingDialog& dlg) = 0;
    // The dialog has a slot: show it at dlg.rect, just above the top edge of the screen.
    virtual void showDialog(const FallingDialog& dlg) = 0;
    // All slots are taken: the window made for it goes, and leaves no trace.
    virtual void dropDialog(const FallingDialog& dlg) = 0;
};

// What carries over from one game to the next in a process: the random generator and the ramp
// accumulator (milliseconds of ticks toward the next difficulty rise; Start does not reset it).
struct GameCarry {
    GameRandom random;
    std::int32_t ramp = 0;

    // The game's own, for the whole process.
    static GameCarry& process();
};

// A game without windows: the session's clockwork (the 50 ms tick, the difficulty ramp, the
// spawn chance and 100 slots), every dialog's fall, erase and points, and the counters (lives,
// score, erased count) up to the end of the game. The game drives it with its timer and the
// player's erases; a replay drives it with what it recorded. Each game is recorded as it goes
// (replay()), so it can be played again to the same result.
//
// Notifications: a dialog that falls off the bottom during a tick keeps its slot until the tick
// is over (a dialog spawned in that tick cannot take it); then the falls are counted, in slot
// order, each a life. An erase is counted at once. The game ends when the last life goes (the
// falls after it are not counted) or when it is stopped.
class GameModel {
public:
    static constexpr int kSlotCount = 100;
    static constexpr int kLivesPerGame = 5;
    static constexpr std::int32_t kRampMilliseconds = 30000;
    // A dialog whose top passes the screen's height by more than this has fallen off.
    static constexpr int kFallOffMargin = 24;

    explicit GameModel(GameCarry& carry = GameCarry::process());

    GameModel(const GameModel&) = delete;
    GameModel& operator=(const GameModel&) = delete;

    // Starts a game at `level` on a screen of `screen` pixels: five lives, no score. The slots
    // and the carry are left as they are; the generator is seeded now if it never was. The
    // recording starts here, for `program` (the version that plays), naming the ranking's
    // `ticket` when the game starts from one (the caller has set the generator to its seed).
    void Start(int level, QSize screen, const QString& program = {}, const QString& ticket = {});
    // One timer step of `elapsed` ms: ramp, fall in slot order, spawn chance; then the falls of
    // this tick are counted. Returns the dialogs that fell off, in that order (each a life, up to
    // the last one). Without a view no dialog can spawn.
    std::vector<FallingDialog> Tick(std::uint32_t elapsed, GameView* view);
    // The player erased dialog `id`: its points and one erased dialog are counted, its slot is
    // free. False, and nothing happens, when no running game holds that dialog.
    bool Erase(int id);
    // The player dragged dialog `id` (or another program moved it) so that its top left corner
    // is at `topLeft`: it sinks on from there. False, and nothing happens, when no running game
    // holds that dialog.
    bool Move(int id, QPoint topLeft);
    // Ends a running game (the player's Stop or Exit): the live dialogs go, uncounted.
    void Stop(Replay::End how = Replay::End::Stop);

    bool IsRunning() const { return m_bRunning; }
    // The last game ended (Stop, Exit, or the last life); its result stays until the next Start
    // or ResetCounters.
    bool hasEnded() const { return m_bEnded; }
    Replay::End endedBy() const { return m_record.end; }
    int GetLevel() const { return m_nLevel; }
    int GetDifficulty() const { return m_nDifficulty; }
    int lives() const { return m_nLives; }
    int score() const { return m_nScore; }
    int erased() const { return m_nErased; }
    void ResetCounters();
    QSize screen() const { return m_screen; }

    const FallingDialog* dialogAt(int slot) const;
    // The live dialog `id`, or nullptr.
    const FallingDialog* find(int id) const;
    int liveCount() const;
    int spawnedCount() const { return m_nextId; }

    // The game as recorded so far (the whole game once it has ended).
    const Replay& replay() const { return m_record; }

    GameCarry& carry() { return m_carry; }

    // The upper end of the spawn draw at this difficulty after a tick of `elapsed` ms: a dialog
    // appears when RandomRange(0, bound) gives 0, so the longer the tick, the better the chance.
    static int SpawnBound(int difficulty, std::uint32_t elapsed);
    // The speed of a dialog launched at `difficulty`: uniform from 2 to 1 + (d + 1) / 2 for d
    // from 1 to 9, 2 without a draw at difficulty 1, 2 and outside 1 to 9.
    static int SpeedForDifficulty(GameRandom& random, int difficulty);
    // How far a dialog of `speed` sinks in a tick of `elapsed` ms: speed pixels per full 50 ms,
    // so a tick under 50 ms moves nothing (capped far below the screen, so a tick of days
    // cannot overflow).
    static int FallDistance(std::uint32_t elapsed, int speed);
    // Whether a dialog whose top is at `top` has sunk off a screen `screenHeight` pixels tall.
    static bool HasFallenOff(int top, int screenHeight) {
        return top > screenHeight + kFallOffMargin;
    }

    // The spawn chance's choice: a category by the difficulty, then a kind of it.
    void SpawnRandom(GameView* view);
    // The spawn of one kind: speed and points, a window from `view` and its size, x, a slot
    // (none free: the window is dropped), shown. Tick's spawns come here; tests call it too.
    void Spawn(const JokeKind& kind, GameView* view);

private:
    bool Register(const FallingDialog& dlg);
    void endGame(Replay::End how);

    GameCarry& m_carry;
    bool m_bRunning = false;
    bool m_bEnded = false;
    int m_nLevel = 1;
    int m_nDifficulty = 1;
    int m_nLives = 0; // no game yet
    int m_nScore = 0;
    int m_nErased = 0;
    int m_nextId = 0;
    QSize m_screen;
    std::array<FallingDialog, kSlotCount> m_slots{}; // id -1: empty
    std::vector<int> m_fellThisTick;                 // slots, in slot order
    Replay m_record;
};
