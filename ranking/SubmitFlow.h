#pragma once

#include "ranking/RankingStore.h"
#include "ranking/Submission.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>

// One hand-in, from the fields as they arrived (a form, a JSON object) to the stored entry or
// the reason it was refused: the one path the page and the API both take. In order:
//   1. the fields, the code and whether a game can produce the result (ResultVerifier):
//      invalid, wrong, implausible;
//   2. the replay: none is `unverified` (refused unless the board takes code-only results);
//      one that cannot be read or that no game of ours can play is `invalid`; one that plays
//      to another result than the one handed in is `mismatch`;
//   3. the replay's ticket, when it names one: `ticket` when this board did not issue it, it
//      has expired, the replay does not start from its seed, or the game took longer than
//      the ticket has existed (give or take the slack);
//   4. the store: `duplicate` (the same result under the same name, or the same key for it),
//      `copied` (the replay's game is on the board under another name), `ticket` (another
//      entry took the ticket first), or `ok`.
class SubmitFlow {
public:
    struct Options {
        bool acceptUnverified = false; // take results without a replay, marked
        // How much longer than its ticket's age a live game may be: the client's clock against
        // the server's, and rounding.
        std::chrono::milliseconds ticketSlack = std::chrono::seconds(10);
        // How long a ticket may wait for its game to be handed in; unused ones are then
        // forgotten.
        std::chrono::milliseconds ticketLifetime = std::chrono::hours(24);
        // Replays played at once, one a core; more wait their turn (each may take 0.4 s and
        // 90 MB).
        int replayChecks = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    };

    // What a client hands in, still as text.
    struct Request {
        std::string level, score, erased, code, name;
        std::string replay; // the replay file's bytes; empty: none
        std::string key;    // the client's key for this hand-in; empty: none
        // A field that could not be taken from the request (a replay that is not base64): the
        // hand-in is refused as invalid, naming it.
        std::string badField, badReason;
    };

    enum class Verdict {
        Ok,
        Duplicate,
        Invalid,
        Wrong,
        Implausible,
        Unverified,
        Mismatch,
        Ticket,
        Copied,
    };

    // The result a replay plays to.
    struct Played {
        int level = 0;
        int score = 0;
        int erased = 0;
        std::string code;
    };

    struct Outcome {
        Verdict verdict = Verdict::Invalid;
        std::string reason; // English; empty for ok, duplicate and wrong
        std::string field;  // Invalid: what could not be taken ("score", "name", "replay", "key")
        Submission result;  // the result as read (not for an unreadable field)
        std::optional<Played> played; // Mismatch: what the replay plays to
        BoardEntry entry;             // Ok, Duplicate: the entry, with its rank
        int position = 0;             // Ok, Duplicate: its place on the board, from 0

        bool stored() const { return verdict == Verdict::Ok || verdict == Verdict::Duplicate; }
        // 201 stored, 200 there already, 422 refused.
        int status() const;
    };

    SubmitFlow(RankingStore& store, Options options);

    Outcome submit(const Request& request,
                   std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

    // "ok", "duplicate", "invalid", "wrong", "implausible", "unverified", "mismatch",
    // "ticket", "copied".
    static const char* verdictName(Verdict verdict);

    const Options& options() const { return m_options; }

private:
    RankingStore& m_store;
    Options m_options;
    std::counting_semaphore<> m_checks;
};
