#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads comma-separated records (RFC 4180) from text held in memory: fields in double quotes
// may hold commas, line breaks and doubled quotes; lines end with CRLF or LF; a UTF-8 byte order
// mark at the start and blank lines are skipped. A malformed record is returned with its error
// and reading goes on with the next line, so one bad line never stops a run.
class CsvReader {
public:
    struct Record {
        std::vector<std::string> fields; // only the first `count` are this record's
        std::size_t count = 0;
        std::size_t line = 0;        // line number (from 1) where the record starts
        const char* error = nullptr; // why the record is malformed, or nullptr

        std::string_view field(std::size_t i) const {
            return i < count ? std::string_view(fields[i]) : std::string_view();
        }
    };

    explicit CsvReader(std::string_view text);

    // Reads the next record into `record` (reusing its storage); false at the end of the text.
    bool next(Record& record);

private:
    std::string& newField(Record& record);
    void skipRestOfLine();

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};
