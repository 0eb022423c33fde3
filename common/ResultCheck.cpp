#include "common/ResultCheck.h"

#include "common/ScoreCode.h"
#include "common/ScorePlausibility.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
    // The code's digits as the number they spell: lowercase only, as the code is written. A
    // table, not comparisons: the digits of codes are random, so branches on them mispredict.
    static constexpr auto kDigit = [] {
        std::array<std::int8_t, 256> digit{};
        digit.fill(-1);
        for (int i = 0; i < 16; ++i)
            digit[static_cast<unsigned char>("0123456789abcdef"[i])] = static_cast<std::int8_t>(i);
        return digit;
    }();
    constexpr std::size_t kCodeLength = 8;
    if (code.size() != kCodeLength)
        return false;
    std::uint32_t given = 0;
    int bad = 0;
    for (const char c : code) {
        const int digit = kDigit[static_cast<unsigned char>(c)];
        bad |= digit;
        given = given << 4 | static_cast<std::uint32_t>(digit & 0xf);
    }
    return bad >= 0 && given == ScoreCodeBits(level, score, erased);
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
