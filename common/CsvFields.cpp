/*
 * Small helpers shared by the CSV readers and writers: trimming a field, matching a header name,
 * and quoting a value on output.
 */
#include "common/CsvFields.h"

#include <algorithm>

namespace CsvFields {

std::string_view trimmed(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t'))
        field.remove_suffix(1);
    return field;
}

bool sameName(std::string_view field, std::string_view name) {
    field = trimmed(field);
    // Only the field is lowercased, so name must already be lowercase. Lengths must match after
    // trimming: " Score " matches "score", but "Scores" does not.
    return std::equal(field.begin(), field.end(), name.begin(), name.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

void append(std::string& out, std::string_view value) {
    // For example, a"b is written as "a""b", while a value with none of the four characters is
    // copied as it is.
    if (value.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(value);
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace CsvFields
