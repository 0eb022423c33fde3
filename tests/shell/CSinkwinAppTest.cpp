#include "game/shell/CSinkwinApp.h"
#include "game/res/GameMenus.h"
#include "game/shell/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The entries of a menu, one line each: submenus indented, separators as "-", and the check
// mark of checkable items as "[x]" or "[ ]".
QStringList layout(const QMenu* menu, const QString& indent = {}) {
    QStringList lines;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            lines << indent + QLatin1Char('-');
            continue;
        }
        QString line = indent + action->text();
        if (action->isCheckable())
            line += action->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
        if (!action->isEnabled())
            line += QStringLiteral(" (disabled)");
        lines << line;
        if (action->menu())
            lines << layout(action->menu(), indent + QStringLiteral("  "));
    }
    return lines;
}

void noReport(int, int, int) {}

// Chooses a menu command as the player does; the command arrives through the event loop.
void choose(CSinkwinApp& app, int id) {
    app.commands().action(id)->trigger();
    QCoreApplication::sendPostedEvents(&app.commands(), QEvent::MetaCall);
}

// The icon reports a click as the notification area does; the application handles it through
// the event loop.
void activate(CSinkwinApp& app, QSystemTrayIcon::ActivationReason reason) {
    emit app.trayIcon()->activated(reason);
    QCoreApplication::sendPostedEvents(&app, QEvent::MetaCall);
}

} // namespace

class CSinkwinAppTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_data; // where finished games are logged, instead of the user's folder

