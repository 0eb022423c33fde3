/*
 * Tests the dialog that hands a finished game in to a ranking server, using a fake ranking that
 * can answer, stay silent, hang up or be missing. Each test builds a SendResultDialog from the
 * same sample game and sends it by a click, by Return or by calling OnSend. It then checks the
 * dialog's state (Ready, Sending, Retry or Done), its status text, which controls still accept
 * input, the remembered player name and the record of results sent. The config and data folders
 * are pointed at one temporary directory and emptied before every test, so a name or record from
 * one test never reaches the next.
 */
#include "game/dialogs/SendResultDialog.h"
#include "game/core/ResultSender.h"
#include "game/core/SinkwinConf.h"
#include "game/res/SendResultTemplate.h"
#include "platform/CStaticLink.h"
#include "tests/support/FakeRanking.h"
#include "tests/support/UnprivilegedFiles.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Registers State with the meta-type system so everyAnswerInWords can use it as a data column and
// read it back with QFETCH.
Q_DECLARE_METATYPE(SendResultDialog::State)

namespace {

using State = SendResultDialog::State;

// Every dialog hands in this game. The summary "ふつう 6000点 消したダイアログ 10個" and the board link ending
// in "?level=3" in readyWithTheNameRemembered come from these level, score and erased numbers. The
// replayName is the first column of the record line checked in handsInAndShowsTheRank.
HandIn aGame() {
    HandIn game;
    game.level = 3;
    game.score = 6000;
    game.erased = 10;
    game.code = QStringLiteral("e85715c3");
    game.replayName = QStringLiteral("20261213-071503-e85715c3.swr");
    game.replay = QByteArray("replay bytes");
    return game;
}

// A file that is missing or cannot be opened reads as empty, so sentLines gives no lines instead
// of failing when nothing was recorded.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SendResultDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Where the tests expect the record of sent results: under the data folder that initTestCase
    // points XDG_DATA_HOME to.
    QString sentPath() const { return m_dir.filePath(QStringLiteral("data/sinkwin/sent.csv")); }
    // Empty lines are dropped, so a trailing newline adds nothing: one result recorded gives two
    // lines, the header and its row.
    QStringList sentLines() const {
        return QString::fromUtf8(contents(sentPath())).split(u'\n', Qt::SkipEmptyParts);
    }
    static QPushButton* sendButton(SendResultDialog& dialog) {
        return dialog.control<QPushButton>(SendResultIds::kSend);
    }
    static QLineEdit* nameField(SendResultDialog& dialog) {
        return dialog.control<QLineEdit>(SendResultIds::kName);
    }
    // Saves a picture of the dialog as send-<name>.png only when SINKWIN_SHOT_DIR is set, so no
    // test depends on it.
    static void shoot(QWidget& dialog, const char* name) {
        if (const QByteArray dir = qgetenv("SINKWIN_SHOT_DIR"); !dir.isEmpty())
            dialog.grab().save(QStringLiteral("%1/send-%2.png").arg(dir, name));
    }

private slots:
    // Runs once before any dialog is built, so the remembered name and the record land in the
    // temporary directory and not in the user's folders.
    void initTestCase() {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }
    // Runs before each test. Without it, the name 山田 stored in one test would fill the name field
    // of the next.
    void init() {
        QDir(m_dir.filePath(QStringLiteral("config"))).removeRecursively();
        QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively();
    }

