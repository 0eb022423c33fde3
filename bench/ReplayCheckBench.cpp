// Verifying replays: ReplayCheck::verifyFile on the gzip'd file of a 10- and a 60-minute game
// at level 5 (50 ms ticks on a busy machine, a player who erases nearly every dialog), the
// play alone, and the worst a hostile file can ask within the caps: as many steps as a replay
// may hold, nearly all of them ticks with all 100 slots taken, and a file that inflates past
// the text cap. Prints each replay's size (text and compressed) first.
#include "model/GameModel.h"
#include "model/Replay.h"
#include "model/ReplayCheck.h"
#include "tests/model/ScriptedPlayer.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kTicksPerMinute = 60 * 20;

struct Game {
    Replay replay;
    QByteArray file;
    int ticks = 0;
    double meanLive = 0; // dialogs on the screen after a tick, on average
};

Game makeGame(const ScriptedPlayer::Script& script, bool countLive = false) {
    GameCarry carry;
    GameModel model(carry);
    ScriptedPlayer::SizingView view(script.font);
    Game game;
    if (countLive) {
        // The guarding player, one tick at a time, counting the live dialogs between ticks.
        long long live = 0;
        carry.random.setState(script.randomState);
        carry.ramp = script.ramp;
        model.Start(script.level, script.screen, QStringLiteral("1.0.0.111"));
        while (model.IsRunning() && model.replay().steps.size() < ReplayFormat::kMaxSteps - 2) {
            model.Tick(script.tick(), &view);
            ++game.ticks;
            for (int slot = 0; slot < GameModel::kSlotCount; ++slot)
                if (const FallingDialog* dlg = model.dialogAt(slot);
                    dlg && dlg->rect.top() > script.eraseBelow)
                    model.Erase(dlg->id);
            live += model.liveCount();
        }
        model.Stop();
        game.meanLive = static_cast<double>(live) / game.ticks;
    } else {
        game.ticks = ScriptedPlayer::play(model, script, view).ticks;
    }
    game.replay = model.replay();
    game.file = ReplayFormat::toFile(game.replay);
    return game;
}

// Level 5 on a 1920 × 1080 screen: a player who erases each dialog within a few seconds, on a
// machine whose timer is now and then late.
Game playedFor(int minutes) {
    ScriptedPlayer::PreciseTimer timer(1, 20, 150);
    ScriptedPlayer::Script script;
    script.level = 5;
    script.screen = QSize(1920, 1080);
    script.randomState = 31337;
    script.font = {7, 13};
    script.tick = [&timer] { return timer.next(); };
    script.eraseChance = 0.04;
    script.maxTicks = minutes * kTicksPerMinute;
    return makeGame(script);
}

const Game& tenMinutes() {
    static const Game game = playedFor(10);
    return game;
}
const Game& sixtyMinutes() {
    static const Game game = playedFor(60);
    return game;
}

// The most work a replay can ask: the tallest screen, so that dialogs stay on it for minutes,
// level 5, steady 50 ms ticks, and a player who erases only what is about to fall: the 100
// slots fill up and stay full, for as many steps as a replay may hold.
const Game& hostile() {
    static const Game game = [] {
        ScriptedPlayer::Script script;
        script.level = 5;
        script.screen = QSize(ReplayCheck::kMaxScreen, ReplayCheck::kMaxScreen);
        script.randomState = 7;
        script.eraseBelow = ReplayCheck::kMaxScreen - 300;
        return makeGame(script, true);
    }();
    return game;
}

// A file that inflates to more text than a replay may have: read up to the cap, then refused.
const QByteArray& inflatesPastTheCap() {
    static const QByteArray file = [] {
        Replay replay = tenMinutes().replay;
        replay.steps.assign(ReplayFormat::kMaxTextBytes / 13 + 1,
                            Replay::Step{Replay::Step::Tick, 4294967295u, 0});
        return ReplayFormat::toFile(replay);
    }();
    return file;
}

void verifyFile(benchmark::State& state, const QByteArray& file, ReplayCheck::Verdict expected) {
    for (auto _ : state) {
        const ReplayCheck check = ReplayCheck::verifyFile(file);
        if (check.verdict != expected) {
            state.SkipWithError(qPrintable(check.reason));
            break;
        }
        benchmark::DoNotOptimize(check.score);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}

void BM_VerifyFile10Minutes(benchmark::State& state) {
    verifyFile(state, tenMinutes().file, ReplayCheck::Verdict::Verified);
}
void BM_VerifyFile60Minutes(benchmark::State& state) {
    verifyFile(state, sixtyMinutes().file, ReplayCheck::Verdict::Verified);
}
// The play alone, without inflating and reading the file.
void BM_Verify60Minutes(benchmark::State& state) {
    const Replay& replay = sixtyMinutes().replay;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplayCheck::verify(replay).score);
}
// Played to its end, then refused: its result line is the one it was written with.
void BM_VerifyFileHostile(benchmark::State& state) {
    verifyFile(state, hostile().file, ReplayCheck::Verdict::Verified);
}
void BM_VerifyFileInflatesPastTheCap(benchmark::State& state) {
    verifyFile(state, inflatesPastTheCap(), ReplayCheck::Verdict::Unreadable);
}

BENCHMARK(BM_VerifyFile10Minutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyFile60Minutes)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Verify60Minutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyFileHostile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyFileInflatesPastTheCap)->Unit(benchmark::kMillisecond);

void describe(const char* name, const Game& game) {
    std::printf("%-8s %7d ticks (%5.1f min), %5zu steps: text %8lld bytes, file %7lld bytes\n",
                name, game.ticks, game.ticks / double(kTicksPerMinute), game.replay.steps.size(),
                static_cast<long long>(ReplayFormat::toText(game.replay).size()),
                static_cast<long long>(game.file.size()));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    describe("10 min", tenMinutes());
    describe("60 min", sixtyMinutes());
    describe("hostile", hostile());
    std::printf("hostile: %.1f dialogs on the screen after a tick, on average\n",
                hostile().meanLive);
    std::printf("past the cap: file %lld bytes\n",
                static_cast<long long>(inflatesPastTheCap().size()));
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
