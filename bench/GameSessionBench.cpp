// The game session's costs: one Tick with 0, 10 and 100 live dialogs, and one spawn (create,
// launch and place, register, show). Each includes delivering the events it causes, as the
// program's event loop does between ticks. Windows are offscreen unless QT_QPA_PLATFORM says
// otherwise, so the figures leave out the window system's own cost of moving a window.
#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/core/TickClock.h"
#include "game/session/GameSession.h"
#include "game/session/SinkingDialog.h"
#include "model/JokeCatalogue.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <limits>

namespace {

std::uint32_t g_now = 0;

// A plain joke kind on its real template (135: icon, one line, one button).
SinkingDialog* makeAllOk(const JokeKind&) {
    return new SinkingDialog(135);
}
const JokeKind& allOk() {
    return *JokeCatalogue::findTemplate(135);
}

// A draw that never hits the spawn chance at difficulty 1 with 50 ms ticks (bound 147).
int noSpawn() {
    return 32767;
}

struct Setup {
    Setup() {
        // Tall enough that no dialog falls off during a run: every tick moves every dialog.
        ScreenSize::set(1024, std::numeric_limits<int>::max() / 2);
        TickClock::setSource([] { return g_now; });
        GameCarry::process().random.setTestSource(noSpawn);
    }
};

void BM_Tick(benchmark::State& state) {
    Setup setup;
    QObject owner;
    GameSession session(makeAllOk);
    session.Start(&owner, SinkwinMessage::type(), 1);
    for (int n = 0; n < state.range(0); ++n)
        session.Spawn(allOk());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        g_now += 50;
        session.Tick();
        QCoreApplication::processEvents();
    }
    state.counters["live"] = session.liveCount();
    session.End();
}
BENCHMARK(BM_Tick)->Arg(0)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

void BM_Spawn(benchmark::State& state) {
    Setup setup;
    QObject owner;
    GameSession session(makeAllOk);
    session.Start(&owner, SinkwinMessage::type(), 9);
    for (auto _ : state) {
        SinkingDialog* dlg = session.Spawn(allOk());
        QCoreApplication::processEvents();
        state.PauseTiming();
        dlg->OnErase();
        session.Remove(dlg);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    session.End();
}
BENCHMARK(BM_Spawn)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform notes that it cannot raise each window shown: not news here.
    static const QtMessageHandler next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message != QLatin1String("This plugin does not support raise()") && next)
                next(type, context, message);
        });
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