    // Opened, it shows the game and the name remembered (the button to send then has the
    // keyboard; without a name, the name field has it), a status that asks for the name, and a
    // link to the board of the game's level.
    void readyWithTheNameRemembered() {
        // The order matters: nothing clears the stored name between the two passes, so the pass
        // without a name must run first.
        for (const bool remembered : {false, true}) {
            if (remembered)
                QCOMPARE(SinkwinConf::setPlayerName(QStringLiteral("山田")), QString());
            SendResultDialog dialog(aGame(), QStringLiteral("http://127.0.0.1:8787"));
            dialog.show();
            // Waiting until the window is shown lets the initial focus settle before focusWidget
            // is checked.
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QCOMPARE(dialog.state(), State::Ready);
            QCOMPARE(nameField(dialog)->text(), remembered ? QStringLiteral("山田") : QString());
            QCOMPARE(dialog.focusWidget(),
                     remembered ? static_cast<QWidget*>(sendButton(dialog)) : nameField(dialog));
            QCOMPARE(dialog.status(), QStringLiteral("名前を入れて「送る」を押してください。"));
            QCOMPARE(dialog.controlText(SendResultIds::kSummary),
                     QStringLiteral("ふつう　6000点　消したダイアログ 10個"));
            QCOMPARE(dialog.boardUrl().toString(),
                     QStringLiteral("http://127.0.0.1:8787/?level=3"));
            QCOMPARE(nameField(dialog)->maxLength(), 20);
            shoot(dialog, remembered ? "ready" : "ready-no-name");
        }
    }

    // 送る sends under the name typed, which is remembered; while the ranking thinks, the name
    // and the button rest; its answer shows with the rank, the board's link goes where it says,
    // and the record of results sent keeps the answer.
    void handsInAndShowsTheRank() {
        // A silent answer keeps the request open, so the dialog stays in Sending long enough to be
        // inspected.
        FakeRanking ranking;
        ranking.queue(FakeRanking::silence());
        SendResultDialog dialog(aGame(), ranking.url());
        dialog.show();
        nameField(dialog)->insert(QStringLiteral(" Ｔａｒｏ ")); // (keyClicks types Latin-1 only)
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        // The state changes as soon as the button is clicked, before the ranking has answered.
        QCOMPARE(dialog.state(), State::Sending);
        QCOMPARE(dialog.status(), QStringLiteral("送っています…"));
        QVERIFY(!sendButton(dialog)->isEnabled());
        QVERIFY(nameField(dialog)->isReadOnly());
        // The spaces around the typed name are trimmed, and the name is stored at the time of
        // sending, before any answer comes.
        QCOMPARE(SinkwinConf::playerName(), QStringLiteral("Ｔａｒｏ"));
        // The request reaches the fake ranking asynchronously, so the count is polled until it
        // arrives.
        QTRY_COMPARE(ranking.requests().size(), 1);
        QCOMPARE(QJsonDocument::fromJson(ranking.requests()[0].body).object().value("name"),
                 QStringLiteral("Ｔａｒｏ"));
        shoot(dialog, "sending");
        dialog.sender().cancel(); // the silent ranking; the next answers
        // Cancelling the sender does not notify the dialog; it stays in Sending until the player
        // closes it.
        QCOMPARE(dialog.state(), State::Sending);

        // (A cancelled attempt leaves the dialog as it was; the player's close gives it up.)
        SendResultDialog second(aGame(), ranking.url());
        // The board path in the answer is relative; the dialog adds it to the ranking address,
        // giving ranking.url() + "/?level=3&page=1".
        ranking.queue(FakeRanking::json(
            201,
            R"({"verdict":"ok","id":17,"rank":3,"standing":"live","board":"/?level=3&page=1"})"));
        second.show();
        // The name remembered through the first dialog fills the field of the second one.
        QCOMPARE(nameField(second)->text(), QStringLiteral("Ｔａｒｏ"));
        QTest::mouseClick(sendButton(second), Qt::LeftButton);
        QTRY_COMPARE(second.state(), State::Done);
        QCOMPARE(second.status(),
                 QStringLiteral("ランキングに載りました！\nふつうで 3位 (◎ライブ)"));
        QCOMPARE(second.boardUrl().toString(), ranking.url() + QStringLiteral("/?level=3&page=1"));
        auto* link = second.findChild<CStaticLink*>();
        QVERIFY(link);
        QCOMPARE(link->url(), second.boardUrl().toString());
        QVERIFY(second.control<QLabel>(SendResultIds::kBoard)->isVisible());
        QVERIFY(!sendButton(second)->isEnabled());
        const QStringList lines = sentLines();
        // A header plus one row: the cancelled first attempt recorded nothing.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("replay,ranking,verdict,standing,id,rank,sent"));
        // Only the start of the row is compared because the last column, sent, changes from run to
        // run. The other columns are the replay name, the ranking address, verdict ok, standing
        // live, id 17 and rank 3.
        QVERIFY2(
            lines[1].startsWith(
                QStringLiteral("20261213-071503-e85715c3.swr,%1,ok,live,17,3,").arg(ranking.url())),
            qPrintable(lines[1]));
        shoot(second, "stored");
    }

