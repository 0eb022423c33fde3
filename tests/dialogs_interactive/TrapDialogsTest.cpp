/*
 * Runs the eleven trap dialogs through one shared data table. Each row gives a factory, the
 * expected class name, the ids of the right and wrong buttons and of the icon and message labels,
 * and the texts and icons before and after the trap springs. Every test creates a dialog from its
 * factory and launches it for a PostedMessages owner at difficulty 4, with every draw returning 1.
 * It then shows the dialog and clicks, presses keys or calls Fall. The right button posts the
 * launch points and hides the dialog. The wrong one rewrites title, icon and message, hides both
 * buttons and the close box, and leaves the dialog to fall for 0 points.
 */
#include "game/core/ScreenSize.h"
#include "game/dialogs/CChallengeDialog.h"
#include "game/dialogs/CCrashReportDialog.h"
#include "game/dialogs/TrapJokeDialogs.h"
#include "game/session/ClassicCaption.h"
#include "platform/IconResources.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using Create = SinkingDialog* (*)();
// Registers the factory pointer type so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Create)

namespace {

// Only passed to ScreenSize; the checks here depend on the height alone.
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 700;
// With every draw returning 1, difficulty 4 gives speed 1 + (1 + 1 % 2) = 3 and 1200 points.
constexpr int kDifficulty = 4;
constexpr int kSpeed = 3;
constexpr int kPoints = 1200;

// Compares the label's image with the 32-px pixmap IconResources gives for the number; a missing
// resource yields a null image and fails, so an empty label cannot match an absent icon.
bool showsIcon(const QLabel* label, int number) {
    const QImage expected = IconResources::pixmap(number, 32).toImage();
    return !expected.isNull() && label->pixmap().toImage() == expected;
}

// Text of the QLabel with the given control id.
QString labelText(const TemplateDialog* dialog, int id) {
    return dialog->control<QLabel>(id)->text();
}

} // namespace

// The eleven trap kinds: the right button erases, the wrong one springs the trap; and no joke
// dialog of this family can be dismissed by Enter, Esc or its close box.
class TrapDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Set once for the whole class, before any dialog is launched.
    void initTestCase() { ScreenSize::set(kScreenWidth, kScreenHeight); }

    // The three per-kind tests share the columns and rows built by kinds().
    void asksFirst_data() { kinds(); }
    void asksFirst();
    void rightButtonErases_data() { kinds(); }
    void rightButtonErases();
    void wrongButtonTraps_data() { kinds(); }
    void wrongButtonTraps();
    void keysAndCloseBoxDoNothing_data();
    void keysAndCloseBoxDoNothing();

private:
    // A member, so every draw made while the dialogs launch returns 1.
    ScriptedRandom m_random{{}, [] { return 1; }}; // every draw gives 1
    void kinds();
};

