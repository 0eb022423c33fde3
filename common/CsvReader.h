#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Reads comma-separated records (RFC 4180) from text held in memory: fields in double quotes
// may hold commas, line breaks and doubled quotes; lines end with CRLF or LF; a UTF-8 byte order
// mark at the start and blank lines are skipped. A malformed record is returned with its error
// and reading goes on with the next line, so one bad line never stops a run.
class CsvReader {
public:
    class Record {
    public:
        std::size_t count() const { return m_count; }
        // Field i of the record (empty past the last one). Valid until the next read into this
        // record; fields view the text or the record's own storage.
        std::string_view field(std::size_t i) const {
            return i < m_count ? m_fields[i] : std::string_view();
        }
        std::size_t line() const { return m_line; }   // where the record starts, from 1
        const char* error() const { return m_error; } // why it is malformed, or nullptr
        // The record as it stands in the text, without its line ending.
        std::string_view text() const { return m_text; }
        // True when the text is exactly the fields joined by commas, none needing quotes.
        bool isPlain() const { return m_plain; }

    private:
        friend class CsvReader;
        std::vector<std::string_view> m_fields;
        std::size_t m_count = 0;
        std::deque<std::string> m_unquoted; // fields that had doubled quotes; stable addresses
        std::size_t m_unquotedCount = 0;
        std::size_t m_line = 0;
        const char* m_error = nullptr;
        std::string_view m_text;
        bool m_plain = true;
    };

    explicit CsvReader(std::string_view text);

    // Reads the next record into `record` (reusing its storage); false at the end of the text.
    bool next(Record& record);

private:
    void addField(Record& record, std::string_view field);
    std::string_view quotedField(Record& record);
    bool finish(Record& record, std::size_t start, std::size_t end);
    void countLines(std::string_view part);
    void skipRestOfLine();

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_line = 1;
};
