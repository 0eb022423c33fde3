/*
 * Splits CSV text held in memory into records, one record per call to next. The position and the
 * line counter carry over between calls. Each field is copied into a string that the record reuses
 * from call to call. next first skips blank lines, then reads quoted or plain fields up to the
 * line end. A malformed record gets its error, and skipRestOfLine moves on to the following line.
 */
#include "CsvReader.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

CsvReader::CsvReader(std::string_view text) : m_text(text) {
    // Skipping the mark keeps its bytes out of the first field of the first record.
    if (m_text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        m_pos = kByteOrderMark.size();
}

std::string& CsvReader::newField(Record& record) {
    // The vector grows only when a record has more fields than any earlier one; count marks how
    // many entries are current, and clear keeps each string's capacity.
    if (record.count == record.fields.size())
        record.fields.emplace_back();
    std::string& field = record.fields[record.count++];
    field.clear();
    return field;
}

void CsvReader::skipRestOfLine() {
    const std::size_t newline = m_text.find('\n', m_pos);
    m_pos = newline == std::string_view::npos ? m_text.size() : newline + 1;
    if (newline != std::string_view::npos)
        ++m_line;
}

bool CsvReader::next(Record& record) {
    const std::size_t size = m_text.size();
    // Blank lines (nothing, or only spaces and tabs) are skipped.
    for (;;) {
        std::size_t p = m_pos;
        while (p < size && isBlank(m_text[p]))
            ++p;
        // A CRLF ending counts as blank, but a lone CR does not, so a line such as spaces then CR
        // then text becomes a record.
        if (p < size && m_text[p] == '\r' && p + 1 < size && m_text[p + 1] == '\n')
            ++p;
        if (p < size && m_text[p] == '\n') {
            m_pos = p + 1;
            ++m_line;
            continue;
        }
        // Only blanks remain with no newline after them, so there is no record.
        if (p == size)
            return false;
        break;
    }

    record.count = 0;
    // The record keeps the line it starts on, even when quoted fields carry it onto later lines.
    record.line = m_line;
    record.error = nullptr;
    for (;;) {
        std::string& field = newField(record);
        if (m_pos < size && m_text[m_pos] == '"') {
            ++m_pos;
            for (;;) {
                const std::size_t quote = m_text.find('"', m_pos);
                if (quote == std::string_view::npos) {
                    // The line counter still advances over the consumed text, so the line numbers
                    // of any later input stay right.
                    for (std::size_t i = m_pos; i < size; ++i)
                        m_line += m_text[i] == '\n';
                    field.append(m_text.substr(m_pos));
                    m_pos = size;
                    record.error = "unterminated quoted field";
                    return true;
                }
                const std::string_view part = m_text.substr(m_pos, quote - m_pos);
                for (char c : part)
                    m_line += c == '\n';
                field.append(part);
                m_pos = quote + 1;
                // A doubled quote stands for one quote: "a""b" yields a"b, and the search for the
                // closing quote goes on.
                if (m_pos < size && m_text[m_pos] == '"') {
                    field += '"';
                    ++m_pos;
                    continue;
                }
                break;
            }
        } else {
            const std::size_t start = m_pos;
            while (m_pos < size) {
                const char c = m_text[m_pos];
                // A lone CR stays in the field; only CRLF or LF ends it.
                if (c == ',' || c == '\n' || c == '"' ||
                    (c == '\r' && m_pos + 1 < size && m_text[m_pos + 1] == '\n'))
                    break;
                ++m_pos;
            }
            field.assign(m_text.substr(start, m_pos - start));
            // For ab"c the field ab is kept, the error is set and the rest of the line is dropped.
            if (m_pos < size && m_text[m_pos] == '"') {
                record.error = "quote inside an unquoted field";
                skipRestOfLine();
                return true;
            }
        }

        // After a field: a comma, the end of the line, or the end of the text.
        if (m_pos == size)
            return true;
        const char c = m_text[m_pos];
        if (c == ',') {
            ++m_pos;
            continue;
        }
        // After a closing quote, only CRLF or LF may end the record; m_pos + 1 < size keeps the
        // next read inside the text.
        if (c == '\r' && m_pos + 1 < size && m_text[m_pos + 1] == '\n')
            ++m_pos;
        if (m_text[m_pos] == '\n') {
            ++m_pos;
            ++m_line;
            return true;
        }
        // For "a"x,y the field a is kept and x,y is skipped with the rest of the line.
        record.error = "text after a closing quote";
        skipRestOfLine();
        return true;
    }
}
