/*
 * Tests the hyperlink statics and the two About boxes built on them by replacing the desktop's URL
 * opener and the beep with lambdas that record every call. init installs those recorders and
 * resets what they saw before each test, and cleanup sets both hooks back to empty functions. Each
 * test attaches links to QLabels or builds an About box, clicks with QTest, and then checks the
 * URLs opened, the text colour against the unvisited and visited colours, the cursor and the
 * number of beeps.
 */
#include "checker/CheckerTemplates.h"
#include "common/MakerInfo.h"
#include "game/res/AboutTemplate.h"
#include "platform/CPixieDlg.h"
#include "platform/CStaticLink.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QUrl>

// The hyperlink statics and the About boxes built on them, with the desktop's URL handler and
// the beep replaced so every open and every failure is seen.
class StaticLinkTest : public QObject {
    Q_OBJECT

    QList<QUrl> m_opened;
    // What the recording opener answers, so a test can make an open fail; init sets it back to
    // true.
    bool m_openSucceeds = true;
    int m_beeps = 0;

    // Link colours are compared through the WindowText role of the label's palette.
    static QColor textColour(const QLabel* label) {
        return label->palette().color(QPalette::WindowText);
    }

private slots:
    void init() {
        m_opened.clear();
        m_openSucceeds = true;
        m_beeps = 0;
        // Every URL is recorded before success or failure is reported, so a failed open still
        // shows which address was tried.
        CStaticLink::setOpener([this](const QUrl& url) {
            m_opened << url;
            return m_openSucceeds;
        });
        CStaticLink::setBeep([this] { ++m_beeps; });
    }
    // Empty functions replace the lambdas, so no hook installed here still captures this test
    // object once the test is over.
    void cleanup() {
        CStaticLink::setOpener({});
        CStaticLink::setBeep({});
    }

