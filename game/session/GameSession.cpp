#include "game/session/GameSession.h"

#include "game/core/ScreenSize.h"
#include "game/core/TickClock.h"
#include "game/res/GameStrings.h"
#include "game/session/SinkingDialog.h"

#include <QCoreApplication>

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
    m_dwLastTick = TickClock::now();
}

void GameSession::End(Replay::End how) {
    m_bRunning = false;
    m_model.Stop(how);
    destroyAll();
    // Every notification still waiting names a window that was held until now.
    if (m_pOwner && m_nMessage != QEvent::None)
        QCoreApplication::removePostedEvents(m_pOwner, m_nMessage);
}

void GameSession::Tick() {
    const std::uint32_t now = TickClock::now();
    const std::uint32_t elapsed = now - m_dwLastTick;
    m_dwLastTick = now;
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
    const std::vector<FallingDialog> fell = m_model.Tick(elapsed, this);
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (const FallingDialog* dlg = m_model.dialogAt(slot))
            if (SinkingDialog* w = window(dlg->id))
                w->MoveWindow(dlg->rect);
    // Sunk off the bottom: moved there, then each posts its notification, in slot order.
    for (const FallingDialog& dlg : fell) {
        if (SinkingDialog* w = window(dlg.id)) {
            w->MoveWindow(dlg.rect);
            w->Notify(1);
        }
    }
}

SinkingDialog* GameSession::SpawnRandom() {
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
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it.value() == dlg) {
            SinkingDialog* held = it.value();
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
        return QSize();
    }
    const int id = dlg.id;
    w->setEraseCheck([this, id] { return m_model.Erase(id); });
    delete m_pending;
    m_pending = w;
    return w->GetWindowRect().size();
}

void GameSession::showDialog(const FallingDialog& dlg) {
    SinkingDialog* w = std::exchange(m_pending, nullptr);
    if (!w)
        return;
    w->MoveWindow(dlg.rect);
    m_windows.insert(dlg.id, w);
    w->show();
}

void GameSession::dropDialog(const FallingDialog&) {
    delete std::exchange(m_pending, nullptr);
}

void GameSession::destroyAll() {
    const QHash<int, SinkingDialog*> windows = std::exchange(m_windows, {});
    qDeleteAll(windows);
    delete std::exchange(m_pending, nullptr);
}
