/*
 * Drives the score-checker dialog through Qt Test, with each message box recorded in m_shown by a
 * handler instead of being shown. init clears the list and installs that handler before every
 * test, and cleanup removes it, so each test counts only the boxes its own actions produced. fill
 * writes values straight into the controls, and code builds the right code with ScoreCode for the
 * data rows. The tests cover the initial layout, tab order, check verdicts and validation
 * failures, input filtering, Enter and Escape, both ways of closing, and the about box from the
 * system menu.
 */
#include "checker/CheckerDialog.h"
#include "checker/CheckerTemplates.h"
#include "common/ResultCheck.h"
#include "common/ScoreCode.h"
#include "platform/CPixieDlg.h"
#include "platform/CStaticLink.h"
#include "platform/DataExchange.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace CheckerIds;

// The checker window offscreen, with message boxes captured instead of shown.
class CheckerDialogTest : public QObject {
    Q_OBJECT

    QList<MessageBox::Shown> m_shown;

    // Converts ScoreCode's std::string for the QString data columns; the level passed is
    // one-based, so code(3, 600, 2) pairs with levelIndex 2 in the rows that expect OK.
    static QString code(int level, int score, int erased) {
        return QString::fromStdString(ScoreCode(level, score, erased));
    }
    static void fill(CheckerDialog& d, const QString& score, const QString& erased, int levelIndex,
                     const QString& password) {
        // setText, not typing: the table also holds what only pasting could bring.
        d.control<QLineEdit>(Score)->setText(score);
        d.control<QLineEdit>(Erased)->setText(erased);
        // The level button is found as FirstLevel plus the zero-based index, so the level buttons'
        // ids must be consecutive.
        d.control<QRadioButton>(FirstLevel + levelIndex)->setChecked(true);
        d.control<QLineEdit>(Password)->setText(password);
    }

private slots:
    void init() {
        // The test object lives across all test functions, so the list must be emptied here or
        // boxes from an earlier test would be counted.
        m_shown.clear();
        // The lambda captures this; cleanup replaces it with an empty handler so that no box shown
        // after a test reaches the list.
        MessageBox::setHandler([this](const MessageBox::Shown& s) { m_shown << s; });
    }
    void cleanup() { MessageBox::setHandler({}); }

    // A fresh dialog holds zero in both number fields, an empty code and the first level chosen;
    // it can be minimized but not maximized, and equal minimum and maximum sizes fix it at 199 by
    // 129 dialog units, converted to pixels by units().
    void opensEmptyWithTheFirstLevel() {
        CheckerDialog d;
        QCOMPARE(d.windowTitle(), QStringLiteral("シンクウィン (@o@) スコアチェッカ"));
        QCOMPARE(d.controlText(Score), QStringLiteral("0"));
        QCOMPARE(d.controlText(Erased), QStringLiteral("0"));
        QCOMPARE(d.controlText(Password), QString());
        QVERIFY(d.control<QRadioButton>(FirstLevel)->isChecked());
        QVERIFY(!d.windowIcon().isNull());
        const Qt::WindowFlags flags = d.windowFlags();
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QCOMPARE(d.size(), d.units().toPixels(QSize(199, 129)));
    }