void TrapDialogsTest::kinds() {
    // rightId erases and wrongId springs the trap; iconId and messageId are label ids whose
    // contents start as icon and message and become trapIcon and taunt; trapTitle replaces the
    // window title.
    QTest::addColumn<Create>("create");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("rightId");
    QTest::addColumn<int>("wrongId");
    QTest::addColumn<int>("iconId");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("messageId");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("taunt");
    QTest::addColumn<QString>("trapTitle");
    QTest::addColumn<int>("trapIcon");

    // Texts shared by several rows below.
    const QString lies = QStringLiteral("うそばっかり :p");
    const QString liar = QStringLiteral("うそはいかんよ");
    const QString miss = QStringLiteral("はずれです (;_;)");
    const QString tryAgain = QStringLiteral("次は頑張ってね");
    // Control ids belong to each kind's own template, so rows may repeat them, as lend and doing
    // do with 1002 and 1051.
    QTest::newRow("working") << &CAreYouWorkingDialog::create << "CAreYouWorkingDialog" << 1004
                             << 1003 << 1046 << 159 << 1045 << QStringLiteral("仕事してる？")
                             << lies << liar << 133;
    QTest::newRow("exit") << &CExitConfirmDialog::create << "CExitConfirmDialog" << 1010 << 1015
                          << 1048 << 131 << 1047 << QStringLiteral("アプリケーションを終了します")
                          << QStringLiteral("終了に失敗しました")
                          << QStringLiteral("ごめんなさい m(_ _)m") << 132;
    // The message ends with an ASCII question mark, where the template has a full-width one.
    QTest::newRow("lend") << &CLendMoneyDialog::create << "CLendMoneyDialog" << 1021 << 1050 << 1002
                          << 132 << 1051 << QStringLiteral("1000 円貸して?")
                          << QStringLiteral("そ、そんなぁ～ (;_;)")
                          << QStringLiteral("じょおぉ (;_;)") << 133;
    QTest::newRow("doing") << &CWhatAreYouDoingDialog::create << "CWhatAreYouDoingDialog" << 1031
                           << 1030 << 1002 << 159 << 1051 << QStringLiteral("今何してる？") << lies
                           << liar << 133;
    QTest::newRow("dont erase") << &CDontEraseMeDialog::create << "CDontEraseMeDialog" << 1032
                                << 1052 << 1054 << 132 << 1053
                                << QStringLiteral("待って！消さないで！！")
                                << QStringLiteral("ありがとう (_ _)")
                                << QStringLiteral("ええ人じゃ") << 131;
    QTest::newRow("love") << &CInLoveDialog::create << "CInLoveDialog" << 1033 << 1034 << 1058
                          << 159 << 1057 << QStringLiteral("最近恋してる？")
                          << QStringLiteral("い～な～ (-o-)") << QStringLiteral("うらやましかぁ")
                          << 131;
    QTest::newRow("tonight") << &CTonightDialog::create << "CTonightDialog" << 1036 << 1035 << 1060
                             << 159 << 1059 << QStringLiteral("今晩どう？ウフ！")
                             << QStringLiteral("ぎゃ～○×★＃□") << QStringLiteral("ご愁傷様") << 133;
    QTest::newRow("game over") << &CFakeGameOverDialog::create << "CFakeGameOverDialog" << 1040
                               << 1039 << 1063 << 133 << 1062 << QStringLiteral("ゲームオーバー")
                               << QStringLiteral("まだまだ！") << QStringLiteral("軟弱者！") << 133;
    QTest::newRow("place name") << &CPlaceNameQuizDialog::create << "CPlaceNameQuizDialog" << 1041
                                << 1042 << 1065 << 159 << 1064
                                << QStringLiteral("地名「放出」。さて、読み方は？") << miss
                                << tryAgain << 133;
    QTest::newRow("reverse") << &CReverseQuizDialog::create << "CReverseQuizDialog" << 1043 << 1044
                             << 1067 << 159 << 1066
                             << QStringLiteral("「きさきい」を逆さに読むと？") << miss << tryAgain
                             << 133;
    QTest::newRow("virus") << &CVirusWarningDialog::create << "CVirusWarningDialog" << 1077 << 1078
                           << 1080 << 133 << 1079 << QStringLiteral("ウィルスが検出されました")
                           << QStringLiteral("ウィルスが発症しました！") << QStringLiteral("あ～あ")
                           << 133;
}

void TrapDialogsTest::asksFirst() {
    QFETCH(Create, create);
    QFETCH(QString, className);
    QFETCH(int, rightId);
    QFETCH(int, wrongId);
    QFETCH(int, iconId);
    QFETCH(int, icon);
    QFETCH(int, messageId);
    QFETCH(QString, message);

    PostedMessages owner;
    std::unique_ptr<SinkingDialog> dialog(create());
    // Checks through the meta-object that the factory built the named subclass.
    QCOMPARE(QString::fromLatin1(dialog->metaObject()->className()), className);
    QVERIFY(!dialog->isVisible()); // created hidden; the session shows it
    QVERIFY(owner.launch(dialog.get(), kDifficulty));
    dialog->show();

    // Before any press, the title is the template's own.
    QCOMPARE(dialog->windowTitle(), dialog->dialogTemplate().title);
    QCOMPARE(labelText(dialog.get(), messageId), message);
    QVERIFY(showsIcon(dialog->control<QLabel>(iconId), icon));
    QVERIFY(dialog->control(rightId)->isVisible());
    QVERIFY(dialog->control(wrongId)->isVisible());
    QVERIFY(dialog->caption()->closeBoxVisible());
    // Just above the top edge of the screen.
    QCOMPARE(dialog->GetWindowRect().bottom() + 1, 0);
}

void TrapDialogsTest::rightButtonErases() {
    QFETCH(Create, create);
    QFETCH(int, rightId);

    PostedMessages owner;
    std::unique_ptr<SinkingDialog> dialog(create());
    QVERIFY(owner.launch(dialog.get(), kDifficulty));
    dialog->show();
    // Pressing the right button is the one way to erase a trap dialog.
    QTest::mouseClick(dialog->control(rightId), Qt::LeftButton);

    QVERIFY(owner.arrived().empty()); // posted, not sent
    QCOMPARE(owner.delivered().size(), std::size_t(1));
    QCOMPARE(owner.delivered()[0].dialog, static_cast<const void*>(dialog.get()));
    // Erasing pays kPoints, the value for difficulty 4 at speed 3.
    QCOMPARE(owner.delivered()[0].points, kPoints);
    QVERIFY(dialog->isErased());
    QVERIFY(!dialog->isVisible());

    // Once ended it never notifies again, whether pressed again or falling off the bottom.
    dialog->control<QPushButton>(rightId)->click();
    // 100000 ms is far past the bottom, which on a live dialog would post 0 points.
    dialog->Fall(100000);
    QCOMPARE(owner.delivered().size(), std::size_t(1));
}

