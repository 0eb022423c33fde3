#include "common/CsvReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <istream>

#include <unistd.h>

namespace {

// Room for a whole line of the longest allowed length and the chunks read after it.
constexpr std::size_t kBufferBytes = 4 * CsvReader::kMaxLineBytes;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr char kLineTooLong[] = "line too long";

// The bytes that end an unquoted field's plain run: the comma, a quote, a CR.
constexpr auto kStops = [] {
    std::array<bool, 256> stops{};
    stops[static_cast<unsigned char>(',')] = true;
    stops[static_cast<unsigned char>('"')] = true;
    stops[static_cast<unsigned char>('\r')] = true;
    return stops;
}();

// The offset of the first comma, quote or CR among the 8 bytes at `p`, or 8 when there is none.
// The bytes are compared all at once: those equal to the one looked for become zero, and the
// zero byte at the lowest address is found exactly.
inline unsigned firstStop(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    std::uint64_t found = 0;
    for (const std::uint64_t c : {std::uint64_t{','}, std::uint64_t{'"'}, std::uint64_t{'\r'}}) {
        const std::uint64_t x = word ^ (c * kOnes);
        found |= (x - kOnes) & ~x & kHighs;
    }
    if (found == 0)
        return 8;
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(found)
                                                               : std::countl_zero(found);
    return static_cast<unsigned>(bit) / 8;
}

bool isBlank(std::string_view line) {
    for (char c : line)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

CsvReader::CsvReader(std::string_view text)
    : m_data(text.data() ? text.data() : ""), m_end(text.size()), m_atEnd(true) {}

CsvReader::CsvReader(Source source)
    : m_source(std::move(source)), m_storage(new char[kBufferBytes]), m_data(m_storage.get()) {}

CsvReader::CsvReader(int fd)
    : CsvReader(Source([fd](char* buffer, std::size_t size) -> long {
          for (;;) {
              const ssize_t n = ::read(fd, buffer, size);
              if (n >= 0 || errno != EINTR)
                  return static_cast<long>(n);
          }
      })) {}

CsvReader::CsvReader(std::istream& in)
    : CsvReader(Source([&in](char* buffer, std::size_t size) -> long {
          in.read(buffer, static_cast<std::streamsize>(size));
          const long n = static_cast<long>(in.gcount());
          if (n == 0 && in.bad()) {
              errno = EIO;
              return -1;
          }
          return n;
      })) {}

CsvReader::~CsvReader() = default;

// Moves what is left to the front of the buffer and reads one chunk after it.
bool CsvReader::fill() {
    if (m_atEnd)
        return false;
    char* const buffer = m_storage.get();
    if (m_pos > 0) {
        std::memmove(buffer, buffer + m_pos, m_end - m_pos);
        m_end -= m_pos;
        m_pos = 0;
    }
    const long n = m_source(buffer + m_end, kBufferBytes - m_end);
    if (n < 0) {
        m_readError = errno != 0 ? errno : EIO;
        m_end = m_pos; // a half-read line is not a record
        m_atEnd = true;
        return false;
    }
    if (n == 0) {
        m_atEnd = true;
        return false;
    }
    m_end += static_cast<std::size_t>(n);
    return true;
}

// Drops the rest of a line too long to keep, up to and including its line ending.
void CsvReader::skipLongLine() {
    for (;;) {
        const void* newline = std::memchr(m_data + m_pos, '\n', m_end - m_pos);
        if (newline) {
            m_pos = static_cast<std::size_t>(static_cast<const char*>(newline) - m_data) + 1;
            return;
        }
        m_pos = m_end;
        if (!fill())
            return;
    }
}

// Reads the next line, without its line ending, into `line`; a line over the limit is dropped.
CsvReader::Line CsvReader::nextLine(std::string_view& line) {
    if (!m_started) {
        m_started = true;
        while (m_end - m_pos < kByteOrderMark.size() && fill()) {
        }
        if (std::string_view(m_data + m_pos, m_end - m_pos).starts_with(kByteOrderMark))
            m_pos += kByteOrderMark.size();
    }
    std::size_t scanned = m_pos; // no line ending before here
    for (;;) {
        const void* newline = std::memchr(m_data + scanned, '\n', m_end - scanned);
        std::size_t end =
            newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - m_data) : m_end;
        if (newline || m_atEnd) {
            if (!newline && m_pos == m_end)
                return Line::End;
            ++m_line;
            const std::size_t start = m_pos;
            m_pos = newline ? end + 1 : end;
            if (newline && end > start && m_data[end - 1] == '\r')
                --end; // CRLF; a lone CR at the very end is data
            if (end - start > kMaxLineBytes)
                return Line::TooLong;
            line = std::string_view(m_data + start, end - start);
            return Line::Read;
        }
        if (m_end - m_pos > kMaxLineBytes + 1) { // even without a CR, over the limit
            ++m_line;
            m_pos = m_end;
            skipLongLine();
            return Line::TooLong;
        }
        const std::size_t unscanned = m_end - m_pos;
        fill();
        scanned = std::min(m_pos + unscanned, m_end); // a failed read drops what was left
    }
}

bool CsvReader::next(Record& record) {
    std::string_view line;
    Line read;
    do {
        read = nextLine(line);
        if (read == Line::End)
            return false;
    } while (read == Line::Read && isBlank(line));

    record.m_line = m_line;
    if (read == Line::TooLong) {
        record.m_count = 0;
        record.m_error = kLineTooLong;
        record.m_text = {};
        record.m_plain = false;
        return true;
    }
    parse(record, line);
    return true;
}

void CsvReader::parse(Record& record, std::string_view line) {
    record.m_count = 0;
    record.m_error = nullptr;
    record.m_text = line;
    record.m_plain = true;
    record.m_unquoted.clear();
    const auto add = [&record](std::string_view field) {
        if (record.m_count == record.m_fields.size()) [[unlikely]]
            record.m_fields.resize(2 * record.m_fields.size() + 8);
        record.m_fields[record.m_count++] = field;
    };

    const char* const text = line.data();
    const std::size_t size = line.size();
    std::size_t pos = 0;
    for (;;) {
        if (pos < size && text[pos] == '"') {
            record.m_plain = false;
            const std::size_t start = ++pos;
            std::size_t quote = line.find('"', pos);
            if (quote != std::string_view::npos && (quote + 1 == size || text[quote + 1] != '"')) {
                add(line.substr(start, quote - start)); // no doubled quotes: a view of the line
                pos = quote + 1;
            } else {
                // Doubled quotes: unquoted into the record's storage, which holds at most the
                // line, so the views taken of it stay valid.
                std::string& unquoted = record.m_unquoted;
                unquoted.reserve(size);
                const std::size_t first = unquoted.size();
                for (;;) {
                    if (quote == std::string_view::npos) {
                        unquoted.append(line.substr(pos));
                        add(std::string_view(unquoted).substr(first));
                        record.m_error = "unterminated quoted field";
                        record.m_plain = false;
                        return;
                    }
                    unquoted.append(line.substr(pos, quote - pos));
                    pos = quote + 1;
                    if (pos < size && text[pos] == '"') {
                        unquoted += '"';
                        quote = line.find('"', ++pos);
                        continue;
                    }
                    break;
                }
                add(std::string_view(unquoted).substr(first));
            }
            if (pos == size)
                return;
            if (text[pos] != ',') {
                record.m_error = "text after a closing quote";
                return;
            }
            ++pos;
            continue;
        }

        const std::size_t start = pos;
        for (;; ++pos) {
            while (pos + 8 <= size) { // eight bytes at a time while the line has them
                const unsigned offset = firstStop(text + pos);
                pos += offset;
                if (offset < 8)
                    break;
            }
            while (pos < size && !kStops[static_cast<unsigned char>(text[pos])])
                ++pos;
            if (pos == size || text[pos] != '\r')
                break;
            record.m_plain = false; // a lone CR is data, but must be quoted on output
        }
        add(line.substr(start, pos - start));
        if (pos == size)
            return;
        if (text[pos] == '"') {
            record.m_error = "quote inside an unquoted field";
            record.m_plain = false;
            return;
        }
        ++pos; // the comma
    }
}
