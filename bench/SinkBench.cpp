// Sinking windows for the CPU measurement of bench/sink_cpu.sh, on a real X server:
//   sinkbench dialogs   COUNT SECONDS   joke dialogs, moved by Fall every 50 ms
//   sinkbench reference COUNT SECONDS   bare frameless windows moved with QWidget::move
// Both start the windows at the same places, the same size, and move them 2 px every 50 ms.
// The program only runs for SECONDS; the script reads its CPU time from /proc.

#include "game/core/SinkwinMessage.h"
#include "game/core/TickClock.h"
#include "game/dialogs/CDialUpDialog.h"
#include "game/dialogs/PlainJokeKinds.h"
#include "game/session/MoveEchoFilter.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using Create = SinkingDialog* (*)();

constexpr Create kKinds[] = {
    &CAllOkDialog::create,     &COutOfMemoryDialog::create,    &CFileReadErrorDialog::create,
    &CByDesignDialog::create,  &CSayingDialog::create,         &CY2kReadyDialog::create,
    &CRestartDialog::create,   &CTakeItEasyDialog::create,     &CHypnosisDialog::create,
    &CWillpowerDialog::create, &CFightingSpiritDialog::create, &CSnortDialog::create,
    &CBrainPlayDialog::create, &CNosebleedDialog::create,      &CBlooperPlayDialog::create,
    &CDialUpDialog::create,    &CPrintingDialog::create,
};

// Deterministic start places spread over the screen's upper half (the windows sink 40 px a
// second, so they stay on the screen for the run).
QPoint startPoint(int i, QSize size, QSize screen) {
    const int x = (i * 97) % std::max(1, screen.width() - size.width());
    const int y = -size.height() + (i * 53) % (screen.height() / 3 + size.height());
    return {x, y};
}

class Owner : public QObject {
public:
    int notifications = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != SinkwinMessage::type())
            return QObject::event(e);
        ++notifications;
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: sinkbench dialogs|reference COUNT SECONDS\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    const int count = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(50);

    Owner owner;
    std::vector<std::unique_ptr<SinkingDialog>> dialogs;
    std::vector<std::unique_ptr<QWidget>> windows;
    std::uint32_t lastTick = TickClock::now();

    if (mode == "dialogs") {
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<SinkingDialog> d(kKinds[i % std::size(kKinds)]());
            d->Launch(d->dialogTemplate().id, &owner, SinkwinMessage::type(), 2, 200);
            const QRect r = d->GetWindowRect();
            d->MoveWindow(QRect(startPoint(i, r.size(), screen), r.size()));
            d->show();
            dialogs.push_back(std::move(d));
        }
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const std::uint32_t now = TickClock::now();
            const std::uint32_t elapsed = now - lastTick;
            lastTick = now;
            for (auto& d : dialogs)
                d->Fall(elapsed);
        });
    } else if (mode == "reference") {
        const QSize size = std::unique_ptr<SinkingDialog>(CAllOkDialog::create())->size();
        for (int i = 0; i < count; ++i) {
            auto w = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                                            Qt::X11BypassWindowManagerHint |
                                                            Qt::WindowStaysOnTopHint);
            w->resize(size);
            w->move(startPoint(i, size, screen));
            w->show();
            windows.push_back(std::move(w));
        }
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const std::uint32_t now = TickClock::now();
            const int dy = static_cast<int>((now - lastTick) / 50u) * 2;
            lastTick = now;
            for (auto& w : windows)
                w->move(w->pos() + QPoint(0, dy));
        });
    } else {
        std::fprintf(stderr, "sinkbench: unknown mode %s\n", argv[1]);
        return 2;
    }

    timer.start();
    // exit(), not quit(): quit() asks every window to close, and joke dialogs refuse.
    QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::exit(0); });
    const int status = app.exec();
    std::fprintf(stderr, "sinkbench %s %d: move echoes %ld dropped, %ld let through; %d notified\n",
                 mode.constData(), count, MoveEchoFilter::droppedCount(),
                 MoveEchoFilter::passedCount(), owner.notifications);
    return status;
}
