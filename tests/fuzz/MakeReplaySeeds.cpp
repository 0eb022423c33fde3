// Writes the replay fuzzer's seeds into a folder: two games the model plays, one as plain text
// and one as the game writes its files (gzip). Run it again when the format changes:
//   cmake --build build --target make_replay_seeds && build/tests/make_replay_seeds
//   tests/fuzz/replay_corpus
#include "model/GameModel.h"
#include "model/Replay.h"
#include "tests/model/ScriptedPlayer.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    std::printf("%s: %lld bytes\n", qPrintable(path), static_cast<long long>(bytes.size()));
    return true;
}

Replay play(const ScriptedPlayer::Script& script) {
    GameCarry carry;
    GameModel model(carry);
    ScriptedPlayer::SizingView view(script.font);
    ScriptedPlayer::play(model, script, view);
    return model.replay();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_replay_seeds FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));

    // A short game on a busy machine, stopped: ticks late and early, erases, a fall.
    ScriptedPlayer::PreciseTimer busy(7, 5, 200);
    ScriptedPlayer::Script stopped;
    stopped.level = 2;
    stopped.screen = QSize(800, 300);
    stopped.randomState = 20260101;
    stopped.ramp = 12345;
    stopped.tick = [&busy] { return busy.next(); };
    stopped.eraseChance = 0.05;
    stopped.maxTicks = 400;

    // A game at the top level lost to its fifth fallen dialog, with every category of kind.
    ScriptedPlayer::Script lost;
    lost.level = 5;
    lost.screen = QSize(1024, 600);
    lost.randomState = 4242;
    lost.font = {8, 16};
    lost.eraseChance = 0.02;
    lost.maxTicks = 1 << 30;

    const bool ok = write(folder.filePath("stopped.txt"), ReplayFormat::toText(play(stopped))) &&
                    write(folder.filePath("lost.swr"), ReplayFormat::toFile(play(lost)));
    return ok ? 0 : 1;
}