    // Every answer in the player's words: a verdict ends it and is kept in the record; anything
    // else leaves 送る ready to try again and keeps nothing.
    void everyAnswerInWords_data() {
        QTest::addColumn<QByteArray>("answer"); // "STATUS BODY", "silence", "hang up", "nobody"
        QTest::addColumn<State>("state");
        QTest::addColumn<QString>("words");
        // Added only to the Retry messages, where the attempt can be repeated later.
        const QString later =
            QStringLiteral("結果は記録に残っているので、あとでもう一度送れます。");
        QTest::newRow("stored, verified")
            << QByteArray(R"(201 {"verdict":"ok","rank":12,"standing":"verified"})") << State::Done
            << "ランキングに載りました！\nふつうで 12位 (○検証)";
        QTest::newRow("stored, code only")
            << QByteArray(R"(201 {"verdict":"ok","rank":2,"standing":"unverified"})") << State::Done
            << "ランキングに載りました！\nふつうで 2位 (△申告)";
        QTest::newRow("handed in before")
            << QByteArray(R"(200 {"verdict":"duplicate","rank":3,"standing":"live"})")
            << State::Done << "この結果は前に送ってあります。\nふつうで 3位 (◎ライブ)";
        QTest::newRow("mismatch")
            << QByteArray(R"(422 {"verdict":"mismatch"})") << State::Done
            << "受け付けられませんでした: リプレイのゲームが、この結果になりません。";
        // Text after the colon of a verdict is shown in parentheses after the matching message.
        QTest::newRow("invalid") << QByteArray(
                                        R"(422 {"verdict":"invalid: tick 9: ticks too fast"})")
                                 << State::Done
                                 << "受け付けられませんでした: リプレイか結果が正しくありません "
                                    "(tick 9: ticks too fast)。";
        QTest::newRow("no replay on a board that needs one")
            << QByteArray(R"(422 {"verdict":"unverified"})") << State::Done
            << "受け付けられませんでした: "
               "このランキングはリプレイで確かめられる結果だけを受け付けます。";
        QTest::newRow("ticket")
            << QByteArray(R"(422 {"verdict":"ticket: used before"})") << State::Done
            << "受け付けられませんでした: ゲームチケットが使えません (used before)。";
        QTest::newRow("wrong code") << QByteArray(R"(422 {"verdict":"wrong"})") << State::Done
                                    << "受け付けられませんでした: パスワードが違います。";
        QTest::newRow("implausible")
            << QByteArray(R"(422 {"verdict":"implausible: too many points"})") << State::Done
            << "受け付けられませんでした: この結果になるゲームはありえません (too many points)。";
        // The reason of a copied verdict is not shown in the message.
        QTest::newRow("copied")
            << QByteArray(R"(422 {"verdict":"copied","reason":"entry 4"})") << State::Done
            << "受け付けられませんでした: このゲームは別の名前でもう載っています。";
        // With no text after the colon, the separate reason field fills the parentheses.
        QTest::newRow("ticket, reason apart")
            << QByteArray(R"(422 {"verdict":"ticket","reason":"expired"})") << State::Done
            << "受け付けられませんでした: ゲームチケットが使えません (expired)。";
        // A verdict the dialog does not know is shown as it came; it still ends in Done.
        QTest::newRow("a verdict we do not know")
            << QByteArray(R"(422 {"verdict":"closed: season over"})") << State::Done
            << "受け付けられませんでした: closed: season over。";
        QTest::newRow("rate limited")
            << QByteArray("429 {}") << State::Retry
            << "送る回数が多すぎます。しばらく待ってから送ってください。" + later;
        QTest::newRow("server error")
            << QByteArray("500 oops") << State::Retry
            << "ランキングのサーバーが、今は受け付けられません (HTTP 500)。" + later;
        QTest::newRow("no ranking at that address")
            << QByteArray("404 <html/>") << State::Retry
            << "ランキングから思わぬ返事がありました (HTTP 404)。ranking_url を確かめてください。" +
                   later;
        // One second because the test sets the sender's timeout to 1000 ms.
        QTest::newRow("too slow") << QByteArray("silence") << State::Retry
                                  << "ランキングから1秒待っても返事がありません。" + later;
        // Only the start is fixed; the rest of the message is the network error text, which is not
        // checked.
        QTest::newRow("hangs up") << QByteArray("hang up") << State::Retry
                                  << "ランキングにつながりません (";
        QTest::newRow("nobody listens")
            << QByteArray("nobody") << State::Retry << "ランキングにつながりません (";
    }
    void everyAnswerInWords() {
        QFETCH(QByteArray, answer);
        QFETCH(State, state);
        QFETCH(QString, words);
        FakeRanking ranking;
        if (answer == "silence") {
            ranking.queue(FakeRanking::silence());
        } else if (answer == "hang up") {
            ranking.queue(FakeRanking::hangUp()); // Qt tries once more
            ranking.queue(FakeRanking::hangUp());
        } else if (answer != "nobody") {
            // Splits "STATUS BODY" at the first space. For example "429 {}" has its space at index
            // 3, which gives status 429 and body "{}"; "500 oops" gives status 500 and body
            // "oops".
            const qsizetype space = answer.indexOf(' ');
            ranking.queue(FakeRanking::json(answer.left(space).toInt(), answer.mid(space + 1)));
        }
        // A name is stored first so OnSend does not stop at the empty-name check that
        // triesAgainAndAsksForAName exercises.
        SinkwinConf::setPlayerName(QStringLiteral("山田"));
        SendResultDialog dialog(aGame(),
                                answer == "nobody" ? FakeRanking::deadUrl() : ranking.url());
        dialog.sender().setTimeout(1000);
        dialog.show();
        dialog.OnSend();
        // Ten seconds leaves room for the one-second timeout and the retry after a hang-up.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.state() != State::Sending, 10000);
        QCOMPARE(dialog.state(), state);
        QVERIFY2(dialog.status().startsWith(words), qPrintable(dialog.status()));
        // Only Retry makes 送る usable again, only Done makes the name read-only, and only Done
        // writes a record: two lines, against none after Retry.
        QCOMPARE(sendButton(dialog)->isEnabled(), state == State::Retry);
        QCOMPARE(nameField(dialog)->isReadOnly(), state == State::Done);
        QCOMPARE(sentLines().size(), state == State::Done ? 2 : 0);
        if (QTest::currentDataTag() == QLatin1String("ticket"))
            shoot(dialog, "refused");
        if (QTest::currentDataTag() == QLatin1String("nobody listens"))
            shoot(dialog, "later");
    }

