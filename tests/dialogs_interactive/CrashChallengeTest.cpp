/*
 * Drives the crash report and challenge dialogs through their buttons and keys. Before each test,
 * a fresh PostedMessages owner launches both at difficulty 7 while every random draw returns 2,
 * which fixes their speed and points; cleanup destroys the dialogs before the owner. The crash
 * report checks cover the Debug caption cycle, the one-time Details expansion with its read-only
 * dump, erasing only through Close, and the Alt mnemonics. The challenge checks cover the
 * countdown of caption and message, the erase on the fifth press, and a fall that delivers 0
 * points.
 */
#include "game/core/ScreenSize.h"
#include "game/dialogs/CChallengeDialog.h"
#include "game/dialogs/CCrashReportDialog.h"
#include "game/res/InteractiveJokeTexts.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

constexpr int kDifficulty = 7;
// With every draw returning 2, difficulty 7 gives speed 1 + (1 + 2 % 4) = 4 and 2800 points.
constexpr int kSpeed = 4;
// Expected in the message an erase posts for either dialog; a fall off the bottom posts 0 instead.
constexpr int kPoints = 2800;
// Also used in the edge arithmetic below: a top of kScreenHeight + 24 still counts as on screen,
// while one pixel more notifies.
constexpr int kScreenHeight = 700;

// Control ids in the crash report template; kCount and kMessage belong to the challenge template.
constexpr int kClose = 1023, kDebug = 1024, kDetails = 1025, kDump = 1049;
constexpr int kCount = 1037, kMessage = 1061;

// Looks the push button up by its control id in the dialog's template.
QPushButton* button(const TemplateDialog& dialog, int id) {
    return dialog.control<QPushButton>(id);
}

} // namespace

// The crash report (Debug renames itself, Details grows the window once, only Close erases) and
// the challenge (five presses counted down in the button's caption).
class CrashChallengeTest : public QObject {
    Q_OBJECT
private slots:
    // Set once for the whole class; no test changes the screen size.
    void initTestCase() { ScreenSize::set(1024, kScreenHeight); }
    // Every test gets newly built dialogs and a new owner, so captions, expansion and messages
    // never carry over; a failed launch stops the test here.
    void init() {
        m_owner = std::make_unique<PostedMessages>();
        m_crash.reset(new CCrashReportDialog);
        m_challenge.reset(new CChallengeDialog);
        QVERIFY(m_owner->launch(m_crash.get(), kDifficulty));
        QVERIFY(m_owner->launch(m_challenge.get(), kDifficulty));
    }
    // Dialogs are destroyed before the owner they post to, the reverse of creation order.
    void cleanup() {
        m_crash.reset();
        m_challenge.reset();
        m_owner.reset();
    }

    void debugCyclesThroughSixCaptions();
    void debugLeavesAnUnknownCaption();
    void detailsGrowsOnceAndShowsTheDump();
    void onlyCloseErases();
    void mnemonicsPressTheButtons_data();
    void mnemonicsPressTheButtons();

    void challengeCountsDownAndErasesOnTheFifthPress();
    void challengeLeavesAnUnknownCaption();
    void challengeFallsAfterFewerPresses();

private:
    // As a member it is in place before init launches the dialogs, so their speeds are drawn from
    // it.
    ScriptedRandom m_random{{}, [] { return 2; }}; // every draw gives 2
    std::unique_ptr<PostedMessages> m_owner;
    std::unique_ptr<CCrashReportDialog> m_crash;
    std::unique_ptr<CChallengeDialog> m_challenge;
};

void CrashChallengeTest::debugCyclesThroughSixCaptions() {
    m_crash->show();
    QPushButton* debug = button(*m_crash, kDebug);
    QCOMPARE(debug->text(), QStringLiteral("デバッグ(&B)"));
    const QStringList expected = {
        QStringLiteral("修正(&S)"), QStringLiteral("バグ取り(&B)"),
        QStringLiteral("直す(&N)"), QStringLiteral("修繕する(&S)"),
        QStringLiteral("繕う(&T)"), QStringLiteral("デバッグ(&B)"),
        QStringLiteral("修正(&S)"),
    };
    // Seven presses walk through five new captions, back to the starting one and on to the first
    // again, so the cycle is six long and wraps.
    for (const QString& caption : expected) {
        QTest::mouseClick(debug, Qt::LeftButton);
        QCOMPARE(debug->text(), caption);
    }
    // Debug presses neither hide the dialog nor notify.
    QVERIFY(m_crash->isVisible());
    QVERIFY(!m_crash->hasNotified());
    QVERIFY(m_owner->delivered().empty());
}

void CrashChallengeTest::debugLeavesAnUnknownCaption() {
    // Compared exactly: a caption without its mnemonic is not in the cycle.
    QPushButton* debug = button(*m_crash, kDebug);
    debug->setText(QStringLiteral("デバッグ"));
    // Called directly; the dialog need not be shown for this.
    m_crash->OnDebug();
    QCOMPARE(debug->text(), QStringLiteral("デバッグ"));
}

