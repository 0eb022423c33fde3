#include "game/session/SinkingDialog.h"
#include "game/core/ScreenSize.h"
#include "game/session/ClassicCaption.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QPushButton>
#include <QtTest>

#include <ctime>
#include <memory>

namespace {

constexpr int kTemplateId = 900;

tpl::Dialog testTemplate(int width = 103) {
    tpl::Dialog t;
    t.id = kTemplateId;
    t.title = QStringLiteral("テスト");
    t.size = QSize(width, 49);
    t.controls = {{1000, tpl::Kind::Button, QStringLiteral("ＯＫ"), QRect(29, 30, 44, 15)}};
    return t;
}

// A dialog launched at `difficulty` for `owner`, placed by the draws already queued in `random`.
std::unique_ptr<SinkingDialog> launched(QObject* owner, int difficulty = 1, int width = 103) {
    auto dialog = std::make_unique<SinkingDialog>(testTemplate(width));
    dialog->Launch(kTemplateId, owner, SinkwinMessage::type(), difficulty);
    return dialog;
}

} // namespace

class SinkingDialogTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ScreenSize::set(1024, 700); }

    void randomRangeOrderAndDraws_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("draw");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("drawn");
        QTest::newRow("equal bounds draw nothing") << 4 << 4 << 3 << 4 << 0;
        QTest::newRow("ascending") << 1 << 5 << 7 << 3 << 1;
        QTest::newRow("descending is the same range") << 5 << 1 << 7 << 3 << 1;
        QTest::newRow("lowest") << 0 << 10 << 0 << 0 << 1;
        QTest::newRow("highest draw wraps") << 0 << 10 << 32767 << 9 << 1;
        QTest::newRow("top of range") << 0 << 10 << 10 << 10 << 1;
        QTest::newRow("negative bounds") << -3 << 3 << 1 << -2 << 1;
        QTest::newRow("both negative, reversed") << -1 << -9 << 18 << -9 << 1;
    }
    void randomRangeOrderAndDraws() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, draw);
        QFETCH(int, expected);
        QFETCH(int, drawn);
        ScriptedRandom random({draw});
        QCOMPARE(RandomRange(a, b), expected);
        QCOMPARE(random.drawn, drawn);
    }

    void randomRangeSeedsOnceWithTheTime() {
        ScriptedRandom random;
        const auto before = static_cast<unsigned>(std::time(nullptr));
        RandomRange(7, 7); // seeds even though nothing is drawn
        const auto after = static_cast<unsigned>(std::time(nullptr));
        QCOMPARE(random.seeds.size(), std::size_t(1));
        QVERIFY(random.seeds[0] >= before && random.seeds[0] <= after);
        RandomRange(1, 6);
        RandomRange(6, 1);
        QCOMPARE(random.seeds.size(), std::size_t(1));
        Random::forgetSeeding();
        RandomRange(1, 2);
        QCOMPARE(random.seeds.size(), std::size_t(2));
    }

    void speedForDifficulty_data() {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("draw");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("drawn");
        QTest::newRow("1") << 1 << 1 << 2 << 0;
        QTest::newRow("2") << 2 << 1 << 2 << 0;
        QTest::newRow("3 low") << 3 << 0 << 2 << 1;
        QTest::newRow("3 high") << 3 << 1 << 3 << 1;
        QTest::newRow("4 high") << 4 << 3 << 3 << 1;
        QTest::newRow("5 high") << 5 << 2 << 4 << 1;
        QTest::newRow("6 low") << 6 << 3 << 2 << 1;
        QTest::newRow("7 high") << 7 << 3 << 5 << 1;
        QTest::newRow("8 low") << 8 << 0 << 2 << 1;
        QTest::newRow("9 high") << 9 << 4 << 6 << 1;
        QTest::newRow("9 wraps") << 9 << 5 << 2 << 1;
        QTest::newRow("0 outside") << 0 << 4 << 2 << 0;
        QTest::newRow("10 outside") << 10 << 4 << 2 << 0;
        QTest::newRow("negative") << -4 << 4 << 2 << 0;
    }
    void speedForDifficulty() {
        QFETCH(int, difficulty);
        QFETCH(int, draw);
        QFETCH(int, speed);
        QFETCH(int, drawn);
        ScriptedRandom random({draw});
        QCOMPARE(SinkingDialog::SpeedForDifficulty(difficulty), speed);
        QCOMPARE(random.drawn, drawn);
    }

    void launchSetsSpeedAndPoints_data() {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<int>("speedDraw");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("points");
        QTest::newRow("difficulty 1") << 1 << 0 << 2 << 200;
        QTest::newRow("difficulty 4, speed 3") << 4 << 1 << 3 << 1200;
        QTest::newRow("difficulty 9, speed 6") << 9 << 4 << 6 << 5400;
        QTest::newRow("difficulty 9, speed 2") << 9 << 0 << 2 << 1800;
    }
    void launchSetsSpeedAndPoints() {
        QFETCH(int, difficulty);
        QFETCH(int, speedDraw);
        QFETCH(int, speed);
        QFETCH(int, points);
        ScriptedRandom random({speedDraw});
        SinkingDialog dialog(testTemplate());
        QCOMPARE(dialog.points(), 100);
        QCOMPARE(dialog.speed(), 2);
        QVERIFY(dialog.Launch(kTemplateId, nullptr, SinkwinMessage::type(), difficulty));
        QCOMPARE(dialog.speed(), speed);
        QCOMPARE(dialog.points(), points);
        QVERIFY(!dialog.isVisible()); // shown by the session once registered
    }

    void launchUsesTheLow16BitsOfTheTemplateId() {
        ScriptedRandom random;
        SinkingDialog dialog(testTemplate());
        QVERIFY(dialog.Launch(0x30000 | kTemplateId, nullptr, SinkwinMessage::type(), 1));
        SinkingDialog other(testTemplate());
        QVERIFY(!other.Launch(kTemplateId + 1, nullptr, SinkwinMessage::type(), 1));
        SinkingDialog unknown(12345); // no joke template has this id
        QVERIFY(!unknown.Launch(12345, nullptr, SinkwinMessage::type(), 1));
    }

    // x runs from 0 to screen width - width, both ends reachable; the bottom edge touches the
    // top of the screen. A dialog wider than the screen gets x from the negative end up to 0.
    void placeAtTop_data() {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<bool>("highEnd");
        QTest::newRow("left end") << 1024 << false;
        QTest::newRow("right end") << 1024 << true;
        QTest::newRow("wider than the screen, left end") << 100 << false;
        QTest::newRow("wider than the screen, right end") << 100 << true;
    }
    void placeAtTop() {
        QFETCH(int, screenWidth);
        QFETCH(bool, highEnd);
        ScreenSize::set(screenWidth, 700);
        SinkingDialog probe(testTemplate());
        const QSize size = probe.GetWindowRect().size();
        const int low = std::min(0, screenWidth - size.width());
        const int high = std::max(0, screenWidth - size.width());
        ScriptedRandom random({highEnd ? high - low : 0});
        auto dialog = launched(nullptr);
        const QRect r = dialog->GetWindowRect();
        QCOMPARE(r.size(), size);
        QCOMPARE(r.left(), highEnd ? high : low);
        QCOMPARE(r.top(), -size.height());
        QCOMPARE(r.bottom() + 1, 0);
    }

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
        ScriptedRandom random({1, 0}); // speed 3, then x 0
        PostedMessages owner;
        auto dialog = launched(&owner, 4);
        QCOMPARE(dialog->speed(), 3);
        const QRect before = dialog->GetWindowRect();
        dialog->Fall(elapsed);
        QCOMPARE(dialog->GetWindowRect(), before.translated(0, dy));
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
        r.moveTop(newTop - 2);
        dialog->MoveWindow(r);
        dialog->show();
        dialog->Fall(50);
        QCOMPARE(dialog->GetWindowRect().top(), newTop);
        QCOMPARE(dialog->hasNotified(), notifies);
        QCOMPARE(dialog->isVisible(), !notifies);
        QCOMPARE(owner.delivered().size(), std::size_t(notifies ? 1 : 0));
        if (notifies) {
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
            dialog->OnErase();
        } else {
            QRect r = dialog->GetWindowRect();
            r.moveTop(800);
            dialog->MoveWindow(r);
            dialog->Fall(50);
        }
        QVERIFY(dialog->hasNotified());
        QCOMPARE(owner.arrived().size(), std::size_t(0)); // posted, not sent
        const QRect at = dialog->GetWindowRect();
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
        QVERIFY(dialog->caption()->closeBoxVisible());
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QTest::keyClick(dialog.get(), Qt::Key_Enter);
        QTest::mouseClick(dialog->caption()->closeBox(), Qt::LeftButton);
        static_cast<QDialog*>(dialog.get())->reject();
        static_cast<QDialog*>(dialog.get())->accept();
        QVERIFY(dialog->isVisible());
        QVERIFY(!dialog->hasNotified());
        QCOMPARE(owner.delivered().size(), std::size_t(0));
        const QRect before = dialog->GetWindowRect();
        dialog->Fall(50);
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
        QCOMPARE(dialog.caption()->geometry().top(),
                 dialog.client()->geometry().top() - ClassicCaption::kHeight);
        QVERIFY(dialog.GetWindowRect().height() >
                dialog.clientPixelSize().height() + ClassicCaption::kHeight);
    }

    void pressActivatesTheDialog() {
        ScriptedRandom random;
        auto dialog = launched(nullptr);
        QWidget other;
        other.show();
        dialog->show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        auto* button = dialog->control<QPushButton>(1000);
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QTest::mouseRelease(button, Qt::LeftButton);
    }
};

QTEST_MAIN(SinkingDialogTest)
#include "SinkingDialogTest.moc"
