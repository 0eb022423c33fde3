/*
 * Drives one game's windows from the GameModel. Start or StartWatching sets up the model, and Tick
 * or TickBy lets it play a tick and then moves each slot's window to the model's rect. While
 * spawning, the model calls back through createDialog, which makes and launches a window and parks
 * it in m_pending, then showDialog, which moves it into m_windows keyed by dialog id, or
 * dropDialog. Windows leave m_windows only through Remove, once their notification is handled, or
 * through destroyAll.
 */
#include "game/session/GameSession.h"

#include "game/core/ScreenSize.h"
#include "game/core/TickClock.h"
#include "game/res/GameStrings.h"
#include "game/session/SinkingDialog.h"
#include "game/session/ViewOnlyFilter.h"

#include <QCoreApplication>

// Replay state: sizes come from each Spawn step's a and b, in order, and next indexes the size the
// next spawn is told. input keeps the player away from every shown window.
struct GameSession::Watching {
    std::vector<QSize> sizes; // every spawn's window as the replay recorded it, in order
    std::size_t next = 0;
    ViewOnlyFilter input;
};

GameSession::GameSession(Factory factory, GameCarry& carry)
    : m_model(carry), m_factory(std::move(factory)) {}

GameSession::~GameSession() {
    destroyAll();
}

void GameSession::Start(QObject* owner, QEvent::Type message, int level, const GameTicket& ticket) {
    m_pOwner = owner;
    m_bRunning = true;
    m_nMessage = message;
    if (ticket.isValid())
        m_model.carry().random.setState(ticket.seed);
    m_model.Start(level, QSize(ScreenSize::width(), ScreenSize::height()),
                  QString::fromLatin1(GameStrings::kFileVersion), ticket.id);
    // The first Tick then measures from this start, not from the previous game's last tick.
    m_dwLastTick = TickClock::now();
}

void GameSession::StartWatching(QObject* owner, QEvent::Type message, const Replay& replay) {
    auto watching = std::make_unique<Watching>();
    for (const Replay::Step& step : replay.steps)
        if (step.type == Replay::Step::Spawn)
            watching->sizes.emplace_back(static_cast<int>(step.a), static_cast<int>(step.b));
    m_watching = std::move(watching);
    m_pOwner = owner;
    m_bRunning = true;
    m_nMessage = message;
    m_model.carry().random.setState(replay.randomState);
    m_model.carry().ramp = replay.ramp;
    m_model.Start(replay.level, replay.screen, replay.program, replay.ticket);
}

void GameSession::PlayMove(int id, QPoint topLeft) {
    if (!m_model.Move(id, topLeft))
        return;
    const FallingDialog* dlg = m_model.find(id);
    if (SinkingDialog* w = window(id); w && dlg)
        place(w, *dlg);
}

void GameSession::End(Replay::End how) {
    m_bRunning = false;
    m_model.Stop(how);
    destroyAll();
    m_watching.reset();
    // Every notification still waiting names a window that was held until now.
    if (m_pOwner && m_nMessage != QEvent::None)
        QCoreApplication::removePostedEvents(m_pOwner, m_nMessage);
}

void GameSession::Tick() {
    const std::uint32_t now = TickClock::now();
    // Unsigned subtraction stays right across the clock's wrap: last 0xFFFFFFF0 and now 0x10 give
    // 32 ms.
    const std::uint32_t elapsed = now - m_dwLastTick;
    m_dwLastTick = now;
    // Drags reach the model before it ticks, so a dragged dialog falls on from where the player
    // left it.
    TakeMoves();
    TickBy(elapsed);
}

void GameSession::TakeMoves() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const FallingDialog* dlg = m_model.dialogAt(slot);
        SinkingDialog* w = dlg ? window(dlg->id) : nullptr;
        if (w && w->GetWindowRect().topLeft() != dlg->rect.topLeft())
            m_model.Move(dlg->id, w->GetWindowRect().topLeft());
    }
}

