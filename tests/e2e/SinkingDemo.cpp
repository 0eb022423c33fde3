// Joke dialogs sinking on a real X server, for sinking_dialogs.sh:
//   sinking-demo [--hold MS] [--apart] [--more CLASSNAME] CLASSNAME...
// Launches one dialog of each named kind at difficulty 1 (2 px every 50 ms), shows it at the
// top of the screen, waits MS milliseconds, then lets them all fall every 50 ms as a game does.
// --apart moves them side by side from the left edge after they placed themselves (same y), so
// that none covers another.
// Prints one line a dialog when shown and when it notifies, flushed at once:
//   shown CLASSNAME WINDOWID X Y W H BUTTONX BUTTONY PLACEDX
//   (window as shown, its button's centre within it, the x it chose itself; pixels)
//   notified CLASSNAME POINTS
// SIGUSR1 stops the falling and prints where each live dialog is (as GetWindowRect has it);
// the next SIGUSR1 lets them fall on:
//   at CLASSNAME X Y W H
// SIGUSR2 shows one more dialog of the --more kind, as a game spawns one (a "shown" line).

#include "game/core/ScreenSize.h"
#include "game/core/SinkwinMessage.h"
#include "game/core/TickClock.h"
#include "game/dialogs/JokeDialogFactory.h"
#include "model/JokeCatalogue.h"
#include "game/session/SinkingDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

volatile std::sig_atomic_t g_pauseRequests = 0;
extern "C" void requestPause(int) {
    g_pauseRequests = g_pauseRequests + 1;
}
volatile std::sig_atomic_t g_moreRequests = 0;
extern "C" void requestMore(int) {
    g_moreRequests = g_moreRequests + 1;
}

const JokeKind* kindNamed(const char* name) {
    for (const JokeKind& kind : JokeCatalogue::kinds())
        if (std::strcmp(kind.className, name) == 0)
            return &kind;
    return nullptr;
}

// The owner of the dialogs: reports each notification and deletes the dialog, as the game does.
class Owner : public QObject {
public:
    std::map<const void*, std::unique_ptr<SinkingDialog>> live;
    std::map<const void*, const char*> names;

protected:
    bool event(QEvent* e) override {
        if (e->type() != SinkwinMessage::type())
            return QObject::event(e);
        auto* m = static_cast<SinkwinMessage*>(e);
        std::printf("notified %s %d\n", names[m->dialog()], m->points());
        std::fflush(stdout);
        live.erase(m->dialog());
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int hold = 0;
    bool apart = false;
    std::vector<const JokeKind*> kinds;
    const JokeKind* more = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
            hold = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--more") == 0 && i + 1 < argc &&
                   (more = kindNamed(argv[i + 1]))) {
            ++i;
        } else if (std::strcmp(argv[i], "--apart") == 0) {
            apart = true;
        } else if (const JokeKind* kind = kindNamed(argv[i])) {
            kinds.push_back(kind);
        } else {
            std::fprintf(stderr, "sinking-demo: no joke kind %s\n", argv[i]);
            return 2;
        }
    }

    Owner owner;
    int nextX = 0;
    const auto launch = [&](const JokeKind* kind) {
        std::unique_ptr<SinkingDialog> dialog(makeJokeDialog(*kind));
        dialog->Launch(kind->templateId, &owner, SinkwinMessage::type(), 2, 200);
        const int placedX = dialog->GetWindowRect().x();
        if (apart) {
            dialog->MoveWindow(dialog->GetWindowRect().translated(nextX - placedX, 0));
            nextX += dialog->GetWindowRect().width();
        }
        dialog->show();
        const QRect r = dialog->GetWindowRect();
        // The first push button of the template: the one that erases every kind used here.
        QPoint button;
        for (const tpl::Control& c : dialog->dialogTemplate().controls)
            if (c.kind == tpl::Kind::Button) {
                const QWidget* w = dialog->control(c.id);
                button = w->mapTo(dialog.get(), w->rect().center());
                break;
            }
        std::printf("shown %s %llu %d %d %d %d %d %d %d\n", kind->className,
                    static_cast<unsigned long long>(dialog->winId()), r.x(), r.y(), r.width(),
                    r.height(), button.x(), button.y(), placedX);
        std::fflush(stdout);
        owner.names[dialog.get()] = kind->className;
        owner.live[dialog.get()] = std::move(dialog);
    };
    for (const JokeKind* kind : kinds)
        launch(kind);

    std::signal(SIGUSR1, requestPause);
    std::signal(SIGUSR2, requestMore);
    std::sig_atomic_t moreSeen = 0;
    std::uint32_t last = 0;
    bool paused = false;
    std::sig_atomic_t pausesSeen = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const std::uint32_t now = TickClock::now();
        const std::uint32_t elapsed = now - last;
        last = now;
        if (g_pauseRequests != pausesSeen) {
            pausesSeen = g_pauseRequests;
            paused = !paused;
            if (paused) {
                for (auto& [key, dialog] : owner.live) {
                    const QRect r = dialog->GetWindowRect();
                    std::printf("at %s %d %d %d %d\n", owner.names[key], r.x(), r.y(), r.width(),
                                r.height());
                }
                std::fflush(stdout);
            }
        }
        for (; more && moreSeen != g_moreRequests; ++moreSeen)
            launch(more);
        if (paused)
            return;
        for (auto& [key, dialog] : owner.live)
            dialog->Fall(elapsed);
    });
    QTimer::singleShot(hold, [&] {
        last = TickClock::now();
        timer.start(50);
    });
    return app.exec();
}