    // Focus starts on Score once the window is active; each Tab must reach the next id in the
    // list, and the last Tab wraps back to Score, so the cycle has six stops.
    void tabOrderFollowsTheTemplate() {
        CheckerDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.control(Score));
        const QList<int> order = {Erased, Password, FirstLevel, tpl::IDOK, Exit, Score};
        for (int id : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), d.control(id));
        }
    }

    void check_data() {
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("erased");
        QTest::addColumn<int>("levelIndex");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("verdict"); // empty: no verdict
        // The id of the control expected to fail validation, or 0 in rows that expect a verdict.
        QTest::addColumn<int>("failedField");
        QTest::addColumn<QString>("validationMessage");
        const QString ok = QString::fromUtf8(ResultCheck::kVerdictOk);
        const QString wrong = QString::fromUtf8(ResultCheck::kVerdictWrong);
        // Score accepts 0 to 100000000 and erased 0 to 100000; the rows at those limits pass, and
        // one more than either fails.
        const QString scoreRange = DataExchange::rangeMessage(0, 100000000);
        const QString notNumber = DataExchange::notWholeNumberMessage();

        QTest::newRow("zero game, right code") << "0"
                                               << "0" << 0 << code(1, 0, 0) << ok << 0 << "";
        QTest::newRow("level 3") << "600"
                                 << "2" << 2 << code(3, 600, 2) << ok << 0 << "";
        // The right code for level 3 entered with the fifth level button (index 4) is wrong, so
        // the chosen level takes part in the check.
        QTest::newRow("code of another level") << "600"
                                               << "2" << 4 << code(3, 600, 2) << wrong << 0 << "";
        // These rows show the comparison is exact: no case folding, no width folding and no
        // trimming, and an empty code draws a wrong verdict rather than a validation error.
        QTest::newRow("upper case") << "600"
                                    << "2" << 2 << code(3, 600, 2).toUpper() << wrong << 0 << "";
        QTest::newRow("full-width")
            << "0"
            << "0" << 0 << QStringLiteral("ａｂｃｄｅｆ１２") << wrong << 0 << "";
        QTest::newRow("empty code") << "0"
                                    << "0" << 0 << "" << wrong << 0 << "";
        QTest::newRow("code with a space") << "0"
                                           << "0" << 0 << " " + code(1, 0, 0) << wrong << 0 << "";
        QTest::newRow("highest score")
            << "100000000"
            << "100000" << 4 << code(5, 100000000, 100000) << ok << 0 << "";
        // Validation rows have an empty verdict and a code built from the rejected values, so only
        // validation can stop them; the message must name the range, and the failing control must
        // get focus.
        QTest::newRow("score too high")
            << "100000001"
            << "0" << 0 << code(1, 100000001, 0) << "" << Score << scoreRange;
        QTest::newRow("erased too high") << "0"
                                         << "100001" << 0 << code(1, 0, 100001) << "" << Erased
                                         << DataExchange::rangeMessage(0, 100000);
        QTest::newRow("empty score") << ""
                                     << "0" << 0 << code(1, 0, 0) << "" << Score << notNumber;
        // The minus reaches the range check, which rejects it with the erased range message rather
        // than the not-a-number one.
        QTest::newRow("pasted minus")
            << "0"
            << "-1" << 0 << code(1, 0, -1) << "" << Erased << DataExchange::rangeMessage(0, 100000);
    }
    void check() {
        QFETCH(QString, score);
        QFETCH(QString, erased);
        QFETCH(int, levelIndex);
        QFETCH(QString, password);
        QFETCH(QString, verdict);
        QFETCH(int, failedField);
        QFETCH(QString, validationMessage);

        CheckerDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        fill(d, score, erased, levelIndex, password);
        // Each click must show exactly one box, either the verdict or the validation message.
        d.control<QPushButton>(tpl::IDOK)->click();

        QCOMPARE(m_shown.size(), 1);
        const MessageBox::Shown& shown = m_shown.first();
        // Owner, caption and icon are compared only for verdicts: an OK verdict gets the
        // information icon and any other the warning icon.
        if (verdict.isEmpty()) {
            QCOMPARE(shown.text, validationMessage);
            QCOMPARE(d.failedControl(), failedField);
            QCOMPARE(QApplication::focusWidget(), d.control(failedField));
        } else {
            QCOMPARE(shown.owner, &d);
            QCOMPARE(shown.caption, QStringLiteral("チェック結果"));
            QCOMPARE(shown.text, verdict);
            QCOMPARE(shown.icon, verdict == QString::fromUtf8(ResultCheck::kVerdictOk)
                                     ? QMessageBox::Information
                                     : QMessageBox::Warning);
        }
        // After either outcome the dialog stays open.
        QVERIFY(d.isVisible());
        QCOMPARE(d.controlText(Password), password); // fields keep their contents
    }

    // The fault this checker does not have: after a good CHECK, a field that no longer holds a
    // number must not let the old value answer "OK".
    void failedFieldNeverReusesTheLastValue() {
        CheckerDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        fill(d, "600", "2", 2, code(3, 600, 2));
        d.control<QPushButton>(tpl::IDOK)->click();
        QCOMPARE(m_shown.last().text, QString::fromUtf8(ResultCheck::kVerdictOk));

        // Score is emptied while m_nScore still holds 600 from the good check; the second click
        // must stop at the not-a-number message.
        d.control<QLineEdit>(Score)->clear();
        d.control<QLineEdit>(Erased)->setText("3");
        m_shown.clear();
        d.control<QPushButton>(tpl::IDOK)->click();
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, DataExchange::notWholeNumberMessage());
        QCOMPARE(d.m_nScore, 600); // the member kept its value, but no verdict was drawn from it
    }

    void numberFieldsTakeDigitsOnly() {
        CheckerDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        for (int id : {Score, Erased}) {
            auto* edit = d.control<QLineEdit>(id);
            edit->clear();
            edit->setFocus();
            // Typing "-1a2 +3" leaves 123, because each keystroke that is not a digit is refused.
            QTest::keyClicks(edit, QStringLiteral("-1a2 +3"));
            QCOMPARE(edit->text(), QStringLiteral("123"));

            edit->clear();
            // A paste that holds any non-digit (a minus, full-width digits, a space or a letter)
            // is refused whole, leaving the field empty rather than keeping its digits, while "45"
            // goes in.
            for (const QString& refused : {QStringLiteral("-45"), QStringLiteral("４５"),
                                           QStringLiteral("4 5"), QStringLiteral("4x")}) {
                QApplication::clipboard()->setText(refused);
                edit->paste();
                QCOMPARE(edit->text(), QString());
            }
            QApplication::clipboard()->setText(QStringLiteral("45"));
            edit->paste();
            QCOMPARE(edit->text(), QStringLiteral("45"));
        }
        // The code field takes anything.
        auto* password = d.control<QLineEdit>(Password);
        password->setFocus();
        QTest::keyClicks(password, QStringLiteral("Ab -1"));
        QCOMPARE(password->text(), QStringLiteral("Ab -1"));
    }

    void enterChecksEscapeStays() {
        CheckerDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        fill(d, "0", "0", 0, code(1, 0, 0));
        d.control(Password)->setFocus();
        // Return in the code field runs the check just as clicking OK does, giving one OK box.
        QTest::keyClick(d.control(Password), Qt::Key_Return);
        QCOMPARE(m_shown.size(), 1);
        QCOMPARE(m_shown.first().text, QString::fromUtf8(ResultCheck::kVerdictOk));

        // Escape neither closes the dialog nor shows another box.
        QTest::keyClick(d.control(Password), Qt::Key_Escape);
        QVERIFY(d.isVisible());
        QCOMPARE(m_shown.size(), 1);
    }

    void exitAndCloseEndTheDialog() {
        CheckerDialog byButton;
        byButton.show();
        byButton.control<QPushButton>(Exit)->click();
        QVERIFY(!byButton.isVisible());
        // Exit ends the dialog with result 1 and the close box with result 2; neither shows a
        // message box.
        QCOMPARE(byButton.result(), 1);

        CheckerDialog byCloseBox;
        byCloseBox.show();
        QVERIFY(byCloseBox.close());
        QVERIFY(!byCloseBox.isVisible());
        QCOMPARE(byCloseBox.result(), 2);
        QVERIFY(m_shown.isEmpty());
    }

    void contextMenuOpensTheAboutBox() {
        CheckerDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // The about entry must be the last action in the system menu, with the text from
        // aboutMenuText.
        const QList<QAction*> actions = d.systemMenu()->actions();
        QVERIFY(!actions.isEmpty());
        QCOMPARE(actions.last()->text(), aboutMenuText());

        QString title;
        int links = -1;
        // The about box is modal, so trigger returns only once it closes; this zero-delay timer
        // runs inside its event loop, records the title and the number of CStaticLink children,
        // then accepts it. If no CPixieDlg is the active modal widget, title stays empty and links
        // stays -1, so the comparisons fail.
        QTimer::singleShot(0, this, [&] {
            auto* about = qobject_cast<CPixieDlg*>(QApplication::activeModalWidget());
            if (!about)
                return;
            title = about->windowTitle();
            links = about->findChildren<CStaticLink*>().size();
            about->accept();
        });
        actions.last()->trigger();
        QCOMPARE(title, QStringLiteral("バージョン情報"));
        QCOMPARE(links, 2);
        QVERIFY(d.isVisible());
    }
};

QTEST_MAIN(CheckerDialogTest)
#include "CheckerDialogTest.moc"
