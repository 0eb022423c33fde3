// A bare Qt program that only shows an icon in the notification area (and, with
// --dialogs N, N small frameless dialogs): the yardstick for the game's own start-up, idle
// cost and memory in shell_measure.sh.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int dialogs = 0;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--dialogs"));
        at > 0 && at + 1 < args.size())
        dialogs = args.at(at + 1).toInt();

    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter(&pixmap).fillRect(2, 2, 12, 12, Qt::magenta);
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.setToolTip(QStringLiteral("bare"));
    tray.show();

    std::vector<std::unique_ptr<QDialog>> open;
    for (int i = 0; i < dialogs; ++i) {
        auto dialog = std::make_unique<QDialog>(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                                             Qt::X11BypassWindowManagerHint);
        auto* layout = new QVBoxLayout(dialog.get());
        layout->addWidget(new QLabel(QStringLiteral("ダイアログ %1").arg(i), dialog.get()));
        layout->addWidget(new QPushButton(QStringLiteral("OK"), dialog.get()));
        dialog->move(20 * i, 20 * i);
        dialog->show();
        open.push_back(std::move(dialog));
    }
    if (dialogs > 0) {
        std::puts("ready");
        std::fflush(stdout);
    }
    return app.exec();
}
