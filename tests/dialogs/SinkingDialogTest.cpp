/*
 * Exercises SinkingDialog on its own, outside any session, against a one-button template built
 * here. Each test sets a 700-px-tall screen and queues random draws through ScriptedRandom, so the
 * speed picked for a difficulty is known. It launches the dialog for a PostedMessages owner and
 * then drives it by calling Fall with elapsed milliseconds. Results are read back from the window
 * rect, the notified and erased flags and the messages the owner has received. A notification is
 * posted, so arrived() is empty right after it and the tests count it through delivered().
 */
#include "game/session/SinkingDialog.h"
#include "common/GameRules.h"
#include "model/GameModel.h"
#include "game/core/ScreenSize.h"
#include "game/session/ClassicCaption.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QPushButton>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

// Id given both to the template and to Launch; Launch succeeds only when the two agree in their
// low 16 bits, as the first test shows.
constexpr int kTemplateId = 900;

// A 103-by-49 template with one push button, id 1000, which pressActivatesTheDialog looks up by
// that id; only the width can be varied by callers.
tpl::Dialog testTemplate(int width = 103) {
    tpl::Dialog t;
    t.id = kTemplateId;
    t.title = QStringLiteral("テスト");
    t.size = QSize(width, 49);
    t.controls = {{1000, tpl::Kind::Button, QStringLiteral("ＯＫ"), QRect(29, 30, 44, 15)}};
    return t;
}

// A dialog launched at `difficulty` for `owner` (its speed drawn by the draws already queued),
// at the left edge just above the screen.
std::unique_ptr<SinkingDialog> launched(QObject* owner, int difficulty = 1, int width = 103) {
    auto dialog = std::make_unique<SinkingDialog>(testTemplate(width));
    // The speed comes from the process random source, so it depends on what the test's
    // ScriptedRandom holds: a draw of 1 at difficulty 4 gives 3, and the default draws at
    // difficulty 1 give the 2 px per step seen in the edge and keyboard tests.
    const int speed = GameModel::SpeedForDifficulty(GameCarry::process().random, difficulty);
    dialog->Launch(kTemplateId, owner, SinkwinMessage::type(), speed,
                   GameRules::Points(difficulty, speed));
    dialog->PlaceAtTop(0);
    return dialog;
}

} // namespace

class SinkingDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, so each one starts on a 1024×700 screen; the bottom-edge
    // limit depends on that 700.
    void init() { ScreenSize::set(1024, 700); }

    void launchUsesTheLow16BitsOfTheTemplateId() {
        ScriptedRandom random;
        SinkingDialog dialog(testTemplate());
        // 0x30000 | 900 still launches the 900 template because only the low 16 bits of the id are
        // compared; speed and points are stored as passed.
        QVERIFY(dialog.Launch(0x30000 | kTemplateId, nullptr, SinkwinMessage::type(), 3, 1200));
        QCOMPARE(dialog.speed(), 3);
        QCOMPARE(dialog.points(), 1200);
        QVERIFY(!dialog.isVisible()); // shown by the session once it has a slot
        SinkingDialog other(testTemplate());
        // 901 differs from 900 in the low 16 bits, so Launch refuses it.
        QVERIFY(!other.Launch(kTemplateId + 1, nullptr, SinkwinMessage::type(), 2, 200));
        SinkingDialog unknown(12345); // no joke template has this id
        QVERIFY(!unknown.Launch(12345, nullptr, SinkwinMessage::type(), 2, 200));
    }

    // Movement is speed times the number of whole 50 ms periods: 1049 ms holds 20 of them, so at
    // speed 3 the dialog moves 60 px, while 49 ms moves nothing.
    void fallMovesSpeedPerFull50ms_data() {
        QTest::addColumn<uint>("elapsed");
        QTest::addColumn<int>("dy");
        QTest::newRow("0") << 0u << 0;
        QTest::newRow("49") << 49u << 0;
        QTest::newRow("50") << 50u << 3;
        QTest::newRow("99") << 99u << 3;
        QTest::newRow("100") << 100u << 6;
        QTest::newRow("1049") << 1049u << 60;
    }
    void fallMovesSpeedPerFull50ms() {
        QFETCH(uint, elapsed);
        QFETCH(int, dy);
        ScriptedRandom random({1}); // speed 3
        PostedMessages owner;
        auto dialog = launched(&owner, 4);
        QCOMPARE(dialog->speed(), 3);
        const QRect before = dialog->GetWindowRect();
        dialog->Fall(elapsed);
        QCOMPARE(dialog->GetWindowRect(), before.translated(0, dy));
        // Falling within the screen never notifies the owner.
        QCOMPARE(owner.delivered().size(), std::size_t(0));
    }

    // Screen height 700: a new top of 724 stays; 725 notifies with 0 points and is still moved.
    void fallOffTheBottomEdge_data() {
        QTest::addColumn<int>("newTop");
        QTest::addColumn<bool>("notifies");
        QTest::newRow("724 stays") << 724 << false;
        QTest::newRow("725 falls off") << 725 << true;
    }
    void fallOffTheBottomEdge() {
        QFETCH(int, newTop);
        QFETCH(bool, notifies);
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launched(&owner);
        QRect r = dialog->GetWindowRect();
        // Placed 2 px above the target, since one 50 ms step at difficulty 1's speed of 2 lands
        // exactly on newTop.
        r.moveTop(newTop - 2);
        dialog->MoveWindow(r);
        // Shown first, so the isVisible check can see the fall hide it.
        dialog->show();
        dialog->Fall(50);
        QCOMPARE(dialog->GetWindowRect().top(), newTop);
        QCOMPARE(dialog->hasNotified(), notifies);
        QCOMPARE(dialog->isVisible(), !notifies);
        QCOMPARE(owner.delivered().size(), std::size_t(notifies ? 1 : 0));
        if (notifies) {
            // arrived() is indexed only after delivered() has been read above; the message carries
            // the dialog's address and 0 points, and a fall does not count as an erase.
            QCOMPARE(owner.arrived()[0].dialog, static_cast<const void*>(dialog.get()));
            QCOMPARE(owner.arrived()[0].points, 0);
            QVERIFY(!dialog->isErased());
        }
    }

    // Once notified (erased or fallen), a dialog never moves nor notifies again.
    void notifiedDialogIsInert_data() {
        QTest::addColumn<bool>("erased");
        QTest::newRow("erased") << true;
        QTest::newRow("fallen") << false;
    }
    void notifiedDialogIsInert() {
        QFETCH(bool, erased);
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launched(&owner);
        if (erased) {
            // Erasing notifies at once with the launch points, 200 here for difficulty 1.
            dialog->OnErase();
        } else {
            QRect r = dialog->GetWindowRect();
            // A top of 800 is past the 724 limit, so the next step notifies with 0 points.
            r.moveTop(800);
            dialog->MoveWindow(r);
            dialog->Fall(50);
        }
        QVERIFY(dialog->hasNotified());
        QCOMPARE(owner.arrived().size(), std::size_t(0)); // posted, not sent
        const QRect at = dialog->GetWindowRect();
        // On a live dialog each of these would move, erase or notify; here none changes the rect,
        // the erased flag or the single message.
        dialog->Fall(5000);
        dialog->OnErase();
        dialog->Notify(1);
        QCOMPARE(dialog->GetWindowRect(), at);
        QCOMPARE(dialog->isErased(), erased);
        QCOMPARE(owner.delivered().size(), std::size_t(1));
        QCOMPARE(owner.arrived()[0].points, erased ? 200 : 0);
    }

    void keyboardAndCloseBoxDoNothing() {
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launched(&owner);
        dialog->show();
        // The close box is drawn even though pressing it does nothing.
        QVERIFY(dialog->caption()->closeBoxVisible());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QTest::keyClick(dialog.get(), Qt::Key_Enter);
        QTest::mouseClick(dialog->caption()->closeBox(), Qt::LeftButton);
        // Called through the QDialog base, where both are virtual; the dialog must stay open and
        // silent either way.
        static_cast<QDialog*>(dialog.get())->reject();
        static_cast<QDialog*>(dialog.get())->accept();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->hasNotified());
        QCOMPARE(owner.delivered().size(), std::size_t(0));
        const QRect before = dialog->GetWindowRect();
        dialog->Fall(50);
        // It still sinks afterwards, 2 px per 50 ms at difficulty 1.
        QCOMPARE(dialog->GetWindowRect(), before.translated(0, 2));
    }

    // The dialog is a window of its own that no window manager decorates, with no taskbar entry.
    void windowIsUndecoratedAndAboveOthers() {
        SinkingDialog dialog(testTemplate());
        const Qt::WindowFlags f = dialog.windowFlags();
        QVERIFY(f.testFlag(Qt::FramelessWindowHint));
        QVERIFY(f.testFlag(Qt::X11BypassWindowManagerHint));
        QVERIFY(f.testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(dialog.windowType(), Qt::Tool);
        // The caption bar sits directly above the client area, ClassicCaption::kHeight tall.
        QCOMPARE(dialog.caption()->geometry().top(),
                 dialog.client()->geometry().top() - ClassicCaption::kHeight);
        // The window rect is strictly taller than client plus caption, so some frame surrounds
        // them.
        QVERIFY(dialog.GetWindowRect().height() >
                dialog.clientPixelSize().height() + ClassicCaption::kHeight);
    }

    void pressActivatesTheDialog() {
        ScriptedRandom random;
        // No owner is given; nothing in this test notifies.
        auto dialog = launched(nullptr);
        QWidget other;
        other.show();
        dialog->show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        auto* button = dialog->control<QPushButton>(1000);
        // A press alone, before any release, must make the dialog the active window again.
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTest::mouseRelease(button, Qt::LeftButton);
    }
};

QTEST_MAIN(SinkingDialogTest)
#include "SinkingDialogTest.moc"
