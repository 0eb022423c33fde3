#pragma once

#include "game/core/JokeKind.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPointer>

#include <array>
#include <cstdint>
#include <span>

class SinkingDialog;

// "Level: %d" when the difficulty rises; silent unless the category's debug output is enabled
// (QT_LOGGING_RULES="sinkwin.session.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcSession)

// The clockwork of a game. The owner's 50 ms timer calls Tick while a game runs: it raises the
// difficulty every 30 s of accumulated ticks, lets every live joke dialog fall, and now and then
// spawns a new one drawn from the catalogue of kinds. The session owns the live dialogs in 100
// fixed slots and alone deletes them.
class GameSession {
public:
    static constexpr int kSlotCount = 100;

    // The kinds the session draws from; the table must outlive the session.
    explicit GameSession(std::span<const JokeKind> catalogue = {});
    virtual ~GameSession();

    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void setCatalogue(std::span<const JokeKind> catalogue) { m_catalogue = catalogue; }

    // Starts a game at `level`: every dialog will post `message` (a SinkwinMessage) to `owner`.
    // The slots and the ramp accumulator are left as they are.
    void Start(QObject* owner, QEvent::Type message, int level);
    // Ends the game: every live dialog is destroyed without notification, and notifications
    // still waiting in the owner's queue (all of them name dialogs destroyed here) are dropped.
    void End();
    bool IsRunning() const { return m_bRunning; }
    // The level the game was started at, never the current difficulty.
    int GetLevel() const { return m_nLevel; }
    int GetDifficulty() const { return m_nDifficulty; }

    // One timer step: ramp, fall in slot order, then the spawn chance.
    void Tick();

    // Stores `dlg` in the lowest-numbered empty slot; false when all slots are taken. A dialog
    // already held keeps its slot (true).
    bool Register(SinkingDialog* dlg);
    // Deletes the dialog held in a slot and clears the slot. A pointer held by no slot is never
    // touched (it may be stale); returns whether one was held.
    bool Remove(const void* dlg);

    void SpawnRandom();
    void SpawnCategory0();
    void SpawnCategory1();
    void SpawnChallenge();
    // The spawn of one kind: create, launch (placing it above the screen), register, show.
    // Returns the dialog when it is live; a dialog whose window could not be created, or that
    // finds no free slot, is deleted at once and leaves no trace.
    SinkingDialog* Spawn(const JokeKind& kind);

    SinkingDialog* dialogAt(int slot) const { return m_apDialogs[static_cast<std::size_t>(slot)]; }
    int liveCount() const;

    // The upper end of the spawn draw at this difficulty after a tick of `elapsed` ms: a dialog
    // appears when RandomRange(0, bound) gives 0, so the longer the tick, the better the chance.
    static int SpawnBound(int difficulty, std::uint32_t elapsed);

    // The process-wide ramp accumulator (milliseconds toward the next rise). Start does not
    // reset it; tests do.
    static std::int32_t rampAccumulator();
    static void resetRampAccumulator();

private:
    const JokeKind* findKind(int category, int index) const;
    void destroyAll();

    bool m_bRunning = false;
    QPointer<QObject> m_pOwner; // cleared should the owner go first
    QEvent::Type m_nMessage = QEvent::None;
    int m_nLevel = 1;
    int m_nDifficulty = 1;
    std::uint32_t m_dwLastTick = 0;
    std::array<SinkingDialog*, kSlotCount> m_apDialogs{};

    std::span<const JokeKind> m_catalogue;
};