void TrapDialogsTest::wrongButtonTraps() {
    QFETCH(Create, create);
    QFETCH(int, rightId);
    QFETCH(int, wrongId);
    QFETCH(int, iconId);
    QFETCH(int, messageId);
    QFETCH(QString, taunt);
    QFETCH(QString, trapTitle);
    QFETCH(int, trapIcon);

    PostedMessages owner;
    std::unique_ptr<SinkingDialog> dialog(create());
    QVERIFY(owner.launch(dialog.get(), kDifficulty));
    dialog->show();
    QTest::mouseClick(dialog->control(wrongId), Qt::LeftButton);

    // The wrong button swaps the message label's text for the taunt.
    QCOMPARE(labelText(dialog.get(), messageId), taunt);
    QCOMPARE(dialog->windowTitle(), trapTitle);
    QVERIFY(showsIcon(dialog->control<QLabel>(iconId), trapIcon));
    // Both buttons become hidden and the close box disappears as well.
    QVERIFY(dialog->control(rightId)->isHidden());
    QVERIFY(dialog->control(wrongId)->isHidden());
    QVERIFY(!dialog->caption()->closeBoxVisible());
    QVERIFY(owner.delivered().empty());
    QVERIFY(!dialog->isErased());
    QVERIFY(dialog->isVisible());

    // Nothing erases it any more, not even its hidden right button.
    dialog->control<QPushButton>(rightId)->click();
    // A click on the hidden right button reaches its handler but neither posts nor erases.
    QVERIFY(owner.delivered().empty());
    QVERIFY(!dialog->isErased());

    // It sinks on at its speed and, off the bottom, costs a life: 0 points, once.
    const QRect before = dialog->GetWindowRect();
    dialog->Fall(100);
    // Two whole 50 ms periods move 2 × 3 = 6 px.
    QCOMPARE(dialog->GetWindowRect(), before.translated(0, 2 * kSpeed));
    // Enough whole steps to carry the top from just above the screen past kScreenHeight + 24: for
    // a window 120 px tall that is 845 / 3 + 1 = 282 steps, 14100 ms and 846 px, taking the top
    // from -114 to 732.
    dialog->Fall(50 * ((kScreenHeight + 25 + before.height()) / kSpeed + 1));
    // Falling off notifies exactly once, with 0 points and this dialog's address.
    QCOMPARE(owner.delivered().size(), std::size_t(1));
    QCOMPARE(owner.delivered()[0].points, 0);
    QCOMPARE(owner.delivered()[0].dialog, static_cast<const void*>(dialog.get()));
}

void TrapDialogsTest::keysAndCloseBoxDoNothing_data() {
    // Thirteen rows: the eleven trap kinds plus the crash report and challenge dialogs.
    QTest::addColumn<Create>("create");
    QTest::newRow("working") << &CAreYouWorkingDialog::create;
    QTest::newRow("exit") << &CExitConfirmDialog::create;
    QTest::newRow("lend") << &CLendMoneyDialog::create;
    QTest::newRow("crash") << &CCrashReportDialog::create;
    QTest::newRow("doing") << &CWhatAreYouDoingDialog::create;
    QTest::newRow("dont erase") << &CDontEraseMeDialog::create;
    QTest::newRow("love") << &CInLoveDialog::create;
    QTest::newRow("tonight") << &CTonightDialog::create;
    QTest::newRow("challenge") << &CChallengeDialog::create;
    QTest::newRow("game over") << &CFakeGameOverDialog::create;
    QTest::newRow("place name") << &CPlaceNameQuizDialog::create;
    QTest::newRow("reverse") << &CReverseQuizDialog::create;
    QTest::newRow("virus") << &CVirusWarningDialog::create;
}

void TrapDialogsTest::keysAndCloseBoxDoNothing() {
    QFETCH(Create, create);

    PostedMessages owner;
    std::unique_ptr<SinkingDialog> dialog(create());
    QVERIFY(owner.launch(dialog.get(), kDifficulty));
    dialog->show();
    dialog->activateWindow();
    const QRect before = dialog->GetWindowRect();

    QTest::keyClick(dialog.get(), Qt::Key_Return);
    QTest::keyClick(dialog.get(), Qt::Key_Enter);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    // The close box is shown, but a click on it must do nothing.
    QVERIFY(dialog->caption()->closeBoxVisible());
    QTest::mouseClick(dialog->caption()->closeBox(), Qt::LeftButton);

    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->hasNotified());
    QVERIFY(owner.delivered().empty());
    // None of the keys or the close box moved the window.
    QCOMPARE(dialog->GetWindowRect(), before);
    dialog->Fall(50);
    // It still sinks at kSpeed afterwards.
    QCOMPARE(dialog->GetWindowRect(), before.translated(0, kSpeed));
}

QTEST_MAIN(TrapDialogsTest)
#include "TrapDialogsTest.moc"