    // Both About boxes: which controls are links, what they look like and what they open.
    void aboutBoxLinks_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("textId");
        QTest::addColumn<int>("iconId");
        // The column which picks the About template and its link table (0 for the game, 1 for the
        // checker); textId and iconId are the controls that become links in that template.
        QTest::newRow("game") << 0 << 1001 << 1002;
        QTest::newRow("checker") << 1 << 1005 << 1004;
    }
    void aboutBoxLinks() {
        QFETCH(int, which);
        QFETCH(int, textId);
        QFETCH(int, iconId);
        CPixieDlg about(which == 0 ? gameAboutTemplate() : checkerAboutTemplate(),
                        which == 0 ? kGameAboutLinks : kCheckerAboutLinks, 2);
        QCOMPARE(about.windowTitle(), QStringLiteral("バージョン情報"));

        auto* text = about.control<QLabel>(textId);
        auto* icon = about.control<QLabel>(iconId);
        QVERIFY(text && icon);
        QCOMPARE(text->text(), QString::fromUtf8(MakerInfo::kWebPage));
        // Each box has exactly two links: the address text and the icon.
        QCOMPARE(about.findChildren<CStaticLink*>().size(), 2);

        // The text link: underlined blue with a pointing hand; the icon keeps its look.
        QVERIFY(text->font().underline());
        QCOMPARE(textColour(text), CStaticLink::s_crUnvisited);
        QCOMPARE(text->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(icon->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!icon->font().underline());
        // Kept so the test can show that clicking the icon leaves its colour alone.
        const QColor iconColour = textColour(icon);

        QTest::mouseClick(icon, Qt::LeftButton);
        // An icon click opens the web page but turns neither the icon nor the text purple; only
        // the text link's own click marks it visited.
        QCOMPARE(m_opened, QList<QUrl>{QUrl(QString::fromUtf8(MakerInfo::kWebPage))});
        QCOMPARE(textColour(icon), iconColour);
        QCOMPARE(textColour(text), CStaticLink::s_crUnvisited);

        QTest::mouseClick(text, Qt::LeftButton);
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(textColour(text), CStaticLink::s_crVisited);

        // Another About box starts blue again.
        CPixieDlg again(about.dialogTemplate(), which == 0 ? kGameAboutLinks : kCheckerAboutLinks,
                        2);
        QCOMPARE(textColour(again.control<QLabel>(textId)), CStaticLink::s_crUnvisited);
    }

    // Clicks on a text link: which address opens, the colour after success and failure.
    void click_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("purple");
        QTest::addColumn<int>("beeps");
        const QStringList none;
        // A non-empty url wins over the label text, and an empty url falls back to the text. A
        // failed open beeps once and stays blue, and when both are empty nothing opens and nothing
        // beeps.
        QTest::newRow("table's url, not the text")
            << "https://a.example.org/"
            << "https://b.example.org/" << true << QStringList{"https://a.example.org/"} << true
            << 0;
        QTest::newRow("no url: the text") << ""
                                          << "https://b.example.org/" << true
                                          << QStringList{"https://b.example.org/"} << true << 0;
        QTest::newRow("failure beeps, stays blue")
            << "https://a.example.org/"
            << "x" << false << QStringList{"https://a.example.org/"} << false << 1;
        QTest::newRow("nothing to open") << ""
                                         << "" << true << none << false << 0;
    }
    void click() {
        QFETCH(QString, url);
        QFETCH(QString, text);
        QFETCH(bool, succeeds);
        QFETCH(QStringList, opened);
        QFETCH(bool, purple);
        QFETCH(int, beeps);
        m_openSucceeds = succeeds;
        QLabel label(text);
        // Created with new and the auto-delete flag, so it goes away with the label on the stack,
        // as autoDeleteLinkGoesWithItsLabel checks.
        auto* link = new CStaticLink(url, true);
        QVERIFY(link->Attach(&label, true));
        QTest::mouseClick(&label, Qt::LeftButton);

        QStringList seen;
        for (const QUrl& u : m_opened)
            seen << u.toString();
        QCOMPARE(seen, opened);
        QCOMPARE(textColour(&label),
                 purple ? CStaticLink::s_crVisited : CStaticLink::s_crUnvisited);
        QCOMPARE(m_beeps, beeps);
    }

    void purpleLinkOpensAgainAndStaysPurple() {
        QLabel label(QStringLiteral("https://a.example.org/"));
        CStaticLink link;
        link.Attach(&label, true);
        QTest::mouseClick(&label, Qt::LeftButton);
        QTest::mouseClick(&label, Qt::LeftButton);
        // A visited link still opens on every click.
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(textColour(&label), CStaticLink::s_crVisited);

        // A second open that fails beeps and does not turn the link back.
        m_openSucceeds = false;
        QTest::mouseClick(&label, Qt::LeftButton);
        QCOMPARE(m_beeps, 1);
        QCOMPARE(textColour(&label), CStaticLink::s_crVisited);
    }

    void onlyLeftClicksOpen() {
        QLabel label(QStringLiteral("https://a.example.org/"));
        CStaticLink link;
        link.Attach(&label, true);
        QTest::mouseClick(&label, Qt::RightButton);
        QVERIFY(m_opened.isEmpty());
    }

    void autoDeleteLinkGoesWithItsLabel() {
        auto* label = new QLabel(QStringLiteral("x"));
        // QPointer turns null once the link is deleted, which shows the auto-delete without
        // touching freed memory.
        QPointer<CStaticLink> link = new CStaticLink({}, true);
        link->Attach(label, true);
        delete label;
        QVERIFY(link.isNull());

        // A link its creator owns outlives the label harmlessly.
        auto* other = new QLabel(QStringLiteral("y"));
        CStaticLink owned;
        owned.Attach(other, true);
        delete other;
        // The owned link stays alive but no longer refers to the deleted label.
        QVERIFY(!owned.control());
    }

    void missingControlIsNoLink() {
        CPixieDlg about(checkerAboutTemplate(), kCheckerAboutLinks, 2);
        CStaticLink link(QStringLiteral("https://a.example.org/"));
        // SubclassDlgItem fails both for an id the template lacks and for a control that is not a
        // static.
        QVERIFY(!link.SubclassDlgItem(4242, &about));
        QVERIFY(!link.SubclassDlgItem(tpl::IDOK, &about)); // a button, not a static
    }
};

// A full QApplication is needed, because the test builds widgets, sends mouse clicks and checks
// cursors.
QTEST_MAIN(StaticLinkTest)
#include "StaticLinkTest.moc"
