#include "common/ResultCheck.h"

#include "common/ScoreCode.h"
#include "common/ScorePlausibility.h"

#include <algorithm>
#include <cstring>

namespace ResultCheck {
namespace {

constexpr std::size_t kShownValueBytes = 40;

// The value as a reason quotes it: cut when long (never inside a UTF-8 sequence), with control
// characters replaced, so one bad field cannot flood a report.
std::string shown(std::string_view text, bool quoted = true) {
    std::string out;
    std::size_t end = text.size();
    bool cut = false;
    if (end > kShownValueBytes) {
        end = kShownValueBytes;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        cut = true;
    }
    out.reserve(end + 5);
    if (quoted)
        out += '"';
    for (std::size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    if (cut)
        out += "...";
    if (quoted)
        out += '"';
    return out;
}

std::string range(int min, int max) {
    return "(" + std::to_string(min) + " to " + std::to_string(max) + ")";
}

} // namespace

bool codeMatches(int level, int score, int erased, std::string_view code) {
    const std::string expected = ScoreCode(level, score, erased);
    if (code.size() != expected.size())
        return false;
    constexpr std::size_t kCodeLength = 8; // the usual size, compared without a library call
    if (expected.size() == kCodeLength)
        return std::memcmp(code.data(), expected.data(), kCodeLength) == 0;
    return code == expected;
}

Verdict verify(int level, int score, int erased, std::string_view code, std::string* reason) {
    if (!codeMatches(level, score, erased, code))
        return Verdict::Wrong;
    if (ScorePlausibility::IsPlausible(level, score, erased))
        return Verdict::Ok;
    *reason = ScorePlausibility::Check(level, score, erased).value_or(std::string());
    return Verdict::Implausible;
}

std::string numberProblem(std::string_view field, std::string_view text, int min, int max,
                          WholeNumber::Reading reading) {
    if (reading == WholeNumber::Reading::OutOfRange) {
        const std::size_t begin = std::min(text.find_first_not_of(' '), text.size());
        const std::size_t end = text.find_last_not_of(' ') + 1;
        return std::string(field) + " " + shown(text.substr(begin, end - begin), false) +
               " is out of range " + range(min, max);
    }
    return std::string(field) + " " + shown(text) + " is not a whole number " + range(min, max);
}

} // namespace ResultCheck
