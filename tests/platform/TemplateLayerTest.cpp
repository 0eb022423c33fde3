/*
 * Tests the template layer: a TemplateDialog built from a tpl::Dialog description places its
 * controls in pixels from dialog units, keeps the template's tab order and radio groups, sends
 * Return to accept, and moves member values through DataExchange. Validation failures show a
 * message box. init installs a handler that records each message box in m_shown instead of showing
 * it, and cleanup removes that handler, so each test sees only its own messages. The tests also
 * cover caption text from ControlText and how labels that are slightly too wide are narrowed to
 * fit.
 */
#include "platform/ControlText.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"
#include "platform/TemplateDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A small form with every kind of control the programs use.
tpl::Dialog formTemplate() {
    using namespace tpl;
    Dialog d;
    d.id = 900;
    d.title = QStringLiteral("テスト用フォーム");
    d.size = QSize(199, 129);
    d.style = Caption | SystemMenu | MinimizeBox | ModalFrame;
    // Only 1001, 1002, 1006, IDOK and 1013 carry TabStop, and tabOrderFollowsTemplateOrder expects
    // exactly that sequence. Of the three radios, only 1006 carries Group.
    d.controls = {
        {IDC_STATIC, Kind::Text, QStringLiteral("得点："), QRect(5, 10, 35, 10)},
        {1001, Kind::Edit, {}, QRect(50, 5, 50, 15), TabStop | Border | Digits | AlignRight},
        {1002, Kind::Edit, {}, QRect(50, 45, 50, 15), TabStop | Border},
        {IDC_STATIC, Kind::GroupBox, QStringLiteral("レベル"), QRect(120, 5, 75, 95)},
        {1006, Kind::Radio, QStringLiteral("めちゃかんたん"), QRect(125, 20, 65, 10), TabStop | Group},
        {1007, Kind::Radio, QStringLiteral("かんたん"), QRect(125, 35, 65, 10)},
        {1008, Kind::Radio, QStringLiteral("ふつう"), QRect(125, 50, 65, 10)},
        {IDC_STATIC, Kind::EtchedLine, {}, QRect(5, 105, 185, 1), Group},
        {IDOK, Kind::Button, QStringLiteral("ＣＨＥＣＫ"), QRect(45, 110, 50, 15), TabStop | DefaultButton},
        {1013, Kind::Button, QStringLiteral("終了(&X)"), QRect(105, 110, 50, 15), TabStop},
    };
    return d;
}

class Form : public TemplateDialog {
public:
    Form() : TemplateDialog(formTemplate()) {
        exchange().bindText(1002, &text);
        // The validation messages in failedValidationKeepsTheMemberAndNamesTheField quote this
        // range, 0 to 100000000.
        exchange().bindInt(1001, &number, 0, 100000000);
        // Binds the three radios starting at 1006 to one index: choice 1 checks 1007, and checking
        // 1008 reads back as 2.
        exchange().bindRadioGroup(1006, 3, &choice);
    }
    QString text = QStringLiteral("abc");
    int number = 42;
    int choice = 1;
    int accepted = 0;
    // Counts calls instead of closing, so a test can see whether Return reached accept.
    void accept() override { ++accepted; }
};

} // namespace

class TemplateLayerTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_shown.clear();
        MessageBox::setHandler([this](const MessageBox::Shown& s) { m_shown.push_back(s); });
    }
    void cleanup() { MessageBox::setHandler({}); }

    void templateFontGivesBaseUnitsSevenByThirteen() {
        Form form;
        QCOMPARE(form.units().baseWidth(), 7);
        QCOMPARE(form.units().baseHeight(), 13);
        // On failure, the message shows the family that was actually resolved.
        QVERIFY2(QFontInfo(form.font()).family().startsWith(QStringLiteral("IPA")),
                 qPrintable(QFontInfo(form.font()).family()));
    }

    void controlsSitAtTheirPixelRectangles_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("pixels");
        // x * 7 / 4 and y * 13 / 8, rounded to the nearest pixel.
        QTest::newRow("score edit 50,5,50,15") << 1001 << QRect(88, 8, 88, 24);
        // Worked example: 50 × 7 / 4 = 87.5 rounds to 88, 45 × 13 / 8 = 73.125 rounds to 73, and
        // 15 × 13 / 8 = 24.375 rounds to 24.
        QTest::newRow("code edit 50,45,50,15") << 1002 << QRect(88, 73, 88, 24);
        // 125 × 7 / 4 = 218.75 rounds to 219, 35 × 13 / 8 = 56.875 rounds to 57, 65 × 7 / 4 =
        // 113.75 rounds to 114, and 10 × 13 / 8 = 16.25 rounds to 16.
        QTest::newRow("radio 125,35,65,10") << 1007 << QRect(219, 57, 114, 16);
        QTest::newRow("OK 45,110,50,15") << int(tpl::IDOK) << QRect(79, 179, 88, 24);
    }
    void controlsSitAtTheirPixelRectangles() {
        QFETCH(int, id);
        QFETCH(QRect, pixels);
        Form form;
        QVERIFY(form.control(id));
        QCOMPARE(form.control(id)->geometry(), pixels);
    }

    void windowIsTheTemplateSize() {
        Form form;
        // 199 × 7 / 4 = 348.25 rounds to 348, and 129 × 13 / 8 = 209.625 rounds to 210. Equal
        // minimum and maximum sizes mean the window is fixed.
        QCOMPARE(form.size(), QSize(348, 210)); // 199 x 129 units
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.windowTitle(), QStringLiteral("テスト用フォーム"));
    }

    void tabOrderFollowsTemplateOrder() {
        Form form;
        QWidget* expected[] = {form.control(1001), form.control(1002), form.control(1006),
                               form.control(tpl::IDOK), form.control(1013)};
        // Walks the focus chain and skips widgets without TabFocus, such as the labels, the group
        // box and the radios that lack TabStop.
        const auto nextTabStop = [](QWidget* w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        for (std::size_t i = 0; i + 1 < std::size(expected); ++i)
            QCOMPARE(nextTabStop(expected[i]), expected[i + 1]);
    }

    void radioButtonsOfAGroupExcludeEachOther() {
        Form form;
        form.control<QRadioButton>(1006)->setChecked(true);
        // Checking 1008 unchecks 1006, even though only 1006 carries the Group flag.
        form.control<QRadioButton>(1008)->setChecked(true);
        QVERIFY(!form.control<QRadioButton>(1006)->isChecked());
    }

    void defaultButtonAndOkIdReachAccept() {
        Form form;
        form.show();
        QSignalSpy clicked(&form, &TemplateDialog::buttonClicked);
        // Return in the code edit reaches the default button, IDOK. That calls accept once and
        // also emits buttonClicked, which is why the count below is two.
        QTest::keyClick(form.control(1002), Qt::Key_Return);
        QCOMPARE(form.accepted, 1);
        // A button other than IDOK reports its id through buttonClicked but does not accept.
        form.control<QPushButton>(1013)->click();
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(1).at(0).toInt(), 1013);
        QCOMPARE(form.accepted, 1);
    }

    void exchangeRoundTrips() {
        Form form;
        // false writes the members into the controls. The later call with true reads the controls
        // back into the members.
        QVERIFY(form.UpdateData(false));
        QCOMPARE(form.controlText(1001), QStringLiteral("42"));
        QCOMPARE(form.controlText(1002), QStringLiteral("abc"));
        QVERIFY(form.control<QRadioButton>(1007)->isChecked());

        form.setControlText(1001, QStringLiteral("100000000"));
        form.setControlText(1002, QStringLiteral("ＯＫ 9a"));
        form.control<QRadioButton>(1008)->setChecked(true);
        QVERIFY(form.UpdateData(true));
        QCOMPARE(form.number, 100000000);
        QCOMPARE(form.text, QStringLiteral("ＯＫ 9a"));
        QCOMPARE(form.choice, 2);
        // A successful exchange shows no message box.
        QVERIFY(m_shown.empty());
    }

    void failedValidationKeepsTheMemberAndNamesTheField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // A number that parses but falls outside the bound range gets the range message. Empty,
        // malformed or unparsable text, including text beyond 32 bits, gets the plain integer
        // message.
        QTest::newRow("above range") << "100000001" << "0 から 100000000 までの整数を入力してください。";
        QTest::newRow("negative") << "-1" << "0 から 100000000 までの整数を入力してください。";
        QTest::newRow("empty") << "" << "整数を入力してください。";
        QTest::newRow("not a number") << "12a" << "整数を入力してください。";
        QTest::newRow("beyond 32 bits") << "99999999999" << "整数を入力してください。";
    }
    void failedValidationKeepsTheMemberAndNamesTheField() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Form form;
        form.show();
        // Waits for activation so that the focus check at the end means something.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.UpdateData(false);
        // The exchange order is code, score, level: a failing score stops before the level.
        form.setControlText(1002, QStringLiteral("new"));
        // Removing the validator lets the typed text bypass the Digits filter, so the exchange
        // itself must reject it.
        form.control<QLineEdit>(1001)->setValidator(nullptr); // as if pasted past the filter
        form.setControlText(1001, typed);
        form.control<QRadioButton>(1006)->setChecked(true);

        QVERIFY(!form.UpdateData(true));
        QCOMPARE(form.failedControl(), 1001);
        // The score keeps 42 and the level stays 1, while the code has already taken its new text
        // because it was exchanged first.
        QCOMPARE(form.number, 42);
        QCOMPARE(form.text, QStringLiteral("new"));
        QCOMPARE(form.choice, 1);
        QCOMPARE(m_shown.size(), std::size_t(1));
        QCOMPARE(m_shown[0].text, message);
        QCOMPARE(m_shown[0].icon, QMessageBox::Warning);
        // After the warning, focus returns to the field that failed.
        QCOMPARE(QApplication::focusWidget(), form.control(1001));
    }

    void digitsFieldRefusesOtherCharacters() {
        Form form;
        auto* edit = form.control<QLineEdit>(1001);
        edit->setFocus();
        // The Digits flag drops the minus sign and the letter, so only the digits arrive.
        QTest::keyClicks(edit, QStringLiteral("1-2a3"));
        QCOMPARE(edit->text(), QStringLiteral("123"));
        QCOMPARE(edit->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    }

    // parseInt trims outer spaces and accepts a sign and the full int range. It rejects overflow,
    // a lone sign, inner spaces and full-width digits.
    void wholeNumberParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "123" << true << 123;
        QTest::newRow("spaces around") << "  7 " << true << 7;
        QTest::newRow("sign") << "-2147483648" << true << INT_MIN;
        QTest::newRow("max") << "2147483647" << true << INT_MAX;
        QTest::newRow("overflow") << "2147483648" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("inner space") << "1 2" << false << 0;
        QTest::newRow("full-width digits") << "１２" << false << 0;
    }
    void wholeNumberParsing() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int parsed = 0;
        QCOMPARE(DataExchange::parseInt(text, &parsed), ok);
        // The parsed value is checked only on success; nothing is asserted about it after a
        // failure.
        if (ok)
            QCOMPARE(parsed, value);
    }

    void staticsShowCaptionsWithoutMnemonicMarkers() {
        // A single & is removed, and && becomes a literal &.
        QCOMPARE(ControlText::withoutMnemonics(QStringLiteral("終了(&X)")), QStringLiteral("終了(X)"));
        QCOMPARE(ControlText::withoutMnemonics(QStringLiteral("A && B")), QStringLiteral("A & B"));
        Form form;
        QCOMPARE(form.controlText(1013), QStringLiteral("終了(&X)")); // buttons keep the marker
    }

    void staticsSlightlyTooWideAreCondensedToFit() {
        using namespace tpl;
        Dialog d;
        d.size = QSize(200, 60);
        const QString crash = QStringLiteral("このプログラムは不正な処理を行ったので強制終了されます。");
        d.controls = {
            {10, Kind::Text, crash, QRect(5, 5, 170, 10)},              // a few per cent over
            {11, Kind::Text, QStringLiteral("再起動します"), QRect(5, 20, 65, 10)}, // fits
            {12, Kind::Text, crash, QRect(5, 35, 100, 20)},             // meant to wrap
        };
        TemplateDialog dialog(d);
        auto* condensed = dialog.control<QLabel>(10);
        QVERIFY(condensed->font().stretch() >= 92 && condensed->font().stretch() < 100);
        QVERIFY(QFontMetricsF(condensed->font()).horizontalAdvance(crash) <= condensed->width());
        // A label whose text fits, and a taller label meant to wrap, both keep the dialog font
        // unchanged.
        QCOMPARE(dialog.control<QLabel>(11)->font(), dialog.font());
        QCOMPARE(dialog.control<QLabel>(12)->font(), dialog.font());

        dialog.setControlText(10, QStringLiteral("短い")); // a new text is fitted again
        // The short text fits at full width, so the label returns to the dialog font.
        QCOMPARE(condensed->font(), dialog.font());
    }

    void unknownIdFindsNothing() {
        Form form;
        // An unknown id gives a null control and empty text rather than an error.
        QVERIFY(!form.control(4242));
        QVERIFY(form.controlText(4242).isEmpty());
    }

private:
    // Every message box raised during the current test, in the order it was shown; init clears it.
    std::vector<MessageBox::Shown> m_shown;
};

QTEST_MAIN(TemplateLayerTest)
#include "TemplateLayerTest.moc"
