/*
 * Runs one windowless game: Start resets the counters and begins a Replay, each Tick advances the
 * ramp, sinks the live dialogs, may spawn one through the GameView and then charges the falls as
 * lives, and Erase and Move apply the player's actions. Every input that affects the result is
 * appended to the recording as it happens, and endGame closes it. The random generator and the
 * ramp live in the GameCarry, which outlasts a game.
 */
#include "model/GameModel.h"

#include "common/GameRules.h"
#include "common/ScoreCode.h"
#include "model/JokeCatalogue.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSession, "sinkwin.session", QtInfoMsg)

GameCarry& GameCarry::process() {
    // Built on first call; every GameModel made with the default argument shares it, so the
    // generator and the ramp run on across games.
    static GameCarry carry;
    return carry;
}

GameModel::GameModel(GameCarry& carry) : m_carry(carry) {}

void GameModel::Start(int level, QSize screen, const QString& program, const QString& ticket) {
    m_bRunning = true;
    m_bEnded = false;
    m_nLevel = level;
    m_nDifficulty = level;
    m_screen = screen;
    m_nLives = kLivesPerGame;
    m_nScore = 0;
    m_nErased = 0;
    m_nextId = 0;
    // Seeded before the state is recorded, so randomState is the state this game's first draw
    // steps from.
    m_carry.random.seedIfNeeded();

    m_record = Replay{};
    m_record.program = program;
    m_record.level = level;
    m_record.screen = screen;
    m_record.randomState = m_carry.random.state();
    m_record.ramp = m_carry.ramp;
    m_record.ticket = ticket;
}

std::vector<FallingDialog> GameModel::Tick(std::uint32_t elapsed, GameView* view) {
    std::vector<FallingDialog> fell;
    if (!m_bRunning)
        return fell;
    // Recorded first, so a replay feeds the same tick lengths in the same order.
    m_record.steps.push_back({Replay::Step::Tick, elapsed, 0});

    // 32-bit wrapping addition, as the accumulator is 32 bits wide.
    m_carry.ramp = static_cast<std::int32_t>(static_cast<std::uint32_t>(m_carry.ramp) + elapsed);
    // Strictly greater: 29990 ms stored plus a 50 ms tick makes 30040, raises the difficulty (up
    // to the level's maximum) and discards the 40 ms over.
    if (m_carry.ramp > kRampMilliseconds) {
        if (m_nDifficulty < GameRules::MaxDifficulty(m_nLevel)) {
            ++m_nDifficulty;
            qCDebug(lcSession, "Level: %d", m_nDifficulty);
        }
        m_carry.ramp = 0;
    }

    // Fall: `speed` pixels per full 50 ms; a tick under 50 ms moves nothing. A dialog that
    // passes the bottom still moves there, and keeps its slot until the tick is over.
    m_fellThisTick.clear();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        FallingDialog& dlg = m_slots[static_cast<std::size_t>(slot)];
        if (dlg.id < 0)
            continue;
        dlg.rect.moveTop(dlg.rect.top() + FallDistance(elapsed, dlg.speed));
        if (HasFallenOff(dlg.rect.top(), m_screen.height()))
            m_fellThisTick.push_back(slot);
    }

    // One draw per tick; at difficulty 1 a 50 ms tick gives a 1 in 148 chance.
    if (m_carry.random.RandomRange(0, SpawnBound(m_nDifficulty, elapsed)) == 0)
        SpawnRandom(view);

    for (int slot : m_fellThisTick) {
        FallingDialog& dlg = m_slots[static_cast<std::size_t>(slot)];
        fell.push_back(dlg);
        dlg = FallingDialog{};
        // endGame then clears every slot, including falls further down the list, which are not
        // returned.
        if (--m_nLives <= 0) {
            endGame(Replay::End::Lives);
            break;
        }
    }
    return fell;
}

bool GameModel::Erase(int id) {
    if (!m_bRunning)
        return false;
    for (FallingDialog& dlg : m_slots) {
        // Empty slots hold id -1; the id >= 0 test keeps Erase(-1) from matching one.
        if (dlg.id == id && id >= 0) {
            m_nScore += dlg.points;
            m_nErased += 1;
            dlg = FallingDialog{};
            m_record.steps.push_back({Replay::Step::Erase, static_cast<std::uint32_t>(id), 0});
            return true;
        }
    }
    return false;
}

bool GameModel::Move(int id, QPoint topLeft) {
    if (!m_bRunning || id < 0)
        return false;
    for (FallingDialog& dlg : m_slots) {
        if (dlg.id == id) {
            // A move to the same place records no step.
            if (dlg.rect.topLeft() != topLeft) {
                dlg.rect.moveTopLeft(topLeft);
                m_record.steps.push_back({Replay::Step::Move, static_cast<std::uint32_t>(id), 0,
                                          topLeft.x(), topLeft.y()});
            }
            return true;
        }
    }
    return false;
}

void GameModel::Stop(Replay::End how) {
    if (m_bRunning)
        endGame(how);
}