    // After a failure 送る tries again; without a name nothing is sent.
    void triesAgainAndAsksForAName() {
        FakeRanking ranking;
        // The first send meets 503, which leads to Retry; the second send meets 201, which leads
        // to Done.
        ranking.queue(FakeRanking::json(503, {}));
        ranking.queue(FakeRanking::json(201, R"({"verdict":"ok","rank":1,"standing":"live"})"));
        SendResultDialog dialog(aGame(), ranking.url());
        dialog.show();
        // A name made only of spaces counts as no name: nothing is sent, and the request count of
        // 2 at the end confirms it.
        QTest::keyClicks(nameField(dialog), QStringLiteral("   "));
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QCOMPARE(dialog.state(), State::Ready);
        QCOMPARE(dialog.status(), QStringLiteral("名前を入れてください。"));
        QCOMPARE(dialog.focusWidget(), nameField(dialog));
        QTest::keyClicks(nameField(dialog), QStringLiteral("a"));
        // Return in the name field sends, because 送る is the default button.
        QTest::keyClick(nameField(dialog), Qt::Key_Return); // the default button
        QTRY_COMPARE(dialog.state(), State::Retry);
        QTest::mouseClick(sendButton(dialog), Qt::LeftButton);
        QTRY_COMPARE(dialog.state(), State::Done);
        QCOMPARE(ranking.requests().size(), 2);
        QCOMPARE(sentLines().size(), 2);
        // The empty field between live and 1 is the id column, since this answer carried no id.
        QVERIFY(sentLines()[1].contains(QStringLiteral(",ok,live,,1,")));
    }

