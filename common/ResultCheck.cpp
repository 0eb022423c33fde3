#include "common/ResultCheck.h"

#include "common/ScoreCode.h"

#include <cstring>

namespace ResultCheck {
namespace {

constexpr std::size_t kShownValueBytes = 40;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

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

bool readNumberSlowly(std::string_view field, std::string_view text, int min, int max, int* value,
                      std::string* reason) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    std::size_t i = begin;
    const bool negative = i < end && text[i] == '-';
    if (i < end && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool whole = i < end;
    long long magnitude = 0;
    for (; whole && i < end; ++i) {
        const char c = text[i];
        whole = c >= '0' && c <= '9';
        if (magnitude <= 10'000'000'000LL) // beyond any int: stays out of range
            magnitude = magnitude * 10 + (c - '0');
    }
    if (!whole) {
        *reason =
            std::string(field) + " " + shown(text) + " is not a whole number " + range(min, max);
        return false;
    }
    const long long number = negative ? -magnitude : magnitude;
    if (number < min || number > max) {
        *reason = std::string(field) + " " + shown(text.substr(begin, end - begin), false) +
                  " is out of range " + range(min, max);
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

} // namespace ResultCheck
