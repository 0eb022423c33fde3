#pragma once

#include "game/core/RankingApi.h"
#include "model/GameModel.h"

#include <QEvent>
#include <QHash>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>

class SinkingDialog;

// A game on the desktop: the GameModel's view and input. The owner's 50 ms timer calls Tick
// while a game runs: it measures the tick, lets the model play it, and moves every joke dialog's
// window where the model says; the windows of dialogs that sank off the bottom post their
// notification. The player's erase reaches the model through the dialog (OnErase), a drag by
// the caption at the next tick (TakeMoves). The session owns the windows, one for each dialog in the model's slots, and alone deletes them.
class GameSession : public GameView {
public:
    static constexpr int kSlotCount = GameModel::kSlotCount;

    // Makes the window of a joke kind, not yet launched; nullptr for a kind it cannot make.
    using Factory = std::function<SinkingDialog*(const JokeKind&)>;

    explicit GameSession(Factory factory = {}, GameCarry& carry = GameCarry::process());
    ~GameSession() override;

    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    void setFactory(Factory factory) { m_factory = std::move(factory); }

    // Starts a game at `level`: every dialog will post `message` (a SinkwinMessage) to `owner`.
    // The model keeps its carry (the generator and the ramp accumulator) from the last game;
    // with a valid `ticket` the generator starts from the ticket's seed instead, and the replay
    // names the ticket.
    void Start(QObject* owner, QEvent::Type message, int level, const GameTicket& ticket = {});
    // Ends the game, `how` as the replay will say: every window is destroyed without
    // notification, and notifications still waiting in the owner's queue (all of them name
    // windows destroyed here) are dropped.
    void End(Replay::End how = Replay::End::Stop);
    // From Start to End (the model may have ended the game already: no lives left).
    bool IsRunning() const { return m_bRunning; }
    // The level the game was started at, never the current difficulty.
    int GetLevel() const { return m_model.GetLevel(); }
    int GetDifficulty() const { return m_model.GetDifficulty(); }

    // Watching a replay (ReplayViewer): the model starts as `replay`'s game started (its
    // generator state and ramp, level, screen and ticket), and the viewer plays its ticks
    // (TickBy), erases (the window's OnErase) and moves (PlayMove) at their times. Each
    // dialog's window is made as in a game, but the model is told the size the replay
    // recorded, so it draws the same places; the window keeps its own size (another font may
    // make it differ) at the model's place, and takes no input, so it is never dragged (no
    // TakeMoves). End ends the watching as it ends a game.
    void StartWatching(QObject* owner, QEvent::Type message, const Replay& replay);
    bool isWatching() const { return m_watching != nullptr; }
    // Watching: the replay's player dragged dialog `id` to `topLeft`: the model's Move, and its
    // window goes there at once.
    void PlayMove(int id, QPoint topLeft);

    // One timer step: the tick's length from the clock, the windows the player dragged since
    // the last one (TakeMoves), then the model's tick.
    void Tick();
    // Tells the model of every window that is not where the model put it: the player dragged
    // it by its caption (or another program moved it), and it sinks on from there.
    void TakeMoves();
    // A tick of `elapsed` ms (Tick, and the viewer of a replay).
    void TickBy(std::uint32_t elapsed);

    // Spawns a dialog as the spawn chance would (SpawnRandom) or of one kind; returns its
    // window when it got a slot.
    SinkingDialog* SpawnRandom();
    SinkingDialog* Spawn(const JokeKind& kind);

    // Deletes a window the session holds (its notification has been handled). A pointer it
    // does not hold is never touched (it may be stale); returns whether one was held.
    bool Remove(const void* dlg);

    // The window of the dialog in a slot of the model, or nullptr.
    SinkingDialog* dialogAt(int slot) const;
    // The window of the model's dialog `id`, or nullptr.
    SinkingDialog* window(int id) const { return m_windows.value(id); }
    int liveCount() const { return m_model.liveCount(); }

    GameModel& model() { return m_model; }
    const GameModel& model() const { return m_model; }

    // GameView
    QSize createDialog(const FallingDialog& dlg) override;
    void showDialog(const FallingDialog& dlg) override;
    void dropDialog(const FallingDialog& dlg) override;

private:
    struct Watching;

    void destroyAll();
    // Moves a dialog's window where the model has the dialog.
    void place(SinkingDialog* w, const FallingDialog& dlg);
    // The size the model is told for a window made for `dlg` (`w`, or nullptr when none could
    // be made); empty: the spawn ends there.
    QSize modelSize(const SinkingDialog* w);

    GameModel m_model;
    Factory m_factory;
    bool m_bRunning = false;
    QPointer<QObject> m_pOwner; // cleared should the owner go first
    QEvent::Type m_nMessage = QEvent::None;
    std::uint32_t m_dwLastTick = 0;
    QHash<int, SinkingDialog*> m_windows; // by the model's dialog id
    SinkingDialog* m_pending = nullptr;   // made for a spawn, not yet shown or dropped
    std::unique_ptr<Watching> m_watching; // while a replay is watched
};