void GameSession::TickBy(std::uint32_t elapsed) {
    if (!m_model.IsRunning())
        return;
    // The session is the view the model calls back during the tick.
    const std::vector<FallingDialog> fell = m_model.Tick(elapsed, this);
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const FallingDialog* dlg = m_model.dialogAt(slot))
            if (SinkingDialog* w = window(dlg->id))
                place(w, *dlg);
    // Sunk off the bottom: moved there, then each posts its notification, in slot order.
    for (const FallingDialog& dlg : fell) {
        if (SinkingDialog* w = window(dlg.id)) {
            place(w, dlg);
            w->Notify(1);
        }
    }
}

SinkingDialog* GameSession::SpawnRandom() {
    // The count before the spawn is looked up as the new dialog's id: with 5 spawned, window(5).
    // An unchanged count means nothing spawned.
    const int before = m_model.spawnedCount();
    m_model.SpawnRandom(this);
    return m_model.spawnedCount() > before ? window(before) : nullptr;
}

SinkingDialog* GameSession::Spawn(const JokeKind& kind) {
    const int id = m_model.spawnedCount();
    m_model.Spawn(kind, this);
    return window(id);
}

bool GameSession::Remove(const void* dlg) {
    if (!dlg)
        return false;
    // The hash is keyed by id, so the pointer is found by a scan and only compared, never
    // dereferenced, until it is known to be held.
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it.value() == dlg) {
            SinkingDialog* held = it.value();
            // Erased first, so the hash no longer names the window while it is deleted.
            m_windows.erase(it);
            delete held;
            return true;
        }
    }
    return false;
}

SinkingDialog* GameSession::dialogAt(int slot) const {
    const FallingDialog* dlg = m_model.dialogAt(slot);
    return dlg ? window(dlg->id) : nullptr;
}

QSize GameSession::createDialog(const FallingDialog& dlg) {
    SinkingDialog* w = m_factory ? m_factory(*dlg.kind) : nullptr;
    // A window that could not be made from its template would only hold a slot: none is made.
    if (!w || !w->Launch(dlg.kind->templateId, m_pOwner, m_nMessage, dlg.speed, dlg.points)) {
        delete w;
        return modelSize(nullptr);
    }
    const int id = dlg.id;
    // The check captures this; the session deletes every window before it goes (destroyAll in the
    // destructor).
    w->setEraseCheck([this, id] { return m_model.Erase(id); });
    // A window left pending by an earlier spawn that was neither shown nor dropped is deleted
    // here.
    delete m_pending;
    m_pending = w;
    return modelSize(w);
}

void GameSession::showDialog(const FallingDialog& dlg) {
    SinkingDialog* w = std::exchange(m_pending, nullptr);
    // Nothing pending means no window could be made, so the model's dialog goes on without one.
    if (!w)
        return;
    // Placed before show, so the window first appears where the model has it.
    place(w, dlg);
    m_windows.insert(dlg.id, w);
    if (m_watching)
        m_watching->input.hold(w);
    w->show();
}

void GameSession::dropDialog(const FallingDialog&) {
    delete std::exchange(m_pending, nullptr);
}

void GameSession::destroyAll() {
    // Emptied before any window is deleted, so a lookup made during the deletions finds no dying
    // window.
    const QHash<int, SinkingDialog*> windows = std::exchange(m_windows, {});
    qDeleteAll(windows);
    delete std::exchange(m_pending, nullptr);
}

void GameSession::place(SinkingDialog* w, const FallingDialog& dlg) {
    // A watched dialog's window keeps its own size: the recorded one may be another font's.
    w->MoveWindow(m_watching ? QRect(dlg.rect.topLeft(), w->GetWindowRect().size()) : dlg.rect);
}

QSize GameSession::modelSize(const SinkingDialog* w) {
    if (!m_watching)
        return w ? w->GetWindowRect().size() : QSize();
    // Watched, the spawn goes on as recorded even when no window could be made for it here:
    // the model must draw what the game drew.
    Watching& watching = *m_watching;
    // Each call takes the next recorded size. Past the end, an empty size ends the spawn: with two
    // recorded sizes, a third spawn gets none.
    return watching.next < watching.sizes.size() ? watching.sizes[watching.next++] : QSize();
}
