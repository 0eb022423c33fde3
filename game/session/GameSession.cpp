#include "game/session/GameSession.h"

#include "common/GameRules.h"
#include "game/core/RandomRange.h"
#include "game/core/TickClock.h"
#include "game/session/SinkingDialog.h"

#include <QCoreApplication>

Q_LOGGING_CATEGORY(lcSession, "sinkwin.session", QtInfoMsg)

namespace {

// Milliseconds of ticks toward the next difficulty rise, for the whole process: time left over
// from one game counts toward the first rise of the next.
std::int32_t g_rampAccumulator = 0;

constexpr std::int32_t kRampMilliseconds = 30000;

} // namespace

GameSession::GameSession(std::span<const JokeKind> catalogue) : m_catalogue(catalogue) {}

GameSession::~GameSession() {
    destroyAll();
}

void GameSession::Start(QObject* owner, QEvent::Type message, int level) {
    m_pOwner = owner;
    m_bRunning = true;
    m_nMessage = message;
    m_nLevel = level;
    m_nDifficulty = level;
    m_dwLastTick = TickClock::now();
}

void GameSession::End() {
    m_bRunning = false;
    destroyAll();
    // Every notification still waiting names a dialog that was held in a slot until now.
    if (m_pOwner && m_nMessage != QEvent::None)
        QCoreApplication::removePostedEvents(m_pOwner, m_nMessage);
}

void GameSession::Tick() {
    const std::uint32_t now = TickClock::now();
    const std::uint32_t elapsed = now - m_dwLastTick;
    m_dwLastTick = now;

    // 32-bit wrapping addition, as the counter is 32 bits wide.
    g_rampAccumulator =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(g_rampAccumulator) + elapsed);
    if (g_rampAccumulator > kRampMilliseconds) {
        if (m_nDifficulty < GameRules::MaxDifficulty(m_nLevel)) {
            ++m_nDifficulty;
            qCDebug(lcSession, "Level: %d", m_nDifficulty);
        }
        g_rampAccumulator = 0;
    }

    for (SinkingDialog* dlg : m_apDialogs)
        if (dlg)
            dlg->Fall(elapsed);

    if (RandomRange(0, SpawnBound(m_nDifficulty, elapsed)) == 0)
        SpawnRandom();
}

int GameSession::SpawnBound(int difficulty, std::uint32_t elapsed) {
    const int q = 5 - difficulty / 2;
    const auto p = static_cast<std::uint32_t>(q * 3000);
    // In 64 bits, so a tick of 2^32 - 1 ms divides by 2^32 instead of by zero.
    const std::uint64_t bound = (std::uint64_t{p} / (std::uint64_t{elapsed} + 1)) >> 1;
    return static_cast<int>(bound);
}

bool GameSession::Register(SinkingDialog* dlg) {
    if (!dlg)
        return false;
    SinkingDialog** free = nullptr;
    for (SinkingDialog*& slot : m_apDialogs) {
        if (slot == dlg)
            return true;
        if (!slot && !free)
            free = &slot;
    }
    if (!free)
        return false;
    *free = dlg;
    return true;
}

bool GameSession::Remove(const void* dlg) {
    if (!dlg)
        return false;
    for (SinkingDialog*& slot : m_apDialogs) {
        if (slot == dlg) {
            SinkingDialog* held = slot;
            slot = nullptr;
            delete held;
            return true;
        }
    }
    return false;
}

void GameSession::SpawnRandom() {
    switch (RandomRange(0, (m_nDifficulty - 1) / 3)) {
    case 0:
        SpawnCategory0();
        break;
    case 1:
        SpawnCategory1();
        break;
    case 2:
        SpawnChallenge();
        break;
    default:
        break;
    }
}

void GameSession::SpawnCategory0() {
    if (const JokeKind* kind = findKind(0, RandomRange(1, 17)))
        Spawn(*kind);
}

void GameSession::SpawnCategory1() {
    if (const JokeKind* kind = findKind(1, RandomRange(1, 12)))
        Spawn(*kind);
}

void GameSession::SpawnChallenge() {
    if (const JokeKind* kind = findKind(2, 1))
        Spawn(*kind);
}

SinkingDialog* GameSession::Spawn(const JokeKind& kind) {
    SinkingDialog* dlg = kind.create ? kind.create() : nullptr;
    if (!dlg)
        return nullptr;
    // A window that could not be made from its template would only hold a slot: drop it.
    if (!dlg->Launch(kind.templateId, m_pOwner, m_nMessage, m_nDifficulty) || !Register(dlg)) {
        delete dlg;
        return nullptr;
    }
    dlg->show();
    return dlg;
}

int GameSession::liveCount() const {
    int count = 0;
    for (const SinkingDialog* dlg : m_apDialogs)
        count += dlg != nullptr;
    return count;
}

std::int32_t GameSession::rampAccumulator() {
    return g_rampAccumulator;
}

void GameSession::resetRampAccumulator() {
    g_rampAccumulator = 0;
}

const JokeKind* GameSession::findKind(int category, int index) const {
    for (const JokeKind& kind : m_catalogue)
        if (kind.category == category && kind.index == index)
            return &kind;
    return nullptr;
}

void GameSession::destroyAll() {
    for (SinkingDialog*& slot : m_apDialogs) {
        SinkingDialog* held = slot;
        slot = nullptr;
        delete held;
    }
}
