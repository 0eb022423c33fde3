// Plays one game with the model, as a player on a desktop would, and writes its replay: the
// ranking's tests hand in real replays made by it.
//   ranking_make_replays FILE [--level N] [--seed STATE] [--ticket TICKET] [--ticks N]
//                             [--tick MS] [--lose] [--text]
// --seed is the generator's state at Start (a ticket's seed), --ticks how many ticks the
// player plays before Stop (each --tick ms, 50 by default), --lose plays on without erasing
// until the last life is gone, --text writes the replay as plain text instead of gzip.
// Prints the result as JSON: {"level", "score", "erased", "code", "elapsed_ms"}.
#include "model/GameModel.h"
#include "model/Replay.h"
#include "tests/model/ScriptedPlayer.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int usage(const char* problem) {
    std::fprintf(stderr,
                 "ranking_make_replays: %s\nusage: ranking_make_replays FILE [--level N] "
                 "[--seed STATE] [--ticket TICKET] [--ticks N] [--tick MS] [--lose] [--text]\n",
                 problem);
    return 2;
}

bool number(const char* text, unsigned long long max, unsigned long long* value) {
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    return *text && *end == '\0' && *value <= max;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage("no file named");
    ScriptedPlayer::Script script;
    script.level = 3;
    script.randomState = 20261213;
    script.eraseChance = 0.3;
    script.maxTicks = 200;
    std::uint32_t tickMs = 50;
    QString ticket;
    bool text = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        unsigned long long value = 0;
        const auto valued = [&](unsigned long long max) {
            return i + 1 < argc && number(argv[++i], max, &value);
        };
        if (arg == "--level" && valued(5))
            script.level = static_cast<int>(value);
        else if (arg == "--seed" && valued(UINT32_MAX))
            script.randomState = static_cast<std::uint32_t>(value);
        else if (arg == "--ticks" && valued(1'000'000))
            script.maxTicks = static_cast<int>(value);
        else if (arg == "--tick" && valued(60'000))
            tickMs = static_cast<std::uint32_t>(value);
        else if (arg == "--ticket" && i + 1 < argc)
            ticket = QString::fromUtf8(argv[++i]);
        else if (arg == "--lose")
            script.eraseChance = 0, script.maxTicks = 1 << 30;
        else if (arg == "--text")
            text = true;
        else
            return usage(("bad argument " + arg).c_str());
    }
    script.tick = [tickMs] { return tickMs; };

    GameCarry carry;
    GameModel model(carry);
    ScriptedPlayer::SizingView view(script.font);
    ScriptedPlayer::play(model, script, view);
    Replay replay = model.replay();
    // The game names the ticket it started from; it does not change how the game plays.
    replay.ticket = ticket;

    QFile file(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = text ? ReplayFormat::toText(replay) : ReplayFormat::toFile(replay);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "ranking_make_replays: cannot write %s\n", argv[1]);
        return 1;
    }
    std::uint64_t elapsed = 0;
    for (const Replay::Step& step : replay.steps)
        if (step.type == Replay::Step::Tick)
            elapsed += step.a;
    std::printf("{\"level\": %d, \"score\": %d, \"erased\": %d, \"code\": \"%s\", "
                "\"elapsed_ms\": %llu}\n",
                replay.level, replay.score, replay.erased, qPrintable(replay.code),
                static_cast<unsigned long long>(elapsed));
    return 0;
}
