/*
 * Runs `--send`: it reads its own arguments, finds and reads the replay, and hands the game to the
 * ranking through ResultSender. A local event loop waits for the answer, which is then printed
 * and, when it is a verdict, appended to the sent record beside the default results log. Every
 * problem goes through `problem`, which prints one line on `err` and returns the exit status from
 * SendCommand.h. The arguments come from QCoreApplication::arguments, so `run` must make its
 * QCoreApplication before anything else.
 */
#include "game/shell/SendCommand.h"

#include "game/core/RankingApi.h"
#include "game/core/ResultSender.h"
#include "game/core/ResultsLog.h"
#include "game/core/SentLog.h"
#include "game/core/SinkwinConf.h"
#include "game/res/GameStrings.h"
#include "model/Replay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

int problem(std::FILE* err, const QString& text, int status) {
    std::fprintf(err, "sinkwin: %s\n", qPrintable(text));
    return status;
}

// The replay file `what` names: a file as given, else one in the replays folder.
QString replayPath(const QString& what) {
    // A path naming an existing file wins. Otherwise the name is tried in the replays folder, as
    // given and with the replay suffix, but only when it has no '/'. An empty result means nothing
    // was found.
    if (QFileInfo(what).isFile())
        return what;
    const QString folder = ResultsLog().replayFolder();
    for (const QString& name : {what, what + QLatin1String(ReplayFormat::kSuffix)})
        if (!name.contains(u'/') && QFileInfo(folder + u'/' + name).isFile())
            return folder + u'/' + name;
    return {};
}

QString outcomeText(const SendOutcome& outcome, int timeoutSeconds) {
    using Kind = SendOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Stored:
    case Kind::Duplicate: {
        // Stored and Duplicate are worded by the sent record's own summary, so the printed line
        // reads as the record's `sent` text does. The entry number is added only for a positive
        // id.
        QString text = SentRecord::of({}, {}, outcome).summary();
        if (outcome.id > 0)
            text += QStringLiteral(" (entry %1)").arg(outcome.id);
        return text;
    }
    case Kind::Refused:
        return QStringLiteral("refused: ") + outcome.verdict;
    case Kind::RateLimited:
        // With a negative retryAfter the wait is named without a number of seconds.
        return outcome.retryAfter >= 0
                   ? QStringLiteral("too many results handed in from here; the ranking asks to "
                                    "wait %1 s")
                         .arg(outcome.retryAfter)
                   : QStringLiteral("too many results handed in from here; the ranking asks to "
                                    "wait");
    case Kind::ServerError:
        return QStringLiteral("the ranking has trouble (HTTP %1)").arg(outcome.status);
    case Kind::Unexpected:
        return QStringLiteral("the ranking's address gives an unexpected answer (%1); check "
                              "ranking_url")
            .arg(outcome.detail);
    case Kind::NoConnection:
        return QStringLiteral("cannot reach the ranking: ") + outcome.detail;
    case Kind::TimedOut:
        return QStringLiteral("no answer from the ranking within %1 s").arg(timeoutSeconds);
    // Cancelled, and any kind the switch does not return for, ends as "given up".
    case Kind::Cancelled:
        break;
    }
    return QStringLiteral("given up");
}

} // namespace

namespace SendCommand {

// Every argument is scanned. A help or version option anywhere wins even after `--send`: "--send x
// --help" gives false.
bool isWanted(int argc, const char* const* argv) {
    bool send = false;
    for (int i = 1; i < argc; ++i) {
        // --help and --version go first, whatever else is given.
        for (const char* first : {"--help", "-h", "--version", "-v"})
            if (std::strcmp(argv[i], first) == 0)
                return false;
        send = send || std::strcmp(argv[i], "--send") == 0;
    }
    return send;
}

int run(int argc, char** argv, std::FILE* out, std::FILE* err) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sinkwin"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(GameStrings::kFileVersion));

