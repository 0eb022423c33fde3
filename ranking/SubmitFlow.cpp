/*
 * Takes one hand-in through its checks in order, any of which can refuse it with a verdict and a
 * reason: the result's own check, the key and the fields read before, the replay (parsed and
 * played back, with the checks at once bounded by the semaphore m_checks), whether it plays to the
 * claimed result, its ticket, and last the store, whose outcome becomes the verdict.
 * Outcome::status turns a verdict into the HTTP status.
 */
#include "ranking/SubmitFlow.h"

#include "model/Replay.h"
#include "model/ReplayCheck.h"
#include "ranking/ResultVerifier.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <algorithm>

namespace {

using Verdict = SubmitFlow::Verdict;
using Clock = std::chrono::system_clock;

// One of the replay checks allowed at once, for as long as it lives.
class CheckTurn {
public:
    // acquire blocks until a turn is free; the destructor hands it back on every way out of the
    // scope, the early return of an unreadable replay included.
    explicit CheckTurn(std::counting_semaphore<>& turns) : m_turns(turns) { m_turns.acquire(); }
    ~CheckTurn() { m_turns.release(); }
    CheckTurn(const CheckTurn&) = delete;
    CheckTurn& operator=(const CheckTurn&) = delete;

private:
    std::counting_semaphore<>& m_turns;
};

SubmitFlow::Outcome refused(Verdict verdict, std::string reason, std::string field = {}) {
    SubmitFlow::Outcome outcome;
    outcome.verdict = verdict;
    outcome.reason = std::move(reason);
    outcome.field = std::move(field);
    return outcome;
}

// What identifies a replay's game: the digest of its text without what a copy could change
// and still play the same game (the program's name, the ticket, and Stop against Exit).
std::string gameDigest(Replay& replay) {
    // Clears the caller's replay in place, so anything kept from the replay must be built from it
    // before this call.
    replay.program.clear();
    replay.ticket.clear();
    if (replay.end == Replay::End::Exit)
        replay.end = Replay::End::Stop;
    return QCryptographicHash::hash(ReplayFormat::toText(replay), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string seconds(std::int64_t ms) {
    // One decimal: 1500 ms gives "1.5 s", 61234 ms gives "61.2 s".
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1).toStdString() + " s";
}

} // namespace

int SubmitFlow::Outcome::status() const {
    switch (verdict) {
    case Verdict::Ok:
        return 201;
    case Verdict::Duplicate:
        return 200;
    default:
        // Every refusal, whatever its verdict, is answered 422; a Duplicate gets 200 rather than
        // 201 as its entry was already on the board.
        return 422;
    }
}

SubmitFlow::SubmitFlow(RankingStore& store, Options options)
    : m_store(store), m_options(options), m_checks(std::max(1, options.replayChecks)) {}

SubmitFlow::Outcome SubmitFlow::submit(const Request& request, Clock::time_point now) {
    // 1. The result as the checker reads it.
    const ResultVerifier::Outcome checked = ResultVerifier::verify(
        {request.level, request.score, request.erased, request.code, request.name});
    switch (checked.verdict) {
    case ResultVerifier::Verdict::Ok:
        break;
    case ResultVerifier::Verdict::Wrong:
        return refused(Verdict::Wrong, {});
    case ResultVerifier::Verdict::Implausible:
        return refused(Verdict::Implausible, checked.reason);
    case ResultVerifier::Verdict::Invalid:
        return refused(Verdict::Invalid, checked.reason, checked.field);
    }
    // The key is optional; when given it must pass the same format check as a ticket.
    if (!request.key.empty() && !ReplayFormat::isTicket(QString::fromStdString(request.key)))
        return refused(Verdict::Invalid, "key must be 1 to 64 letters, digits, '-' and '_'", "key");
    if (!request.badField.empty())
        return refused(Verdict::Invalid, request.badReason, request.badField);

    const std::int64_t nowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    RankingStore::NewEntry entry;
    entry.result = checked.result;
    // handedIn is whole seconds: nowMs 90500 gives 90.
    entry.handedIn = nowMs / 1000;
    entry.key = request.key;
    entry.nowMs = nowMs;

    // 2. The replay.
    if (request.replay.empty()) {
        if (!m_options.acceptUnverified)
            return refused(Verdict::Unverified,
                           "this board takes a result only with the replay of its game");
        entry.standing = Standing::Unverified;
    } else {
        // fromRawData does not copy: file views request.replay's bytes, which outlive it within
        // this call.
        const QByteArray file =
            QByteArray::fromRawData(request.replay.data(), qsizetype(request.replay.size()));
        Replay replay;
        QString error;
        ReplayCheck check;
        {
            // Only parsing and playing the replay hold a turn; the comparisons below run after it
            // is given back.
            const CheckTurn turn(m_checks);
            if (!ReplayFormat::read(file, replay, error))
                return refused(Verdict::Invalid, "replay: " + error.toStdString(), "replay");
            check = ReplayCheck::verify(replay);
        }
        if (check.verdict != ReplayCheck::Verdict::Verified)
            return refused(Verdict::Invalid, "replay: " + check.reason.toStdString(), "replay");
        const Submission& claim = checked.result;
        if (check.level != claim.level || check.score != claim.score ||
            check.erased != claim.erased || check.code.toStdString() != claim.code) {
            // A mismatch carries both the claimed and the played result.
            Outcome outcome = refused(Verdict::Mismatch, "the replay plays to another result");
            outcome.result = claim;
            outcome.played =
                Played{check.level, check.score, check.erased, check.code.toStdString()};
            return outcome;
        }

        // 3. Its ticket.
        entry.standing = Standing::Verified;
        if (!replay.ticket.isEmpty()) {
            const std::string token = replay.ticket.toStdString();
            const std::optional<RankingStore::Ticket> ticket = m_store.findTicket(token);
            if (!ticket)
                return refused(Verdict::Ticket, "unknown: this board has no such ticket (it "
                                                "never issued it, or it expired and is gone)");
            // The hours named in the expiry reason are the lifetime divided with truncation, so a
            // lifetime of 5400000 ms is given as 1.
            const std::int64_t ageMs = nowMs - ticket->issuedMs;
            // A used ticket is left to the store: the same hand-in again is a duplicate.
            if (!ticket->used && ageMs > m_options.ticketLifetime.count())
                return refused(Verdict::Ticket,
                               "expired: a ticket is good for " +
                                   std::to_string(m_options.ticketLifetime.count() / 3600000) +
                                   " hours");
            // The replay's starting random state must be the seed stored with the ticket.
            if (ticket->seed != replay.randomState)
                return refused(Verdict::Ticket,
                               "seed differs: the game did not start from the ticket's seed");
            // The game cannot have lasted longer than the ticket has existed, give or take
            // ticketSlack: with a ticket 60000 ms old and 5000 ms of slack, a 70000 ms game is
            // refused.
            if (static_cast<std::int64_t>(check.elapsedMs) > ageMs + m_options.ticketSlack.count())
                return refused(Verdict::Ticket, "longer than the ticket's age: the game took " +
                                                    seconds(std::int64_t(check.elapsedMs)) +
                                                    ", the ticket is " + seconds(ageMs) + " old");
            entry.standing = Standing::Live;
            entry.ticket = token;
        }
        // Kept as the game wrote it; a replay handed in as plain text is kept compressed.
        const bool gzipped = file.startsWith("\x1f\x8b");
        entry.replay = gzipped ? request.replay : ReplayFormat::toFile(replay).toStdString();
        // Must follow the line above: gameDigest clears the replay's program and ticket, which the
        // stored file would otherwise lack.
        entry.gameDigest = gameDigest(replay);
    }

    // 4. The board.
    const RankingStore::Added added = m_store.add(entry);
    using Stored = RankingStore::Added::Outcome;
    switch (added.outcome) {
    case Stored::Stored:
    case Stored::Duplicate: {
        Outcome outcome;
        // Stored and Duplicate both return the entry and its position; only the verdict, and so
        // the status, differ.
        outcome.verdict = added.outcome == Stored::Stored ? Verdict::Ok : Verdict::Duplicate;
        outcome.result = added.entry.result;
        outcome.entry = added.entry;
        outcome.position = added.position;
        return outcome;
    }
    case Stored::SameGame:
        // The id named is that of the entry already holding this game.
        return refused(Verdict::Copied, "this game is on the board already, as entry " +
                                            std::to_string(added.entry.id));
    case Stored::TicketUsed:
        return refused(Verdict::Ticket, "used: another entry has taken this ticket");
    case Stored::KeyTaken:
        return refused(Verdict::Invalid, "key was given before with another result", "key");
    }
    // Reached only for an outcome value outside the cases above.
    return refused(Verdict::Invalid, "unknown outcome");
}

const char* SubmitFlow::verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Duplicate:
        return "duplicate";
    case Verdict::Invalid:
        return "invalid";
    case Verdict::Wrong:
        return "wrong";
    case Verdict::Implausible:
        return "implausible";
    case Verdict::Unverified:
        return "unverified";
    case Verdict::Mismatch:
        return "mismatch";
    case Verdict::Ticket:
        return "ticket";
    case Verdict::Copied:
        return "copied";
    }
    return "invalid";
}
