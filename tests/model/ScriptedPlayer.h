#pragma once

#include "model/GameModel.h"
#include "model/JokeCatalogue.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <set>
#include <vector>

// Games played by the model without windows, as a player on a desktop would play them: the
// tests, the fuzzer's seeds and the benchmarks make their replays with it.
namespace ScriptedPlayer {

// A font's base units, as the template layer measures them (average character width, height).
struct Font {
    int x = 7;
    int y = 13;
};

// The window of a joke dialog of `kind` with `font`: its template's client area in pixels
// (rounded to the nearest pixel) inside a 3-pixel frame with an 18-pixel caption.
inline QSize windowSize(const JokeKind& kind, Font font) {
    const auto pixels = [](int units, int base, int denominator) {
        return (units * base + denominator / 2) / denominator;
    };
    return QSize(6 + pixels(kind.widthUnits, font.x, 4), 24 + pixels(kind.heightUnits, font.y, 8));
}

// A view that gives every dialog its window size with one font (or what `sizeOf` says), and
// keeps what it was asked.
class SizingView : public GameView {
public:
    explicit SizingView(Font font = {}) : m_font(font) {}

    std::function<QSize(const FallingDialog&)> sizeOf; // replaces the font's sizes when set

    QSize createDialog(const FallingDialog& dlg) override {
        kinds.insert(dlg.kind->templateId);
        ++created;
        return sizeOf ? sizeOf(dlg) : windowSize(*dlg.kind, m_font);
    }
    void showDialog(const FallingDialog&) override { ++shown; }
    void dropDialog(const FallingDialog&) override { ++dropped; }

    std::set<int> kinds; // the template ids of every kind spawned
    int created = 0;
    int shown = 0;
    int dropped = 0;

private:
    Font m_font;
};

// The ticks of a 50 ms precise timer on a busy desktop, in the milliseconds the game reads from
// its clock: the timer never fires before it is due, may fire late, and after a late tick is
// due again 50 ms after its last due time, unless it is a whole interval late, then 50 ms
// after it fired. The game reads the clock a little after the timer fired (now and then much
// later: another handler ran first, or the process was not scheduled), and works a little
// before the event loop can fire the next one.
class PreciseTimer {
public:
    explicit PreciseTimer(std::uint32_t seed, int lateEvery = 20, int lateMaxMs = 300)
        : m_random(seed), m_lateEvery(lateEvery), m_lateMaxMs(lateMaxMs) {
        m_now = std::uniform_int_distribution<long long>(0, 999)(m_random); // µs into a ms
        m_lastRead = m_now / 1000;
        m_due = m_now + 50'000;
    }

    std::uint32_t next() {
        auto upTo = [this](long long max) {
            return std::uniform_int_distribution<long long>(0, max)(m_random);
        };
        long long lateness = upTo(2'000);
        if (m_lateEvery > 0 && upTo(m_lateEvery - 1) == 0)
            lateness += upTo(m_lateMaxMs * 1000LL);
        const long long fired = std::max(m_due, m_now) + lateness;
        long long delay = upTo(300);
        if (upTo(99) == 0)
            delay += upTo(20'000);
        const long long read = fired + delay;
        m_now = read + 100 + upTo(3'000); // the tick's own work
        // The next due time, as the timer computes it when it fires.
        m_due += 50'000;
        if (m_due < fired)
            m_due = fired + 50'000;
        const long long readMs = read / 1000;
        const auto elapsed = static_cast<std::uint32_t>(readMs - m_lastRead);
        m_lastRead = readMs;
        return elapsed;
    }

private:
    std::mt19937 m_random;
    int m_lateEvery;
    int m_lateMaxMs;
    long long m_now;      // µs
    long long m_due;      // µs
    long long m_lastRead; // ms, as the game's clock gives it
};

// One game as a player plays it.
struct Script {
    int level = 1;
    QSize screen{1024, 768};
    std::uint32_t randomState = 1;
    std::int32_t ramp = 0;
    Font font;
    std::function<std::uint32_t()> tick = [] { return 50u; };
    // Between two ticks, each dialog on the screen is erased with this chance.
    double eraseChance = 0.05;
    // A dialog whose top has sunk below this is erased before the next tick: a player who
    // guards the lives.
    int eraseBelow = INT_MAX;
    // Before each tick, each dialog on the screen is dragged with this chance to a place where
    // it shows whole (the game tells the model of a drag at the next tick).
    double moveChance = 0;
    std::uint32_t playerSeed = 1;
    int maxTicks = 2000; // then the player stops, unless no lives are left
    Replay::End stopAs = Replay::End::Stop;
};

// What happened, beside the replay the model recorded.
struct Played {
    int ticks = 0;
    int falls = 0;
    // For each dialog that fell: its id and the number of ticks played when it fell.
    std::vector<std::pair<int, int>> fell;
};

// Plays `script` on `model` (whose carry is set from the script) up to its end.
inline Played play(GameModel& model, const Script& script, GameView& view) {
    model.carry().random.setState(script.randomState);
    model.carry().ramp = script.ramp;
    model.Start(script.level, script.screen, QStringLiteral("1.0.0.111"));
    std::mt19937 player(script.playerSeed);
    std::bernoulli_distribution erases(script.eraseChance);
    Played played;
    std::vector<int> live;
    while (model.IsRunning() && played.ticks < script.maxTicks) {
        for (int slot = 0; script.moveChance > 0 && slot < GameModel::kSlotCount; ++slot) {
            const FallingDialog* dlg = model.dialogAt(slot);
            if (!dlg || !std::bernoulli_distribution(script.moveChance)(player))
                continue;
            const QSize room = script.screen - dlg->rect.size();
            model.Move(dlg->id,
                       QPoint(std::uniform_int_distribution<int>(0, room.width())(player),
                              std::uniform_int_distribution<int>(0, room.height())(player)));
        }
        const std::vector<FallingDialog> fell = model.Tick(script.tick(), &view);
        ++played.ticks;
        for (const FallingDialog& dlg : fell)
            played.fell.emplace_back(dlg.id, played.ticks);
        played.falls += static_cast<int>(fell.size());
        if (!model.IsRunning())
            break;
        // The player looks over the screen in no particular order.
        live.clear();
        for (int slot = 0; slot < GameModel::kSlotCount; ++slot)
            if (const FallingDialog* dlg = model.dialogAt(slot))
                live.push_back(dlg->id);
        std::shuffle(live.begin(), live.end(), player);
        for (int id : live)
            if (model.find(id)->rect.top() > script.eraseBelow || erases(player))
                model.Erase(id);
    }
    if (model.IsRunning())
        model.Stop(script.stopAs);
    return played;
}

} // namespace ScriptedPlayer