    QString what;
    QString name;
    bool nameGiven = false;
    const QStringList arguments = QCoreApplication::arguments();
    // Each argument must be `--send` or `--name` followed by its value. For example, "--name Ann
    // --send game" sets name to Ann and what to game. An unknown option, a repeated one, or one
    // without a value ends with kUsage.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const bool send = argument == QLatin1String("--send");
        if (!send && argument != QLatin1String("--name"))
            return problem(
                err, QStringLiteral("unknown argument '%1' with --send (try --help)").arg(argument),
                kUsage);
        if ((send && !what.isNull()) || (!send && nameGiven))
            return problem(err, QStringLiteral("%1 is given twice").arg(argument), kUsage);
        if (i + 1 >= arguments.size())
            return problem(err,
                           send ? QStringLiteral("--send needs a replay (a file, or its name in "
                                                 "the results log)")
                                : QStringLiteral("--name needs a name"),
                           kUsage);
        (send ? what : name) = arguments[++i];
        nameGiven = nameGiven || !send;
    }

    const QString ranking = SinkwinConf::rankingUrl();
    if (ranking.isEmpty())
        return problem(err,
                       QStringLiteral("no ranking to send to: name one as ranking_url in %1")
                           .arg(SinkwinConf::path()),
                       kUsage);
    // A `--name` on the command line replaces the configured name even when it is empty. After
    // trimming, a name of only spaces counts as none.
    name = (nameGiven ? name : SinkwinConf::playerName()).trimmed();
    if (name.isEmpty())
        return problem(err,
                       QStringLiteral("no name to send under: give --name NAME, or set name in %1")
                           .arg(SinkwinConf::path()),
                       kUsage);

    const QString path = replayPath(what);
    if (path.isEmpty())
        return problem(err,
                       QStringLiteral("no replay '%1', as a file or in %2")
                           .arg(what, ResultsLog().replayFolder()),
                       kUsage);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return problem(err, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()),
                       kUsage);
    HandIn game;
    // The raw bytes are what gets sent. Reading one byte past the limit lets the format reader
    // refuse a file that is too large.
    game.replay = file.read(ReplayFormat::kMaxFileBytes + 1);
    game.replayName = QFileInfo(path).fileName();
    Replay replay;
    if (QString why; !ReplayFormat::read(game.replay, replay, why))
        return problem(err, QStringLiteral("%1 is no replay: %2").arg(path, why), kUsage);
    // The level, score, erased and code sent are the ones the replay carries.
    game.level = replay.level;
    game.score = replay.score;
    game.erased = replay.erased;
    game.code = replay.code;

    ResultSender sender;
    SendOutcome outcome;
    QEventLoop loop;
    // Connected before `send`, the lambda copies the answer and quits the loop. `exec` then
    // returns, and `outcome` holds what the sender reported.
    QObject::connect(&sender, &ResultSender::finished, &loop, [&](const SendOutcome& answer) {
        outcome = answer;
        loop.quit();
    });
    sender.send(ranking, game, name);
    loop.exec();

    const QString head = QStringLiteral("%1 (level %2, score %3, erased %4) to %5: ")
                             .arg(game.replayName)
                             .arg(game.level)
                             .arg(game.score)
                             .arg(game.erased)
                             .arg(ranking);
    // The timeout is divided by 1000 to give seconds for the timed-out message, e.g. 15000 gives
    // 15.
    const QString text = outcomeText(outcome, sender.timeout() / 1000);
    // An outcome that is no verdict is not kept, and it returns kLater.
    if (!outcome.isVerdict())
        return problem(err, head + text + QStringLiteral("; try again later"), kLater);

    const SentLog log(SentLog::besideLog(ResultsLog::defaultPath()));
    // Failing to keep the answer is only reported. The exit status still follows the verdict.
    if (const QString trouble =
            log.append(SentRecord::of(game, ranking, outcome), QDateTime::currentDateTime());
        !trouble.isEmpty())
        std::fprintf(err, "sinkwin: what the ranking said could not be kept: %s\n",
                     qPrintable(trouble));
    std::fprintf(out, "%s%s\n", qPrintable(head), qPrintable(text));
    if (outcome.board.isValid())
        std::fprintf(out, "the board: %s\n", qPrintable(outcome.board.toString()));
    std::fflush(out);
    // Duplicate also returns kStored, since the result is already stored.
    return outcome.kind == SendOutcome::Kind::Refused ? kRefused : kStored;
}

} // namespace SendCommand