    // Closing while the ranking thinks gives the attempt up and keeps nothing.
    void closingGivesTheAttemptUp() {
        FakeRanking ranking;
        ranking.queue(FakeRanking::silence());
        SendResultDialog dialog(aGame(), ranking.url());
        dialog.show();
        QTest::keyClicks(nameField(dialog), QStringLiteral("a"));
        dialog.OnSend();
        QTRY_COMPARE(ranking.requests().size(), 1);
        // Escape closes the dialog while the ranking is still silent, which gives up the request.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.sender().isBusy());
        // The fake ranking notices the dropped connection later, so the count is polled.
        QTRY_COMPARE(ranking.abandoned(), 1);
        QVERIFY(sentLines().isEmpty());
    }

    // A name or a record that cannot be written is said on the status line, after the
    // ranking's answer, which still counts.
    void whatCannotBeWrittenIsSaid() {
        FakeRanking ranking;
        ranking.queue(FakeRanking::json(201, R"({"verdict":"ok","rank":4,"standing":"live"})"));
        // Both folders exist and cannot be written.
        const QString config = m_dir.filePath(QStringLiteral("config/sinkwin"));
        const QString data = m_dir.filePath(QStringLiteral("data/sinkwin"));
        // Each folder is created, and every folder above it up to the temporary directory is made
        // readable and searchable by group and others so it can be reached. The folder itself is
        // then left with read and search rights only, so nothing inside it can be written.
        for (const QString& folder : {config, data}) {
            QVERIFY(QDir().mkpath(folder));
            // The walk stops at the temporary directory's parent, so the temporary directory
            // itself is included.
            for (QString dir = folder; dir != QFileInfo(m_dir.path()).absolutePath();
                 dir = QFileInfo(dir).absolutePath())
                QFile::setPermissions(dir, QFile::permissions(dir) | QFile::ExeGroup |
                                               QFile::ReadGroup | QFile::ExeOther |
                                               QFile::ReadOther);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        }
        SendResultDialog dialog(aGame(), ranking.url());
        dialog.show();
        QTest::keyClicks(nameField(dialog), QStringLiteral("a"));
        {
            // The send, and the writes it causes, happen inside this scope, which ends before the
            // folder rights are restored.
            const UnprivilegedFiles asPlayer;
            dialog.OnSend();
            QTRY_COMPARE(dialog.state(), State::Done);
        }
        // Gives the owner write rights back so init and the temporary directory can remove these
        // folders afterwards.
        for (const QString& folder : {config, data})
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QStringList lines = dialog.status().split(u'\n');
        // Two lines for the ranking's answer, then one line for each write that failed: the name
        // first, then the record.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0] + u'\n' + lines[1],
                 QStringLiteral("ランキングに載りました！\nふつうで 4位 (◎ライブ)"));
        QVERIFY2(lines[2].startsWith(QStringLiteral("(名前を覚えておけませんでした: ")) &&
                     lines[2].contains(config),
                 qPrintable(lines[2]));
        QVERIFY2(lines[3].startsWith(QStringLiteral("(送った記録を書けませんでした: ")) &&
                     lines[3].contains(data),
                 qPrintable(lines[3]));
        shoot(dialog, "not-kept");
    }
};

// Creates the application object and runs the private slots in the order they are declared.
QTEST_MAIN(SendResultDialogTest)
#include "SendResultDialogTest.moc"
