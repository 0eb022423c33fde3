/*
 * Tests the joke dialogs that close by a single button, plus the dial-up dialog, whose Cancel
 * first starts a disconnection. Each dialog is made through its create function, then launched
 * with an owner that records posted messages, then shown. The tests check the template, the button
 * caption and the icon. They also check that only the button erases the dialog and posts its
 * points, and that this happens once. For the dial-up dialog, a timer ends the disconnection and
 * erases it, unless the dialog has already fallen off the screen.
 */
#include "game/core/ScreenSize.h"
#include "game/dialogs/CDialUpDialog.h"
#include "game/dialogs/PlainJokeKinds.h"
#include "game/session/ClassicCaption.h"
#include "common/GameRules.h"
#include "model/GameModel.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/ScriptedRandom.h"

#include <QAbstractEventDispatcher>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using Create = SinkingDialog* (*)();
// Lets the create-function pointer be a column of test data.
Q_DECLARE_METATYPE(Create)

namespace {

// Speed comes from the difficulty through GameModel, and the points from GameRules for that
// difficulty and speed. The dialog is launched from its own template, with the owner that receives
// the messages. A failed Launch returns null, which the tests check with QVERIFY.
std::unique_ptr<SinkingDialog> launchedAndShown(Create create, QObject* owner, int difficulty = 1) {
    std::unique_ptr<SinkingDialog> dialog(create());
    const int speed = GameModel::SpeedForDifficulty(GameCarry::process().random, difficulty);
    if (!dialog->Launch(dialog->dialogTemplate().id, owner, SinkwinMessage::type(), speed,
                        GameRules::Points(difficulty, speed)))
        return nullptr;
    dialog->show();
    return dialog;
}

} // namespace

class PlainJokeDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // A fixed screen of 1024 by 700 before each test, so the off-screen position used below is the
    // same on every machine.
    void init() { ScreenSize::set(1024, 700); }

    void kinds_data() {
        QTest::addColumn<Create>("create");
        QTest::addColumn<int>("templateId");
        QTest::addColumn<int>("buttonId");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon"); // 0: none
        auto row = [](const char* name, Create create, int templateId, int buttonId,
                      const char* caption, int icon) {
            QTest::newRow(name) << create << templateId << buttonId << QString::fromUtf8(caption)
                                << icon;
        };
        // Each row gives the template id, the button id, the button caption and the icon resource;
        // only CPrintingDialog has 0, meaning no picture label.
        row("CAllOkDialog", &CAllOkDialog::create, 135, 1013, "ＯＫ", 131);
        row("COutOfMemoryDialog", &COutOfMemoryDialog::create, 136, 1014, "確認", 133);
        row("CFileReadErrorDialog", &CFileReadErrorDialog::create, 139, 1016, "確認", 133);
        row("CByDesignDialog", &CByDesignDialog::create, 140, 1006, "ＯＫ", 131);
        row("CSayingDialog", &CSayingDialog::create, 141, 1017, "ＯＫ", 131);
        row("CY2kReadyDialog", &CY2kReadyDialog::create, 142, 1018, "ＯＫ", 131);
        row("CRestartDialog", &CRestartDialog::create, 143, 1019, "確認", 132);
        row("CTakeItEasyDialog", &CTakeItEasyDialog::create, 144, 1020, "ＯＫ", 131);
        row("CHypnosisDialog", &CHypnosisDialog::create, 146, 1022, "寝る", 132);
        row("CWillpowerDialog", &CWillpowerDialog::create, 148, 1026, "念", 132);
        row("CFightingSpiritDialog", &CFightingSpiritDialog::create, 149, 1027, "気合い", 132);
        row("CSnortDialog", &CSnortDialog::create, 150, 1028, "鼻息", 132);
        row("CBrainPlayDialog", &CBrainPlayDialog::create, 151, 1029, "頭脳プレー", 132);
        row("CNosebleedDialog", &CNosebleedDialog::create, 157, 1038, "ティッシュ", 132);
        row("CBlooperPlayDialog", &CBlooperPlayDialog::create, 163, 1068, "珍プレー", 132);
        row("CPrintingDialog", &CPrintingDialog::create, 174, 1076, "キャンセル", 0);
    }

    // The kind's button erases it at once and posts its points once; the statics, the keyboard
    // and the close box do nothing.
    void kinds() {
        QFETCH(Create, create);
        QFETCH(int, templateId);
        QFETCH(int, buttonId);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launchedAndShown(create, &owner);
        QVERIFY(dialog);
        QCOMPARE(dialog->dialogTemplate().id, templateId);
        // Row names must be the class names, since the data tag is compared with the dialog's
        // class.
        QCOMPARE(dialog->metaObject()->className(), QTest::currentDataTag());
        QVERIFY(dialog->caption()->closeBoxVisible());
        auto* button = dialog->control<QPushButton>(buttonId);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);

        // Exactly one label shows a picture when the row has an icon, none otherwise.
        const auto labels = dialog->client()->findChildren<QLabel*>();
        QCOMPARE(std::count_if(labels.begin(), labels.end(),
                               [](QLabel* l) { return !l->pixmap().isNull(); }),
                 icon ? 1 : 0);
        // Clicking every static, pressing Escape and Return, and clicking the close box must
        // neither deliver anything nor hide the dialog.
        for (QLabel* label : labels)
            QTest::mouseClick(label, Qt::LeftButton);
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(dialog.get(), Qt::Key_Return);
        QTest::mouseClick(dialog->caption()->closeBox(), Qt::LeftButton);
        QCOMPARE(owner.delivered().size(), std::size_t(0));
        QVERIFY(dialog->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(dialog->isErased());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(owner.arrived().size(), std::size_t(0)); // posted, never sent
        QCOMPARE(owner.delivered().size(), std::size_t(1));
        QCOMPARE(owner.arrived()[0].dialog, static_cast<const void*>(dialog.get()));
        QCOMPARE(owner.arrived()[0].points, 200);

        // Shown again and clicked again, the dialog must still have delivered only one message.
        dialog->show(); // even if it were clicked again, nothing more is posted
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(owner.delivered().size(), std::size_t(1));
    }

    void dialUpCancelStartsDisconnecting() {
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launchedAndShown(&CDialUpDialog::create, &owner);
        auto* dialUp = static_cast<CDialUpDialog*>(dialog.get());
        // Before Cancel, the status reads "dialling" and Cancel is enabled.
        QCOMPARE(dialUp->controlText(1081), QString::fromUtf8("状態：  ダイヤル中 ..."));
        QCOMPARE(dialUp->controlText(1076), QString::fromUtf8("キャンセル"));
        QVERIFY(!dialUp->isDisconnecting());

        // Cancel changes the status text, greys itself out and starts the disconnection.
        QTest::mouseClick(dialUp->control<QPushButton>(1076), Qt::LeftButton);
        QCOMPARE(dialUp->controlText(1081), QString::fromUtf8("状態：  切断中 ..."));
        QVERIFY(!dialUp->control(1076)->isEnabled());
        QVERIFY(dialUp->isDisconnecting());
        // The dialog must have exactly one timer, the disconnection one, firing after 3000 ms.
        const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(dialUp);
        QCOMPARE(timers.size(), 1);
        QCOMPARE(timers[0].timerId, dialUp->disconnectTimerId());
        QCOMPARE(timers[0].interval, 3000);

        // Not erased yet: it goes on sinking, and the greyed Cancel takes no more clicks.
        QCOMPARE(owner.delivered().size(), std::size_t(0));
        QVERIFY(!dialUp->isErased());
        const QRect before = dialUp->GetWindowRect();
        // The dialog keeps falling while it disconnects; this step moves it down by 2 pixels.
        dialUp->Fall(50);
        QCOMPARE(dialUp->GetWindowRect(), before.translated(0, 2));
        const int timerId = dialUp->disconnectTimerId();
        // A greyed button emits no buttonClicked, and the timer id stays the same, so no second
        // timer was started.
        QSignalSpy clicks(dialUp, &TemplateDialog::buttonClicked);
        QTest::mouseClick(dialUp->control<QPushButton>(1076), Qt::LeftButton);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(dialUp->disconnectTimerId(), timerId);
    }

    // The end of the disconnection erases the dialog once, with the points fixed at launch;
    // once the dialog has fallen off the screen, it erases nothing.
    void dialUpTimerErasesOnce_data() {
        QTest::addColumn<bool>("fellFirst");
        QTest::newRow("still on screen") << false;
        QTest::newRow("fell while disconnecting") << true;
    }
    void dialUpTimerErasesOnce() {
        QFETCH(bool, fellFirst);
        ScriptedRandom random({1, 0}); // speed 3 (1200 points at difficulty 4), then x 0
        PostedMessages owner;
        auto dialog = launchedAndShown(&CDialUpDialog::create, &owner, 4);
        auto* dialUp = static_cast<CDialUpDialog*>(dialog.get());
        QCOMPARE(dialUp->points(), 1200);
        QTest::mouseClick(dialUp->control<QPushButton>(1076), Qt::LeftButton);
        // A top of 724 is below the 700-pixel screen set in init, so after Fall the dialog is off
        // the screen.
        if (fellFirst) {
            QRect r = dialUp->GetWindowRect();
            r.moveTop(724);
            dialUp->MoveWindow(r);
            dialUp->Fall(50);
        }
        const int timerId = dialUp->disconnectTimerId();
        // A timer event with the disconnection's id is sent directly, instead of waiting 3000 ms.
        QTimerEvent fired(timerId);
        QCoreApplication::sendEvent(dialUp, &fired);
        // The timer is stopped and the disconnection is over.
        QVERIFY(!dialUp->isDisconnecting());
        QVERIFY(QAbstractEventDispatcher::instance()->registeredTimers(dialUp).isEmpty());
        // One message is delivered either way. A dialog still on screen is erased and posts the
        // 1200 points fixed at launch; a fallen one posts 0.
        QCOMPARE(dialUp->isErased(), !fellFirst);
        QCOMPARE(owner.delivered().size(), std::size_t(1));
        QCOMPARE(owner.arrived()[0].points, fellFirst ? 0 : 1200);

        // A second event with the same id changes nothing: no new message, and the status text
        // stays as it was.
        QCoreApplication::sendEvent(dialUp, &fired);
        QCOMPARE(owner.delivered().size(), std::size_t(1));
        QCOMPARE(dialUp->controlText(1081), QString::fromUtf8("状態：  切断中 ..."));
    }

    // Any other timer of the dialog's (Qt's own) is not the end of the disconnection.
    void dialUpIgnoresOtherTimers() {
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launchedAndShown(&CDialUpDialog::create, &owner);
        auto* dialUp = static_cast<CDialUpDialog*>(dialog.get());
        QTest::mouseClick(dialUp->control<QPushButton>(1076), Qt::LeftButton);
        // An id that is not the disconnection's must leave the dialog disconnecting, with nothing
        // delivered.
        QTimerEvent other(dialUp->disconnectTimerId() + 1000);
        QCoreApplication::sendEvent(dialUp, &other);
        QVERIFY(dialUp->isDisconnecting());
        QCOMPARE(owner.delivered().size(), std::size_t(0));
    }

    void printingTextsNeverChange() {
        ScriptedRandom random;
        PostedMessages owner;
        auto dialog = launchedAndShown(&CPrintingDialog::create, &owner);
        QStringList texts;
        for (QLabel* label : dialog->client()->findChildren<QLabel*>())
            texts << label->text();
        QCOMPARE(texts, QStringList({QString::fromUtf8("1 ページ目 / 全 1000000 ページを"),
                                     QString::fromUtf8("印刷中")}));
        // Ten falls of 50 each, after which the label texts must be the same as at launch.
        for (int i = 0; i < 10; ++i)
            dialog->Fall(50);
        QStringList after;
        for (QLabel* label : dialog->client()->findChildren<QLabel*>())
            after << label->text();
        QCOMPARE(after, texts);
    }
};

// Runs the tests under a full QApplication, since the dialogs are widgets.
QTEST_MAIN(PlainJokeDialogsTest)
#include "PlainJokeDialogsTest.moc"
