/*
 * Splits CSV text into records, one record per call to next, keeping fields as views into the text
 * wherever it can. Only quoted fields with doubled quotes are copied, into the record's deque.
 * finish stores each returned record's raw span and whether it is plain, so a caller can reuse the
 * original line as it stands. The position and the line counter carry over between calls.
 */
#include "common/CsvReader.h"

#include <algorithm>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

CsvReader::CsvReader(std::string_view text) : m_text(text) {
    if (m_text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        m_pos = kByteOrderMark.size();
}

// The slots of the view vector are reused the same way: the vector grows only past the largest
// field count seen so far.
inline void CsvReader::addField(Record& record, std::string_view field) {
    if (record.m_count == record.m_fields.size())
        record.m_fields.push_back(field);
    else
        record.m_fields[record.m_count] = field;
    ++record.m_count;
}

void CsvReader::countLines(std::string_view part) {
    // Every newline consumed, including those inside quoted fields, advances the line counter.
    m_line += static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
}

void CsvReader::skipRestOfLine() {
    const std::size_t newline = m_text.find('\n', m_pos);
    m_pos = newline == std::string_view::npos ? m_text.size() : newline + 1;
    if (newline != std::string_view::npos)
        ++m_line;
}

// Reads a quoted field from just after its opening quote up to and including its closing
// quote. Without doubled quotes the field is a view of the text; otherwise it is unquoted into
// the record's storage. Sets the record's error when the text ends inside the quotes.
std::string_view CsvReader::quotedField(Record& record) {
    const std::size_t start = m_pos;
    std::size_t quote = m_text.find('"', m_pos);
    // Fast path: the closing quote is found and no second quote follows it, so the field is a
    // plain view; for example, "ab",x yields ab without any copy.
    if (quote != std::string_view::npos &&
        (quote + 1 >= m_text.size() || m_text[quote + 1] != '"')) {
        const std::string_view field = m_text.substr(start, quote - start);
        countLines(field);
        m_pos = quote + 1;
        return field;
    }

    // A deque that only grows at its end keeps references to its existing strings valid, so views
    // of earlier unquoted fields in the same record survive this one.
    if (record.m_unquotedCount == record.m_unquoted.size())
        record.m_unquoted.emplace_back();
    std::string& field = record.m_unquoted[record.m_unquotedCount++];
    field.clear();
    for (;;) {
        // With no closing quote, the rest of the text becomes the field and the record is marked
        // unterminated.
        if (quote == std::string_view::npos) {
            field.append(m_text.substr(m_pos));
            countLines(m_text.substr(m_pos));
            m_pos = m_text.size();
            record.m_error = "unterminated quoted field";
            return field;
        }
        const std::string_view part = m_text.substr(m_pos, quote - m_pos);
        countLines(part);
        field.append(part);
        m_pos = quote + 1;
        // A doubled quote becomes one quote, and the search for the closing quote resumes after
        // it.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            field += '"';
            ++m_pos;
            quote = m_text.find('"', m_pos);
            continue;
        }
        return field;
    }
}

bool CsvReader::next(Record& record) {
    const char* const text = m_text.data();
    const std::size_t size = m_text.size();
    // Blank lines (nothing, or only spaces and tabs) are skipped.
    for (;;) {
        std::size_t p = m_pos;
        while (p < size && isBlank(text[p]))
            ++p;
        // CRLF after blanks counts as a blank line; a lone CR does not.
        if (p + 1 < size && text[p] == '\r' && text[p + 1] == '\n')
            ++p;
        if (p < size && text[p] == '\n') {
            m_pos = p + 1;
            ++m_line;
            continue;
        }
        if (p == size)
            return false;
        break;
    }

    record.m_count = 0;
    record.m_unquotedCount = 0;
    record.m_line = m_line;
    record.m_error = nullptr;
    // Plain until a quoted field, a lone CR or an error clears it.
    record.m_plain = true;
    // The record's raw span starts here, after any blank lines that were skipped.
    const std::size_t start = m_pos;
    for (;;) {
        if (m_pos < size && text[m_pos] == '"') {
            record.m_plain = false;
            ++m_pos;
            addField(record, quotedField(record));
            if (record.m_error)
                return finish(record, start, m_pos);
        } else {
            const std::size_t fieldStart = m_pos;
            while (m_pos < size) {
                const char c = text[m_pos];
                if (c == ',' || c == '\n' || c == '"')
                    break;
                if (c == '\r') {
                    if (m_pos + 1 < size && text[m_pos + 1] == '\n')
                        break;
                    record.m_plain = false; // a lone CR is data, but must be quoted on output
                }
                ++m_pos;
            }
            addField(record, m_text.substr(fieldStart, m_pos - fieldStart));
            // end is taken before skipRestOfLine, so the record's span stops at the stray quote.
            if (m_pos < size && text[m_pos] == '"') {
                record.m_error = "quote inside an unquoted field";
                const std::size_t end = m_pos;
                skipRestOfLine();
                return finish(record, start, end);
            }
        }

        // After a field: a comma, the end of the line, or the end of the text.
        if (m_pos == size)
            return finish(record, start, m_pos);
        if (text[m_pos] == ',') {
            ++m_pos;
            continue;
        }
        // end excludes the line ending, so the span holds the record alone.
        const std::size_t end = m_pos;
        if (text[m_pos] == '\r' && m_pos + 1 < size && text[m_pos + 1] == '\n')
            ++m_pos;
        if (text[m_pos] == '\n') {
            ++m_pos;
            ++m_line;
            return finish(record, start, end);
        }
        // For example, "a"x keeps the field a, and the rest of the line is skipped.
        record.m_error = "text after a closing quote";
        skipRestOfLine();
        return finish(record, start, end);
    }
}

bool CsvReader::finish(Record& record, std::size_t start, std::size_t end) {
    record.m_text = m_text.substr(start, end - start);
    // A record with an error is never plain, even when its fields needed no quotes.
    record.m_plain = record.m_plain && !record.m_error;
    return true;
}
