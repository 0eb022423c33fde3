#pragma once

#include "ranking/Submission.h"

#include <string>
#include <string_view>

// Decides whether a handed-in result may go on the board, with the checker's own rules and in
// its order: the fields must be readable (level, score and erased in the checker's ranges, a
// name of 1 to kMaxNameLength characters), then the score code must match, then a game at that
// level must be able to produce the result at all.
class ResultVerifier {
public:
    enum class Verdict { Ok, Wrong, Implausible, Invalid };

    // The fields as they arrive from a form or a JSON object, still text.
    struct Fields {
        std::string_view level, score, erased, code, name;
    };

    struct Outcome {
        Verdict verdict = Verdict::Invalid;
        std::string reason; // English, for Invalid and Implausible; empty otherwise
        std::string field;  // Invalid: the field that could not be read ("level", "name" ...)
        Submission result;  // filled when the fields could be read (not Invalid)
    };

    // The longest name, in characters (code points) after trimming; the ranking's pages say it.
    static constexpr int kMaxNameLength = 20;

    static Outcome verify(const Fields& fields);

    // Checks a result whose numbers are already read (an import): code, then plausibility.
    static Outcome verify(const Submission& result);

    // The name as it is stored: trimmed and in Unicode normal form C. Sets `reason` and returns
    // false when it is empty, too long, not UTF-8, holds control characters or has no visible
    // character (only spaces, format characters, combining marks or fillers).
    static bool readName(std::string_view text, std::string* name, std::string* reason);

    // "ok", "wrong", "implausible", "invalid".
    static const char* verdictName(Verdict verdict);
};
