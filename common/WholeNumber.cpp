/*
 * Applies the full reading rule when the inline fast path declines: it trims ASCII spaces, accepts
 * digits only, and separates non-numbers from digit strings outside [min, max].
 */
#include "common/WholeNumber.h"

namespace WholeNumber {

Reading readSlowly(std::string_view text, int min, int max, int* value) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    if (begin == end)
        return Reading::NotANumber;
    long long number = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return Reading::NotANumber;
        // Past ten billion the number stops growing, so a long digit run cannot overflow long long
        // and still lands above max.
        if (number <= 10'000'000'000LL) // beyond any int: stays out of range
            number = number * 10 + (c - '0');
    }
    if (number < min || number > max)
        return Reading::OutOfRange;
    *value = static_cast<int>(number);
    return Reading::Number;
}

} // namespace WholeNumber