private slots:
    void initTestCase() { qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path())); }

    void trayMenuFollowsTheGame() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        app.mainFrame()->setReport(&noReport);
        QCOMPARE(app.trayIcon()->toolTip(), QStringLiteral("シンクウィン (@o@)"));
        QCOMPARE(app.trayIcon()->contextMenu(), app.trayMenu());
        QVERIFY(!app.isWindowShell());
        QVERIFY(!app.mainFrame()->isVisible());

        QCOMPARE(layout(app.trayMenu()), QStringList({
                                             "スタート(&S)",
                                             "ストップ(&T) (disabled)",
                                             "レベル(&L)",
                                             "  めちゃかんたん [x]",
                                             "  かんたん [ ]",
                                             "  ふつう [ ]",
                                             "  むずい [ ]",
                                             "  超人 [ ]",
                                             "-",
                                             "バージョン情報(&A)...",
                                             "終了(&X)",
                                         }));

        choose(app, menu::ID_LEVEL_5);
        choose(app, menu::ID_GAME_START);
        QVERIFY(app.session().IsRunning());
        QCOMPARE(app.session().GetLevel(), 5);
        QCOMPARE(app.trayIconIndex(), 2);
        QCOMPARE(app.trayIcon()->icon().cacheKey(), app.iconAt(2).cacheKey());
        QCOMPARE(layout(app.trayMenu()), QStringList({
                                             "スタート(&S) (disabled)",
                                             "ストップ(&T)",
                                             "レベル(&L)",
                                             "  めちゃかんたん [ ] (disabled)",
                                             "  かんたん [ ] (disabled)",
                                             "  ふつう [ ] (disabled)",
                                             "  むずい [ ] (disabled)",
                                             "  超人 [x] (disabled)",
                                             "-",
                                             "バージョン情報(&A)...",
                                             "終了(&X)",
                                         }));

        choose(app, menu::ID_GAME_STOP);
        QVERIFY(!app.session().IsRunning());
        QCOMPARE(app.trayIconIndex(), 1);
        QVERIFY(app.commands().action(menu::ID_GAME_START)->isEnabled());
        QVERIFY(app.commands().action(menu::ID_LEVEL_5)->isChecked());
        app.ExitInstance();
        QVERIFY(!app.trayIcon()->isVisible());
    }

    // A menu action toggles its own check mark when chosen; the menu must still show the
    // frame's state the next time it opens.
    void menuOpeningRefreshesTheState() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        QAction* level1 = app.commands().action(menu::ID_LEVEL_1);
        level1->setChecked(false);
        app.commands().action(menu::ID_GAME_STOP)->setEnabled(true);
        emit app.trayMenu()->aboutToShow();
        QVERIFY(level1->isChecked());
        QVERIFY(!app.commands().action(menu::ID_GAME_STOP)->isEnabled());
    }

    void setTrayIcon_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("shown");
        QTest::newRow("0") << 0 << 3;
        QTest::newRow("7") << 7 << 3;
        QTest::newRow("-1") << -1 << 3;
        QTest::newRow("1 program icon") << 1 << 1;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("6 heart x1") << 6 << 6;
    }
    void setTrayIcon() {
        QFETCH(int, index);
        QFETCH(int, shown);
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        app.SetTrayIcon(3);
        app.SetTrayIcon(index);
        QCOMPARE(app.trayIconIndex(), shown);
        QCOMPARE(app.trayIcon()->icon().cacheKey(), app.iconAt(shown).cacheKey());
        QCOMPARE(app.mainFrame()->windowIcon().cacheKey(), app.iconAt(shown).cacheKey());
    }

    void iconsAreTheResources() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        // 5 lives -> 164, 4 -> 165, 3 -> 166, 2 -> 168, 1 -> 167: each index a different picture.
        QSet<QString> pictures;
        for (int i = 1; i <= 6; ++i) {
            const QImage image = app.iconAt(i).pixmap(16, 16).toImage();
            QVERIFY2(!image.isNull(), qPrintable(QString::number(i)));
            pictures << QString::fromLatin1(
                QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())
                    .toBase64());
        }
        QCOMPARE(pictures.size(), 6);
    }

    void doubleClickOpensOneAboutBox() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        QString title;
        int aboutBoxes = 0;
        QTimer::singleShot(0, this, [&] {
            // A second double-click while the box is open raises it instead of stacking another.
            activate(app, QSystemTrayIcon::DoubleClick);
            for (QWidget* w : QApplication::topLevelWidgets())
                aboutBoxes += w->isVisible() && w == app.aboutBox();
            title = app.aboutBox()->windowTitle();
            app.aboutBox()->reject();
        });
        activate(app, QSystemTrayIcon::DoubleClick);
        QCOMPARE(title, QStringLiteral("バージョン情報"));
        QCOMPARE(aboutBoxes, 1);
        QVERIFY(!app.aboutBox());

        // A middle click or the context request opens nothing.
        for (auto reason : {QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context}) {
            activate(app, reason);
            QVERIFY(!app.aboutBox());
        }
    }

    void leftClickOpensAboutWhereTheHostDrawsTheIcon() {
        // Here no window of ours shows the icon (its geometry is empty), as under a
        // StatusNotifierItem host, whose left click (Activate) arrives as Trigger.
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        QVERIFY(app.trayIcon()->geometry().isEmpty());
        QString title;
        QTimer::singleShot(0, this, [&] {
            if (app.aboutBox()) {
                title = app.aboutBox()->windowTitle();
                app.aboutBox()->reject();
            }
        });
        emit app.trayIcon()->activated(QSystemTrayIcon::Trigger);
        // The host's call has returned before the box opens: its answer does not wait for it.
        QVERIFY(title.isEmpty());
        QCoreApplication::sendPostedEvents(&app, QEvent::MetaCall);
        QCOMPARE(title, QStringLiteral("バージョン情報"));
        QVERIFY(!app.aboutBox());
    }

    // While the real report is open, the icon's menu is that of no running game: Stop
    // disabled, the levels enabled, and a level chosen moves the check (and is the next game's
    // level). A double-click opens the About box over the report; the report stays open.
    void iconDuringTheReport() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        QStringList menuInReport;
        QString aboutTitle;
        bool reportOpenUnderAbout = false;
        bool reportOpenAfterAbout = false;
        QTimer::singleShot(0, this, [&] {
            QDialog* report = app.mainFrame()->reportWindow();
            QVERIFY(report);
            choose(app, menu::ID_LEVEL_3);
            emit app.trayMenu()->aboutToShow();
            menuInReport = layout(app.trayMenu());
            // The About box runs its own loop: this looks at it there and closes it.
            QTimer::singleShot(0, this, [&] {
                if (QDialog* about = app.aboutBox()) {
                    aboutTitle = about->windowTitle();
                    reportOpenUnderAbout = report->isVisible() && app.mainFrame()->isReportOpen();
                    about->reject();
                }
            });
            activate(app, QSystemTrayIcon::DoubleClick);
            reportOpenAfterAbout = report->isVisible();
            report->reject();
        });
        choose(app, menu::ID_LEVEL_5);
        choose(app, menu::ID_GAME_START);
        choose(app, menu::ID_GAME_STOP);
        QCOMPARE(menuInReport, QStringList({
                                   "スタート(&S)",
                                   "ストップ(&T) (disabled)",
                                   "レベル(&L)",
                                   "  めちゃかんたん [ ]",
                                   "  かんたん [ ]",
                                   "  ふつう [x]",
                                   "  むずい [ ]",
                                   "  超人 [ ]",
                                   "-",
                                   "バージョン情報(&A)...",
                                   "終了(&X)",
                               }));
        QCOMPARE(aboutTitle, QStringLiteral("バージョン情報"));
        QVERIFY(reportOpenUnderAbout);
        QVERIFY(reportOpenAfterAbout);
        QVERIFY(!app.mainFrame()->isReportOpen());
        choose(app, menu::ID_GAME_START);
        QCOMPARE(app.session().GetLevel(), 3);
        app.mainFrame()->setReport(&noReport);
    }

    // The notification area goes away: after the grace time the window stands in for the
    // icon, and goes again when a notification area comes back. One that is back within the
    // grace time shows no window at all.
    void windowStandsInForALostNotificationArea() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::NotificationArea));
        app.setTrayHostGrace(50);
        CMainFrame* frame = app.mainFrame();

        app.OnTrayHostGone();
        app.OnTrayHostAppeared();
        QTest::qWait(150);
        QVERIFY(!frame->isVisible());
        QVERIFY(!app.isWindowShell());

        app.OnTrayHostGone();
        QVERIFY(!frame->isVisible());
        QTRY_VERIFY(frame->isVisible());
        QVERIFY(app.isWindowShell());
        QVERIFY(app.isWindowStandIn());
        QCOMPARE(frame->size(), QSize(200, 120));
        QCOMPARE(frame->menuBar()->actions().size(), 2);
        // The game goes on in the window: Start there shows the hearts as its icon.
        choose(app, menu::ID_GAME_START);
        QCOMPARE(frame->windowIcon().cacheKey(), app.iconAt(2).cacheKey());

        app.OnTrayHostAppeared();
        QVERIFY(!frame->isVisible());
        QVERIFY(!app.isWindowShell());
        QVERIFY(app.trayIcon()->isVisible());
        QVERIFY(app.session().IsRunning());
        app.mainFrame()->setReport(&noReport);
    }

    void windowShellWithoutNotificationArea() {
        CSinkwinApp app({});
        QVERIFY(app.InitInstance(CSinkwinApp::Shell::Window));
        app.mainFrame()->setReport(&noReport);
        CMainFrame* frame = app.mainFrame();
        QVERIFY(app.isWindowShell());
        QVERIFY(frame->isVisible());
        QVERIFY(!app.trayIcon()->isVisible());
        QCOMPARE(frame->size(), QSize(200, 120));
        // Small and fixed, of the tool window's kind, so that tiling window managers float it.
        QCOMPARE(frame->minimumSize(), QSize(200, 120));
        QCOMPARE(frame->maximumSize(), QSize(200, 120));
        QCOMPARE(frame->windowType(), Qt::Tool);
        QCOMPARE(frame->windowTitle(), QStringLiteral("Sinkwin"));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(qAbs(frame->geometry().center().x() - area.center().x()) <= 1);
        QVERIFY(qAbs(frame->geometry().center().y() - area.center().y()) <= 1);

        QStringList bar;
        for (QAction* popup : frame->menuBar()->actions())
            bar << popup->text() << layout(popup->menu(), QStringLiteral("  "));
        QCOMPARE(bar, QStringList({
                          "ゲーム(&F)",
                          "  スタート(&S)",
                          "  ストップ(&T) (disabled)",
                          "  レベル(&L)",
                          "    めちゃかんたん [x]",
                          "    かんたん [ ]",
                          "    ふつう [ ]",
                          "    むずい [ ]",
                          "    超人 [ ]",
                          "  -",
                          "  終了(&X)",
                          "ヘルプ(&H)",
                          "  バージョン情報(&A)...",
                      }));

        QCOMPARE(frame->windowIcon().cacheKey(), app.iconAt(1).cacheKey());
        choose(app, menu::ID_GAME_START);
        QCOMPARE(frame->windowIcon().cacheKey(), app.iconAt(2).cacheKey());

        // The window the game started with stays when a notification area comes and goes.
        app.setTrayHostGrace(0);
        app.OnTrayHostAppeared();
        app.OnTrayHostGone();
        QTest::qWait(20);
        QVERIFY(frame->isVisible());
        QVERIFY(app.trayIcon()->isVisible());
        QVERIFY(!app.isWindowStandIn());

        QSignalSpy exit(&app, &CSinkwinApp::exitRequested);
        QVERIFY(!frame->close());
        QCOMPARE(exit.count(), 1);
        QVERIFY(!app.session().IsRunning());
    }
};

QTEST_MAIN(CSinkwinAppTest)
#include "CSinkwinAppTest.moc"