void GameModel::endGame(Replay::End how) {
    m_bRunning = false;
    m_bEnded = true;
    // Live dialogs vanish without costing lives; the code is derived from level, score and erased
    // count.
    m_slots.fill(FallingDialog{});
    m_record.end = how;
    m_record.score = m_nScore;
    m_record.erased = m_nErased;
    m_record.code = QString::fromStdString(ScoreCode(m_nLevel, m_nScore, m_nErased));
}

void GameModel::ResetCounters() {
    m_nLives = kLivesPerGame;
    m_nScore = 0;
    m_nErased = 0;
}

const FallingDialog* GameModel::dialogAt(int slot) const {
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    const FallingDialog& dlg = m_slots[static_cast<std::size_t>(slot)];
    return dlg.id >= 0 ? &dlg : nullptr;
}

const FallingDialog* GameModel::find(int id) const {
    if (id < 0)
        return nullptr;
    for (const FallingDialog& dlg : m_slots)
        if (dlg.id == id)
            return &dlg;
    return nullptr;
}

int GameModel::liveCount() const {
    int count = 0;
    for (const FallingDialog& dlg : m_slots)
        count += dlg.id >= 0;
    return count;
}

int GameModel::SpawnBound(int difficulty, std::uint32_t elapsed) {
    // Difficulty 1 gives q 5 and p 15000; a 50 ms tick divides that by 51 to 294 and halves it to
    // 147. Difficulty 9 gives q 1, p 3000 and 29 for the same tick; longer ticks lower the bound.
    const int q = 5 - difficulty / 2;
    const auto p = static_cast<std::uint32_t>(q * 3000);
    // In 64 bits, so a tick of 2^32 - 1 ms divides by 2^32 instead of by zero.
    const std::uint64_t bound = (std::uint64_t{p} / (std::uint64_t{elapsed} + 1)) >> 1;
    return static_cast<int>(bound);
}

int GameModel::SpeedForDifficulty(GameRandom& random, int difficulty) {
    const int fastest = GameRules::MaxSpeed(difficulty);
    if (fastest == GameRules::kMinSpeed)
        return GameRules::kMinSpeed; // nothing to draw
    // Shifted down by one for the draw and back up after, giving kMinSpeed to fastest inclusive.
    return 1 + random.RandomRange(GameRules::kMinSpeed - 1, fastest - 1);
}

int GameModel::FallDistance(std::uint32_t elapsed, int speed) {
    // Far enough to pass the bottom of any screen from anywhere, small enough never to overflow.
    constexpr long long kFar = 1 << 24;
    // Integer division drops the part under 50 ms: 120 ms at speed 3 moves 2 * 3 = 6 pixels.
    const long long dy = static_cast<long long>(elapsed / 50u) * speed;
    return static_cast<int>(dy < kFar ? dy : kFar);
}

void GameModel::SpawnRandom(GameView* view) {
    // Difficulties 1 to 3 give category 0 without a draw, 4 to 6 categories 0 or 1, 7 to 9
    // categories 0 to 2.
    const int category = m_carry.random.RandomRange(0, (m_nDifficulty - 1) / 3);
    const int count = JokeCatalogue::count(category);
    if (count == 0)
        return;
    // A category of one kind (the challenge) draws no index: RandomRange(1, 1) draws nothing.
    if (const JokeKind* kind = JokeCatalogue::find(category, m_carry.random.RandomRange(1, count)))
        Spawn(*kind, view);
}

void GameModel::Spawn(const JokeKind& kind, GameView* view) {
    FallingDialog dlg;
    // The id is taken before the window exists, so a spawn that gets no window or no slot still
    // uses one up.
    dlg.id = m_nextId++;
    dlg.kind = &kind;
    dlg.speed = SpeedForDifficulty(m_carry.random, m_nDifficulty);
    dlg.points = GameRules::Points(m_nDifficulty, dlg.speed);
    const QSize size = view ? view->createDialog(dlg) : QSize();
    // Recorded before the empty-size check: speed is already drawn, and whether x is drawn next
    // depends on this size.
    m_record.steps.push_back({Replay::Step::Spawn, static_cast<std::uint32_t>(size.width()),
                              static_cast<std::uint32_t>(size.height())});
    if (size.isEmpty())
        return; // no window could be made for it: the spawn leaves no other trace
    // Placed just above the top edge, at a random x: its bottom edge touches the screen's top.
    const int x = m_carry.random.RandomRange(0, m_screen.width() - size.width());
    dlg.rect = QRect(x, -size.height(), size.width(), size.height());
    if (!Register(dlg)) {
        if (view)
            view->dropDialog(dlg);
        return;
    }
    if (view)
        view->showDialog(dlg);
}

bool GameModel::Register(const FallingDialog& dlg) {
    // The lowest free slot is taken, which decides the order in which Tick counts falls.
    for (FallingDialog& slot : m_slots) {
        if (slot.id < 0) {
            slot = dlg;
            return true;
        }
    }
    return false;
}
