#pragma once

#include <string>
#include <string_view>

// Verifying one reported result against its score code, shared by the checker's window and its
// command line: the allowed ranges, how a number is read, and the verdict texts.
namespace ResultCheck {

inline constexpr int kMinLevel = 1;
inline constexpr int kMaxLevel = 5;
inline constexpr int kMinScore = 0;
inline constexpr int kMaxScore = 100000000;
inline constexpr int kMinErased = 0;
inline constexpr int kMaxErased = 100000;

inline constexpr char kVerdictCaption[] = "チェック結果";
inline constexpr char kVerdictOk[] = "ＯＫです (^-^)";
inline constexpr char kVerdictWrong[] = "パスワードが違います (;_;)";

// True when `code` is exactly (same bytes, same length, same case) the score code of the
// result. Nothing is trimmed or converted.
bool codeMatches(int level, int score, int erased, std::string_view code);

// Reads a whole number in [min, max]: optional spaces around it, an optional sign, then decimal
// digits. On success stores it and returns true; otherwise sets `reason` to why, naming the
// field, the value as given and the allowed range, e.g.
//   score "abc" is not a whole number (0 to 100000000)
//   score 100000001 is out of range (0 to 100000000)
bool readNumberSlowly(std::string_view field, std::string_view text, int min, int max, int* value,
                      std::string* reason);
inline bool readNumber(std::string_view field, std::string_view text, int min, int max, int* value,
                       std::string* reason) {
    // Most values are a few plain digits: read them here, leave the rest to the full rules.
    if (!text.empty() && text.size() <= 9) {
        int number = 0; // nine digits at most: always fits
        bool digits = true;
        for (char c : text) {
            if (c < '0' || c > '9') {
                digits = false;
                break;
            }
            number = number * 10 + (c - '0');
        }
        if (digits && number >= min && number <= max) {
            *value = number;
            return true;
        }
    }
    return readNumberSlowly(field, text, min, max, value, reason);
}

} // namespace ResultCheck
