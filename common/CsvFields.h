#pragma once

#include <string>
#include <string_view>

// The small pieces that every reader and writer of our CSV files shares.
namespace CsvFields {

// The field without the spaces and tabs around it.
std::string_view trimmed(std::string_view field);

// Whether a header field names the column `name` (lowercase): case and surrounding spaces
// are ignored.
bool sameName(std::string_view field, std::string_view name);

// Appends `value` as one CSV field: as it is, or quoted (quotes doubled) when it holds a comma,
// a quote or a line break.
void append(std::string& out, std::string_view value);

} // namespace CsvFields
