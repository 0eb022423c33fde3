#pragma once

#include "common/WholeNumber.h"

#include <string>
#include <string_view>

// Verifying one reported result against its score code, shared by the checker's window and its
// command line: the allowed ranges, how a number is read, and the verdict texts. The level's range
// is the game's own (GameRules::kMinLevel to kMaxLevel); the score and the erased count are
// bounded here.
namespace ResultCheck {

inline constexpr int kMinScore = 0;
inline constexpr int kMaxScore = 100000000;
inline constexpr int kMinErased = 0;
inline constexpr int kMaxErased = 100000;

inline constexpr char kVerdictCaption[] = "チェック結果";
inline constexpr char kVerdictOk[] = "ＯＫです (^-^)";
inline constexpr char kVerdictWrong[] = "パスワードが違います (;_;)";

// True when `code` is exactly (same bytes, same length, same case) the score code of the
// result. Nothing is trimmed or converted. The window's verdict rests on this alone.
bool codeMatches(int level, int score, int erased, std::string_view code);

// The command line's verdict: the code must match, and the result must be one that a game can
// produce (ScorePlausibility), since different results can share a code.
enum class Verdict { Ok, Wrong, Implausible };
inline constexpr char kImplausiblePrefix[] = "implausible: ";
// On Implausible, `reason` gets why (in English, without the prefix).
Verdict verify(int level, int score, int erased, std::string_view code, std::string* reason);

// Reads a whole number in [min, max] by the one rule of WholeNumber. On success stores it and
// returns true; otherwise sets `reason` to why, naming the field, the value as given and the
// allowed range, e.g.
//   score "abc" is not a whole number (0 to 100000000)
//   score 100000001 is out of range (0 to 100000000)
[[gnu::cold]] std::string numberProblem(std::string_view field, std::string_view text, int min,
                                        int max, WholeNumber::Reading reading);
inline bool readNumber(std::string_view field, std::string_view text, int min, int max, int* value,
                       std::string* reason) {
    const WholeNumber::Reading reading = WholeNumber::read(text, min, max, value);
    if (reading == WholeNumber::Reading::Number)
        return true;
    *reason = numberProblem(field, text, min, max, reading);
    return false;
}

} // namespace ResultCheck
