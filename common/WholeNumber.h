#pragma once

#include <string_view>

// How the checker reads a whole number, in its window and on its command line alike: ASCII
// digits, optionally with ASCII spaces (U+0020) before and after them, and nothing else: no
// sign, no tab, no other space, no full-width digit. So a value passes in one exactly when it
// passes in the other.
namespace WholeNumber {

enum class Reading {
    Number,     // stored in *value
    NotANumber, // anything but the form above, the empty text included
    OutOfRange, // digits, but outside [min, max] (however many digits)
};

Reading readSlowly(std::string_view text, int min, int max, int* value);

inline Reading read(std::string_view text, int min, int max, int* value) {
    // Most values are a few plain digits: read them here, leave the rest to the full rule.
    if (!text.empty() && text.size() <= 9) {
        unsigned number = 0; // nine digits at most: always fits; other bytes only wrap
        bool digits = true;
        for (char c : text) {
            digits &= c >= '0' && c <= '9';
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        if (digits && static_cast<int>(number) >= min && static_cast<int>(number) <= max) {
            *value = static_cast<int>(number);
            return Reading::Number;
        }
    }
    return readSlowly(text, min, max, value);
}

} // namespace WholeNumber