void CrashChallengeTest::detailsGrowsOnceAndShowsTheDump() {
    m_crash->show();
    auto* dump = m_crash->control<QPlainTextEdit>(kDump);
    QWidget* client = m_crash->client();
    const QRect before = m_crash->GetWindowRect();
    // Before expanding, the dump control lies outside the client rect.
    QVERIFY(!client->rect().contains(dump->geometry())); // below the client area at first
    QVERIFY(!m_crash->isExpanded());

    QTest::mouseClick(button(*m_crash, kDetails), Qt::LeftButton);
    // One press adds 150 px at the bottom only; top, left and width stay.
    QCOMPARE(m_crash->GetWindowRect(), before.adjusted(0, 0, 0, 150));
    QVERIFY(!button(*m_crash, kDetails)->isEnabled());
    // The caption is left as it was; only the button is disabled.
    QCOMPARE(button(*m_crash, kDetails)->text(), QStringLiteral("詳細(&D)>>"));
    QVERIFY(client->rect().contains(dump->geometry()));
    QVERIFY(dump->isVisible());
    // The dump can be seen but not edited.
    QVERIFY(dump->isReadOnly());
    const QStringList lines = {
        QStringLiteral("SINKWIN のページ違反です。"),
        QStringLiteral("モジュール : SINKWIN.EXE、アドレス : 015f:00403c20"),
        QStringLiteral("Registers:"),
        QStringLiteral("EAX=00000000 CS=015f EIP=00403c20 EFLGS=00010246"),
        QStringLiteral("EBX=00000001 SS=0167 ESP=0063f6bc EBP=0063f6c8"),
        QStringLiteral("ECX=00760030 DS=0167 ESI=00406cf8 FS=54df"),
        QStringLiteral("EDX=00000000 ES=0167 EDI=00760030 GS=443f"),
        QStringLiteral("Bytes at CS:EIP:"),
        QStringLiteral("c7 05 20 00 00 00 00 00 00 00 c3 90 90 90 90 90"),
        QStringLiteral("Stack dump:"),
        QStringLiteral("5f40228d 00406cf8 00000111 0063f6f8 5f4021e6 00760030 00000401 00000000 "
                       "00403c20 00000000 0000000c 00000000 00000000 00760030 00000401 0063f71c"),
    };
    // Each line ends with CR LF, the last one too; the edit shows them as eleven lines.
    QCOMPARE(CrashReport::dump(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    QCOMPARE(dump->toPlainText(), lines.join(u'\n') + u'\n');

    // Once only: the button is dead and a second call changes nothing.
    QTest::mouseClick(button(*m_crash, kDetails), Qt::LeftButton);
    // A direct call bypasses the disabled button and still does not grow the window.
    m_crash->OnDetails();
    QCOMPARE(m_crash->GetWindowRect(), before.adjusted(0, 0, 0, 150));

    // It sinks on at its new height, and falls by its top edge, not its taller bottom.
    m_crash->Fall(50);
    // One 50 ms step moves both edges by kSpeed, keeping the extra 150 px.
    QCOMPARE(m_crash->GetWindowRect(), before.adjusted(0, kSpeed, 0, 150 + kSpeed));
    QVERIFY(!m_crash->hasNotified());
    // Shifts the window so its top sits at kScreenHeight + 24 - kSpeed, that is 720; the next step
    // takes it to 724, the last top that does not notify, even though the bottom is far below the
    // screen.
    m_crash->MoveWindow(m_crash->GetWindowRect().translated(0, kScreenHeight + 24 - kSpeed -
                                                                   m_crash->GetWindowRect().top()));
    m_crash->Fall(50);
    QCOMPARE(m_crash->GetWindowRect().top(), kScreenHeight + 24);
    QVERIFY(!m_crash->hasNotified());
    QVERIFY(m_owner->delivered().empty());
}

void CrashChallengeTest::onlyCloseErases() {
    m_crash->show();
    // Debug and Details are pressed first to show that neither counts as an erase.
    QTest::mouseClick(button(*m_crash, kDebug), Qt::LeftButton);
    QTest::mouseClick(button(*m_crash, kDetails), Qt::LeftButton);
    QVERIFY(m_owner->delivered().empty());

    QTest::mouseClick(button(*m_crash, kClose), Qt::LeftButton);
    // The erase is posted: nothing has arrived straight after the click, yet one message is
    // delivered.
    QVERIFY(m_owner->arrived().empty());
    QCOMPARE(m_owner->delivered().size(), std::size_t(1));
    QCOMPARE(m_owner->delivered()[0].points, kPoints);
    QCOMPARE(m_owner->delivered()[0].dialog, static_cast<const void*>(m_crash.get()));
    QVERIFY(m_crash->isErased());
}

void CrashChallengeTest::mnemonicsPressTheButtons_data() {
    // Each row gives the mnemonic key and its expected result: Alt+B moves the Debug caption one
    // step, Alt+D expands, Alt+C erases, and the other two results stay at their start values.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("debugCaption");
    QTest::addColumn<bool>("expanded");
    QTest::addColumn<bool>("erased");
    QTest::newRow("Alt+B debug") << int(Qt::Key_B) << QStringLiteral("修正(&S)") << false << false;
    QTest::newRow("Alt+D details")
        << int(Qt::Key_D) << QStringLiteral("デバッグ(&B)") << true << false;
    QTest::newRow("Alt+C close") << int(Qt::Key_C) << QStringLiteral("デバッグ(&B)") << false
                                 << true;
}

void CrashChallengeTest::mnemonicsPressTheButtons() {
    QFETCH(int, key);
    QFETCH(QString, debugCaption);
    QFETCH(bool, expanded);
    QFETCH(bool, erased);

    m_crash->show();
    // A press on the dialog activates it, so its keys reach it.
    QTest::mouseClick(m_crash->client(), Qt::LeftButton, {}, QPoint(5, 5));
    // QTRY keeps the event loop running and retries until the condition holds or times out, since
    // activation and key handling need events processed.
    QTRY_VERIFY(m_crash->isActiveWindow());
    QTest::keyClick(m_crash.get(), Qt::Key(key), Qt::AltModifier);

    QTRY_COMPARE(button(*m_crash, kDebug)->text(), debugCaption);
    QTRY_COMPARE(m_crash->isExpanded(), expanded);
    QTRY_COMPARE(m_crash->isErased(), erased);
    QCOMPARE(m_owner->delivered().size(), std::size_t(erased ? 1 : 0));
}

void CrashChallengeTest::challengeCountsDownAndErasesOnTheFifthPress() {
    // The caption on the count button and the message label text expected at one step of the
    // countdown.
    struct State {
        QString caption;
        QString message;
    };
    const State states[] = {
        {QStringLiteral("あと 5 回"), QStringLiteral("消せるものなら消してみな！")},
        {QStringLiteral("あと 4 回"), QStringLiteral("まだまだ")},
        {QStringLiteral("あと 3 回"), QStringLiteral("気合いを入れて！")},
        {QStringLiteral("あと 2 回"), QStringLiteral("むむっ")},
        {QStringLiteral("あと 1 回"), QStringLiteral("なかなかやるやん")},
    };
    m_challenge->show();
    QPushButton* count = button(*m_challenge, kCount);
    auto* message = m_challenge->control<QLabel>(kMessage);
    for (const State& state : states) {
        // The first state is the one shown before any press, so no click precedes it.
        if (&state != states)
            QTest::mouseClick(count, Qt::LeftButton);
        QCOMPARE(count->text(), state.caption);
        QCOMPARE(message->text(), state.message);
        QVERIFY(m_owner->delivered().empty());
    }

    // After four presses it still sinks.
    const QRect before = m_challenge->GetWindowRect();
    // After four presses the challenge is still live and moves kSpeed per 50 ms.
    m_challenge->Fall(50);
    QCOMPARE(m_challenge->GetWindowRect(), before.translated(0, kSpeed));

    QTest::mouseClick(count, Qt::LeftButton);
    QVERIFY(m_challenge->isErased());
    // The fifth press erases without counting further, so the caption stays at one.
    QCOMPARE(count->text(), QStringLiteral("あと 1 回"));
    QCOMPARE(m_owner->delivered().size(), std::size_t(1));
    QCOMPARE(m_owner->delivered()[0].points, kPoints);
    QCOMPARE(m_owner->delivered()[0].dialog, static_cast<const void*>(m_challenge.get()));

    m_challenge->OnCountDown(); // a press after the end posts nothing more
    QCOMPARE(m_owner->delivered().size(), std::size_t(1));
}

void CrashChallengeTest::challengeLeavesAnUnknownCaption() {
    QPushButton* count = button(*m_challenge, kCount);
    // A caption outside the countdown list: OnCountDown leaves caption and message unchanged and
    // posts nothing.
    count->setText(QStringLiteral("あと 0 回"));
    m_challenge->OnCountDown();
    QCOMPARE(count->text(), QStringLiteral("あと 0 回"));
    QCOMPARE(m_challenge->control<QLabel>(kMessage)->text(),
             QStringLiteral("消せるものなら消してみな！"));
    QVERIFY(!m_challenge->hasNotified());
    QVERIFY(m_owner->delivered().empty());
}

void CrashChallengeTest::challengeFallsAfterFewerPresses() {
    m_challenge->show();
    for (int i = 0; i < 4; ++i)
        m_challenge->OnCountDown();
    // 50 × 800 ms is 800 steps of 4 px, 3200 px in one call, far past the bottom limit; the owner
    // still gets a single message, with 0 points.
    m_challenge->Fall(50 * (kScreenHeight + 100));
    QCOMPARE(m_owner->delivered().size(), std::size_t(1));
    QCOMPARE(m_owner->delivered()[0].points, 0);
    QVERIFY(!m_challenge->isErased());
}

QTEST_MAIN(CrashChallengeTest)
#include "CrashChallengeTest.moc"
