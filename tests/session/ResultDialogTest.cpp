/*
 * Tests the game-over report that PrepareGameOverReport builds and ShowGameOverReport runs: the
 * text of its read-only fields, where it sits on screen, every way its modal run can end, and the
 * context-menu entry that opens the ranking dialog. The modal cases queue a zero-delay timer
 * before exec, so the check runs inside the dialog's own event loop and then closes it. The
 * ranking cases point XDG_CONFIG_HOME at a temporary folder only while the report is built, so a
 * written sinkwin.conf is what the report sees.
 */
#include "game/dialogs/ResultDialog.h"
#include "game/dialogs/SendResultDialog.h"
#include "game/res/ResultTemplate.h"
#include "game/res/SendResultTemplate.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

class ResultDialogTest : public QObject {
    Q_OBJECT

private:
    // Runs `action` on the report once its modal loop is up, then runs the report as the game
    // does; returns the dialog's result.
    static int runModal(const std::function<void(QDialog*)>& action) {
        // The values are fixed at level 2, score 800, 3 erased, because no caller of this helper
        // looks at the fields.
        auto report = PrepareGameOverReport(2, 800, 3);
        bool acted = false;
        // A zero-delay timer fires only once exec has its event loop running, so at that point the
        // active modal widget should be the report.
        QTimer::singleShot(0, [&] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == report.get()) {
                action(modal);
                acted = true;
            }
        });
        const int result = report->exec();
        // Returns -1 when the action never ran, so a case cannot pass on a result the action did
        // not cause.
        return acted ? result : -1;
    }

