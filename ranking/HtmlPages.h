#pragma once

#include "common/GameRules.h"
#include "ranking/ResultVerifier.h"
#include "ranking/Submission.h"
#include "ranking/SubmitFlow.h"

#include <string>
#include <vector>

// The ranking's web pages, rendered whole on the server: plain HTML with its style inline, no
// script and nothing loaded from elsewhere, in the look of the game's classic dialogs. Every
// text that comes from a player is escaped and isolated from the text around it.
namespace HtmlPages {

inline constexpr int kPageSize = 50;

struct BoardView {
    int level = GameRules::kMinLevel;
    int page = 1; // from 1
    int total = 0;
    std::vector<BoardEntry> entries;
    std::string searchedName;        // empty: no search
    std::vector<BoardEntry> found;   // the searched name's entries
    std::vector<int> foundPositions; // their places on the board, from 0
    std::int64_t highlight = 0;      // an entry to mark, or 0
};

// What the submit form shows in its fields (as given, not yet verified).
struct FormValues {
    std::string level, score, erased, code, name;
};

// The address of a board page, with an entry to mark (0: none): "/?level=3&page=2&mark=7#e7".
std::string boardUrl(int level, int page = 1, std::int64_t highlight = 0);
// The address of an entry's replay file.
std::string replayUrl(std::int64_t id);

std::string board(const BoardView& view);
std::string submitForm(const FormValues& values);
// The answer to a handed-in result; a refused one shows the form again, filled in.
std::string answer(const SubmitFlow::Outcome& outcome, const FormValues& values);
// A page that only says something: errors, the rate limit.
std::string notice(const std::string& title, const std::string& text);

} // namespace HtmlPages
