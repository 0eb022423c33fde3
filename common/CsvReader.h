#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads comma-separated records one line at a time, from text in memory or from a stream read in
// fixed chunks, so memory stays bounded whatever the input. Fields in double quotes may hold
// commas and doubled quotes; a line break always ends a record, inside quotes too, as no field of
// the formats read here holds one. Lines end with LF or CRLF; a UTF-8 byte order mark at the
// start and blank lines (nothing, or only spaces and tabs) are skipped.
//
// A malformed record is returned with its error and reading goes on at the next line, so one
// bad line never hides the ones after it:
//   "unterminated quoted field"       the line ends inside quotes
//   "quote inside an unquoted field"  a quote after other text in a field
//   "text after a closing quote"      anything but a comma or the line's end after a quote
//   "line too long"                   more than kMaxLineBytes bytes before the line ending;
//                                     such a record has no fields and no text
//
//   CsvReader reader(fd);              // or CsvReader(text), CsvReader(stream)
//   CsvReader::Record record;
//   while (reader.next(record))
//       use(record.field(0), record.error());
//   if (reader.readFailed()) ...        // errno of the failed read in readError()
class CsvReader {
public:
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    class Record {
    public:
        std::size_t count() const { return m_count; }
        // Field i of the record (empty past the last one). Fields and text stay valid until the
        // next call of next(), on any record.
        std::string_view field(std::size_t i) const {
            return i < m_count ? m_fields[i] : std::string_view();
        }
        std::size_t line() const { return m_line; }   // the record's line, from 1
        const char* error() const { return m_error; } // why it is malformed, or nullptr
        // The record's line as it stands in the input, without its line ending.
        std::string_view text() const { return m_text; }
        // True when the text is exactly the fields joined by commas, none needing quotes.
        bool isPlain() const { return m_plain; }

    private:
        friend class CsvReader;
        std::vector<std::string_view> m_fields;
        std::size_t m_count = 0;
        std::string m_unquoted; // fields that had doubled quotes, never reallocated mid-record
        std::size_t m_line = 0;
        const char* m_error = nullptr;
        std::string_view m_text;
        bool m_plain = true;
    };

    // Fills `buffer` with up to `size` bytes; returns how many, 0 at the end of the input, or -1
    // when reading failed (with errno set).
    using Source = std::function<long(char* buffer, std::size_t size)>;

    // Reads `text`, which must outlive the reader; nothing is copied.
    explicit CsvReader(std::string_view text);
    // Reads from `source` in chunks of a fixed size.
    explicit CsvReader(Source source);
    // Reads an open file descriptor (not closed by the reader).
    explicit CsvReader(int fd);
    // Reads a stream (binary mode is best; a CRLF is read as a line ending either way).
    explicit CsvReader(std::istream& in);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Reads the next record into `record` (reusing its storage); false at the end of the input
    // or when reading failed.
    bool next(Record& record);

    // True when the input ended in a read error rather than at its end; readError() is its
    // errno.
    bool readFailed() const { return m_readError != 0; }
    int readError() const { return m_readError; }

private:
    enum class Line { Read, TooLong, End };
    Line nextLine(std::string_view& line);
    bool fill();
    void skipLongLine();
    void parse(Record& record, std::string_view line);

    Source m_source;
    std::unique_ptr<char[]> m_storage; // the chunk buffer when reading from a source
    const char* m_data = nullptr;      // the text read and not yet consumed: [m_pos, m_end)
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;   // the source has nothing more
    bool m_started = false; // the byte order mark has been looked for
    int m_readError = 0;
    std::size_t m_line = 0;
};