private slots:
    // What the player hands in: the level by name, plain decimals and the 8-character code.
    // The codes are those of MD5 over "%d%d%d%d%d" of 7316, 617, level, score, erased.
    void showsTheResult_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("score");
        QTest::addColumn<int>("erased");
        QTest::addColumn<QString>("levelName");
        QTest::addColumn<QString>("scoreText");
        QTest::addColumn<QString>("erasedText");
        QTest::addColumn<QString>("code");
        QTest::newRow("nothing erased") << 1 << 0 << 0 << QStringLiteral("めちゃかんたん") << "0"
                                        << "0"
                                        << "612008b8";
        // An empty code leaves only the eight-hex-digit shape check for this row.
        QTest::newRow("level 2") << 2 << 600 << 3 << QStringLiteral("かんたん") << "600"
                                 << "3" << QString();
        QTest::newRow("level 3") << 3 << 600 << 2 << QStringLiteral("ふつう") << "600"
                                 << "2"
                                 << "83df43d6";
        QTest::newRow("no separators")
            << 4 << 1234567 << 89 << QStringLiteral("むずい") << "1234567"
            << "89"
            << "a637297b";
        // The score is the largest int, so its text must come out whole, with no sign or grouping.
        QTest::newRow("largest score")
            << 5 << 2147483647 << 1000 << QStringLiteral("超人") << "2147483647"
            << "1000"
            << "850c9686";
    }
    void showsTheResult() {
        QFETCH(int, level);
        QFETCH(int, score);
        QFETCH(int, erased);
        QFETCH(QString, levelName);
        QFETCH(QString, scoreText);
        QFETCH(QString, erasedText);
        QFETCH(QString, code);

        auto report = PrepareGameOverReport(level, score, erased);
        report->show();
        QCOMPARE(report->windowTitle(), QStringLiteral("ゲームオーバー (>_<)"));
        QCOMPARE(report->controlText(ResultIds::kLevel), levelName);
        QCOMPARE(report->controlText(ResultIds::kScore), scoreText);
        QCOMPARE(report->controlText(ResultIds::kErased), erasedText);
        const QString shown = report->controlText(ResultIds::kCode);
        // The shape is checked on every row, including the one with no known code.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(shown).hasMatch(),
                 qPrintable(shown));
        if (!code.isEmpty())
            QCOMPARE(shown, code);

        // Screenshots are saved only when SINKWIN_SHOT_DIR is set; each file is named by level,
        // and every row has a different level, so no row overwrites another.
        if (const QByteArray dir = qgetenv("SINKWIN_SHOT_DIR"); !dir.isEmpty())
            report->grab().save(QStringLiteral("%1/result-%2.png").arg(dir).arg(level));

        // OK reads the fields back and leaves the values as they were.
        QTest::mouseClick(report->control<QPushButton>(tpl::IDOK), Qt::LeftButton);
        QVERIFY(!report->isVisible());
        QCOMPARE(report->result(), int(QDialog::Accepted));
        // These members are read back from the fields when OK is pressed, so they must equal what
        // was passed in.
        QCOMPARE(report->m_nScore, score);
        QCOMPARE(report->m_nErased, erased);
        QCOMPARE(report->m_strCode, shown);
        QCOMPARE(report->m_strLevel, levelName);
    }

    // The values can be selected and copied but not changed.
    void fieldsAreReadOnlyAndCopyable() {
        auto report = PrepareGameOverReport(3, 4500, 7);
        report->show();
        for (int id :
             {ResultIds::kLevel, ResultIds::kScore, ResultIds::kErased, ResultIds::kCode}) {
            auto* edit = report->control<QLineEdit>(id);
            QVERIFY(edit);
            QVERIFY(edit->isReadOnly());
            // The field is read-only but can still take focus by click, which lets the player
            // select its text.
            QVERIFY(edit->focusPolicy() & Qt::ClickFocus);
            const QString before = edit->text();
            edit->setFocus();
            // Typing into a read-only edit must leave its text as it was.
            QTest::keyClicks(edit, QStringLiteral("99"));
            QCOMPARE(edit->text(), before);
            edit->selectAll();
            edit->copy();
            // The clipboard check shows that copying works even though editing does not.
            QCOMPARE(QGuiApplication::clipboard()->text(), before);
        }
    }

    void centredOnPrimaryScreen() {
        auto report = PrepareGameOverReport(1, 0, 0);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are compared within a Manhattan distance of 2 to allow for rounding: an offset
        // of (1,1) passes, (2,1) fails.
        const QPoint offset = report->geometry().center() - area.center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // OK, Enter, Esc and the close box all end the modal run.
    void everyWayOutCloses_data() {
        QTest::addColumn<int>("way");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << 0 << int(QDialog::Accepted);
        QTest::newRow("Enter") << 1 << int(QDialog::Accepted);
        QTest::newRow("Esc") << 2 << int(QDialog::Rejected);
        QTest::newRow("close box") << 3 << int(QDialog::Rejected);
    }
    void everyWayOutCloses() {
        QFETCH(int, way);
        QFETCH(int, result);
        const int got = runModal([way](QDialog* dialog) {
            // Keys go to the focused child, or to the dialog if nothing has focus, so Enter and
            // Esc take the same route a real key press would.
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            switch (way) {
            case 0:
                // The first push button among the dialog's children is taken to be OK.
                QTest::mouseClick(dialog->findChildren<QPushButton*>().first(), Qt::LeftButton);
                break;
            case 1:
                QTest::keyClick(focus, Qt::Key_Return);
                break;
            case 2:
                QTest::keyClick(focus, Qt::Key_Escape);
                break;
            default:
                // Calling close on a dialog that is running modally rejects it, just as the close
                // box does.
                dialog->close();
                break;
            }
        });
        QCOMPARE(got, result);
    }

    // The game's call returns once the player has closed the report.
    void showGameOverReportReturnsWhenClosed() {
        bool closed = false;
        // ShowGameOverReport blocks until the report closes, so a queued timer is the only way the
        // test can reach the dialog.
        QTimer::singleShot(0, [&] {
            if (auto* modal = QApplication::activeModalWidget()) {
                // A score of 5400 shown as plain digits shows that the call's arguments reach the
                // report.
                QCOMPARE(qobject_cast<TemplateDialog*>(modal)->controlText(ResultIds::kScore),
                         QStringLiteral("5400"));
                modal->close();
                closed = true;
            }
        });
        ShowGameOverReport(5, 5400, 1);
        // This is true only if the timer found a modal widget while the call was still blocking.
        QVERIFY(closed);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The context menu's "ランキングに送る" opens the dialog that hands the game in to the
    // ranking named in sinkwin.conf (once: a second choice brings it forward). Without a ranking
    // named there, or for a game that is not the player's to hand in (one watched), the report
    // has no such entry (and no context menu).
    void sendsTheResultToTheRanking_data() {
        // An empty value means no conf file is written.
        QTest::addColumn<QByteArray>("conf"); // empty: no file
        QTest::addColumn<bool>("handIn");
        QTest::addColumn<QString>("board"); // empty: no entry
        QTest::newRow("no file") << QByteArray() << true << QString();
        QTest::newRow("other keys only")
            << QByteArray("[General]\nsound=off\n") << true << QString();
        QTest::newRow("the key blank") << QByteArray("ranking_url =  \n") << true << QString();
        // The board address is the configured address with "?level=3" added. A path ending in a
        // slash gets no second slash, and a bare host gets one, as the folder row shows.
        QTest::newRow("a local ranking") << QByteArray("ranking_url=http://127.0.0.1:8787\n")
                                         << true << "http://127.0.0.1:8787/?level=3";
        QTest::newRow("a ranking in a folder, other keys around")
            << QByteArray("[General]\nsound=off\nranking_url = https://club.example/sinkwin/\n")
            << true << "https://club.example/sinkwin/?level=3";
        QTest::newRow("a watched game")
            << QByteArray("ranking_url=http://127.0.0.1:8787\n") << false << QString();
    }
    void sendsTheResultToTheRanking() {
        QFETCH(QByteArray, conf);
        QFETCH(bool, handIn);
        QFETCH(QString, board);
        QTemporaryDir config;
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        // The report reads the config while it is built, so the variable is restored right after
        // construction.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        if (!conf.isEmpty()) {
            QDir(config.path()).mkpath("sinkwin");
            QFile file(config.filePath("sinkwin/sinkwin.conf"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(conf);
        }
        // Passing false for handIn stands for a watched game, which must offer no entry even when
        // a ranking is named.
        auto report = PrepareGameOverReport(3, 6000, 10, {}, handIn);
        qputenv("XDG_CONFIG_HOME", previous);

        if (board.isEmpty()) {
            // With no entry, the report has no actions and does not use the actions context menu.
            QVERIFY(report->actions().isEmpty());
            QVERIFY(report->contextMenuPolicy() != Qt::ActionsContextMenu);
            return;
        }
        QCOMPARE(report->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(report->actions().size(), 1);
        QCOMPARE(report->actions().front()->text(), QStringLiteral("ランキングに送る"));
        report->show();
        // The send dialog does not exist until the entry is first chosen.
        QVERIFY(!report->sendDialog());
        report->actions().front()->trigger();
        SendResultDialog* send = report->sendDialog();
        QVERIFY(send);
        QVERIFY(send->isVisible());
        QCOMPARE(send->parentWidget(), report.get());
        // Window-modal ties it to the report alone, blocking input to the report while it is open.
        QCOMPARE(send->windowModality(), Qt::WindowModal);
        QCOMPARE(send->windowTitle(), QStringLiteral("ランキングに送る"));
        // The summary joins the level name, the score and the count with full-width spaces.
        QCOMPARE(send->controlText(SendResultIds::kSummary),
                 QStringLiteral("ふつう　6000点　消したダイアログ 10個"));
        QCOMPARE(send->boardUrl().toString(), board);
        // Choosing the entry again must bring the existing dialog forward, so only one child of
        // that type exists.
        report->actions().front()->trigger();
        QCOMPARE(report->findChildren<SendResultDialog*>().size(), 1);
        send->close();
        // This polls because the pointer need not clear while close is still running.
        QTRY_VERIFY(!report->sendDialog()); // gone with its close
    }
};

QTEST_MAIN(ResultDialogTest)
#include "ResultDialogTest.moc"
