/*
 * Writes and reads Replay records as line-oriented text, optionally wrapped in gzip. toText lays
 * out the header (magic and version, program, level, screen, random state, ramp, optional ticket),
 * then one line per step, then the end and result lines; toFile compresses that. read caps the
 * file size, inflates it when it starts like a gzip stream and hands the text to parse, which uses
 * LineReader to accept exactly that layout, field by field, and reports the first bad line by
 * number.
 */
#include "model/Replay.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

// Only Tick steps count; spawns, erases and moves do not.
int Replay::tickCount() const {
    int n = 0;
    for (const Step& step : steps)
        n += step.type == Step::Tick;
    return n;
}

namespace ReplayFormat {
namespace {

// One table serves endName when writing and the end line's lookup when parsing, so the two
// spellings match.
constexpr struct {
    Replay::End end;
    const char* name;
} kEndNames[] = {
    {Replay::End::Stop, "stop"},
    {Replay::End::Exit, "exit"},
    {Replay::End::Lives, "lives"},
};

QByteArray gzip(const QByteArray& text) {
    z_stream z{};
    // 15 + 16: a gzip wrapper around the deflate stream, so gunzip and zcat read the file.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The whole text goes through one deflate call with Z_FINISH: deflateBound sizes the buffer
    // for the worst case of this input, so the call can reach Z_STREAM_END.
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(text.size()))), 0);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    // An empty array stands for failure, and toFile passes it on.
    return status == Z_STREAM_END ? out : QByteArray();
}

// Inflates a gzip file into `text`, refusing more than kMaxTextBytes of it.
bool gunzip(const QByteArray& file, QByteArray& text, QString& error) {
    z_stream z{};
    // 15 + 16 accepts only a gzip wrapper; a bare zlib or raw deflate stream fails in inflate.
    if (inflateInit2(&z, 15 + 16) != Z_OK) {
        error = QStringLiteral("cannot decompress");
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    z.avail_in = static_cast<uInt>(file.size());
    text.clear();
    // Output comes in 64 KiB pieces; the size test after each piece stops a small file that
    // inflates to a huge text.
    char buffer[64 * 1024];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            break;
        text.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
        // At most one piece past kMaxTextBytes is held before the refusal.
        if (text.size() > kMaxTextBytes) {
            inflateEnd(&z);
            error = QStringLiteral("more than %1 bytes of text").arg(kMaxTextBytes);
            return false;
        }
        // inflate can return Z_OK having used all input without ending the stream; with buffer
        // room left no further output can come, so the input stopped mid-stream.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0)
            status = Z_BUF_ERROR; // the input ended inside the stream
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        error = QStringLiteral("the compressed data is damaged or cut short");
        return false;
    }
    // Bytes after the gzip trailer, such as a second member, are refused.
    if (z.avail_in != 0) {
        error = QStringLiteral("data after the compressed replay");
        return false;
    }
    return true;
}

// Reads the lines of a replay's text, strictly: single spaces between fields, numbers in plain
// decimal, "\n" at the end of every line.
class LineReader {
public:
    explicit LineReader(const QByteArray& text) : m_rest(text.constData(), text.size()) {}

    // Text ending in a line end yields no empty last line: the rest is empty after the final line
    // end, so next returns false.
    bool next() {
        if (m_rest.empty())
            return false;
        const std::size_t end = m_rest.find('\n');
        if (end == std::string_view::npos) {
            m_line = m_rest; // the missing line end is reported by finish()
            m_rest = {};
            // Only the final line can lack its end, so cutShort means the last line read was
            // unterminated.
            m_cut = true;
        } else {
            m_line = m_rest.substr(0, end);
            m_rest.remove_prefix(end + 1);
        }
        ++m_number;
        m_fields = m_line;
        m_more = true;
        return true;
    }
    int number() const { return m_number; }
    bool cutShort() const { return m_cut; }
    std::string_view line() const { return m_line; }

    // The next field of the line, up to a space or the line's end; empty after the last.
    std::string_view word() {
        if (!m_more)
            return {};
        // Fields split at each single space; two spaces in a row produce an empty field, which
        // every number and key test rejects.
        const std::size_t space = m_fields.find(' ');
        if (space == std::string_view::npos) {
            m_more = false;
            return m_fields;
        }
        const std::string_view w = m_fields.substr(0, space);
        m_fields.remove_prefix(space + 1);
        return w;
    }
    // A whole number from -limit to limit, "-" before a negative one.
    bool signedField(std::int32_t& value, std::uint32_t limit) {
        std::string_view w = word();
        const bool negative = !w.empty() && w[0] == '-';
        if (negative)
            w.remove_prefix(1);
        std::uint32_t magnitude = 0;
        // -0 is refused so each number has one spelling; the limit bounds the magnitude, as
        // kMaxPosition does for move coordinates.
        if (!wholeNumber(w, magnitude, limit) || (negative && magnitude == 0))
            return false;
        value =
            negative ? -static_cast<std::int32_t>(magnitude) : static_cast<std::int32_t>(magnitude);
        return true;
    }
    bool unsignedField(std::uint32_t& value, std::uint32_t max = UINT32_MAX) {
        return wholeNumber(word(), value, max);
    }
    // Plain decimal digits, no sign, no leading zero, at most `max`.
    static bool wholeNumber(std::string_view w, std::uint32_t& value, std::uint32_t max) {
        // Ten digits fit in 64 bits, so from_chars cannot overflow before the max test; 0 is
        // allowed but 007 is not, and 4294967296 exceeds UINT32_MAX.
        if (w.empty() || w.size() > 10 || (w.size() > 1 && w[0] == '0'))
            return false;
        std::uint64_t v = 0;
        const auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || ptr != w.data() + w.size() || v > max)
            return false;
        value = static_cast<std::uint32_t>(v);
        return true;
    }
    // True only once the last field is taken: "level 5" followed by a trailing space leaves an
    // empty field pending, so the line is refused.
    bool atLineEnd() const { return !m_more; }
    // The rest of the line, spaces and all.
    bool rest(std::string_view& text) {
        // After rest the line counts as finished, so atLineEnd holds; an empty rest gives false,
        // which rejects a key with nothing after it.
        text = m_more ? m_fields : std::string_view();
        m_more = false;
        return !text.empty();
    }

private:
    std::string_view m_rest;
    std::string_view m_line;
    std::string_view m_fields;
    int m_number = 0;
    bool m_more = false;
    bool m_cut = false;
};

bool parse(const QByteArray& text, Replay& replay, QString& error) {
    LineReader in(text);
    auto fail = [&](const QString& why) {
        error = QStringLiteral("line %1: %2").arg(in.number()).arg(why);
        return false;
    };
    // "key" then its fields; false when the next line is not that key.
    auto expect = [&](std::string_view key) { return in.next() && in.word() == key; };

    std::uint32_t a = 0;
    std::uint32_t b = 0;
    if (!expect(kMagic))
        return fail(QStringLiteral("not a Sinkwin replay"));
    if (!in.unsignedField(a) || !in.atLineEnd())
        return fail(QStringLiteral("no format version"));
    if (a != Replay::kFormatVersion)
        return fail(QStringLiteral("format version %1 is not known (this program reads %2)")
                        .arg(a)
                        .arg(Replay::kFormatVersion));

    std::string_view program;
    // The program is the rest of the line, spaces included, at most 64 bytes.
    if (!expect("program") || !in.rest(program) || program.size() > 64)
        return fail(QStringLiteral("expected \"program VERSION\""));
    // UTF-8 without control characters, so that it is written back as it was read.
    if (!QByteArrayView(program.data(), static_cast<qsizetype>(program.size())).isValidUtf8() ||
        std::any_of(program.begin(), program.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return fail(QStringLiteral("the program's name is not UTF-8 text"));
    replay.program = QString::fromUtf8(program.data(), static_cast<qsizetype>(program.size()));

    // Bounds: level up to 1000, screen sides up to 100000, ramp up to INT32_MAX so it fits
    // std::int32_t; the random state takes any 32-bit value.
    if (!expect("level") || !in.unsignedField(a, 1000) || !in.atLineEnd())
        return fail(QStringLiteral("expected \"level N\""));
    replay.level = static_cast<int>(a);

    if (!expect("screen") || !in.unsignedField(a, 100000) || !in.unsignedField(b, 100000) ||
        !in.atLineEnd())
        return fail(QStringLiteral("expected \"screen WIDTH HEIGHT\""));
    replay.screen = QSize(static_cast<int>(a), static_cast<int>(b));

    if (!expect("random") || !in.unsignedField(a) || !in.atLineEnd())
        return fail(QStringLiteral("expected \"random STATE\""));
    replay.randomState = a;

    if (!expect("ramp") || !in.unsignedField(a, INT32_MAX) || !in.atLineEnd())
        return fail(QStringLiteral("expected \"ramp MILLISECONDS\""));
    replay.ramp = static_cast<std::int32_t>(a);

    replay.steps.clear();
    for (;;) {
        if (!in.next())
            return fail(QStringLiteral("the replay ends before its \"end\" line"));
        const std::string_view key = in.word();
        if (replay.steps.size() >= kMaxSteps)
            return fail(QStringLiteral("more than %1 steps").arg(kMaxSteps));
        // A ticket line is taken only before the first step and only once; anywhere else it falls
        // through to the unknown-line error.
        if (key == "ticket" && replay.steps.empty() && replay.ticket.isEmpty()) {
            std::string_view ticket;
            if (!in.rest(ticket) || !isTicket(QString::fromLatin1(
                                        ticket.data(), static_cast<qsizetype>(ticket.size()))))
                return fail(
                    QStringLiteral("expected \"ticket TICKET\" (letters, digits, - and _)"));
            replay.ticket =
                QString::fromLatin1(ticket.data(), static_cast<qsizetype>(ticket.size()));
        } else if (key == "t") {
            if (!in.unsignedField(a) || !in.atLineEnd())
                return fail(QStringLiteral("expected \"t MILLISECONDS\""));
            replay.steps.push_back({Replay::Step::Tick, a, 0});
        } else if (key == "s") {
            // Zero sizes pass: Spawn records an empty size when no window was made.
            if (!in.unsignedField(a, 100000) || !in.unsignedField(b, 100000) || !in.atLineEnd())
                return fail(QStringLiteral("expected \"s WIDTH HEIGHT\""));
            replay.steps.push_back({Replay::Step::Spawn, a, b});
        } else if (key == "e") {
            // Dialog ids are capped at INT32_MAX so they convert to int ids.
            if (!in.unsignedField(a, INT32_MAX) || !in.atLineEnd())
                return fail(QStringLiteral("expected \"e DIALOG\""));
            replay.steps.push_back({Replay::Step::Erase, a, 0});
        } else if (key == "m") {
            std::int32_t x = 0;
            std::int32_t y = 0;
            if (!in.unsignedField(a, INT32_MAX) || !in.signedField(x, kMaxPosition) ||
                !in.signedField(y, kMaxPosition) || !in.atLineEnd())
                return fail(QStringLiteral("expected \"m DIALOG X Y\""));
            replay.steps.push_back({Replay::Step::Move, a, 0, x, y});
        } else if (key == "end") {
            const std::string_view how = in.word();
            replay.end = Replay::End::None;
            for (const auto& e : kEndNames)
                if (how == e.name)
                    replay.end = e.end;
            // An unknown word, "none" among them since the table has no such entry, leaves
            // End::None and is refused.
            if (replay.end == Replay::End::None || !in.atLineEnd())
                return fail(QStringLiteral("expected \"end stop\", \"end exit\" or \"end lives\""));
            break;
        } else {
            // The message quotes at most the line's first 40 bytes.
            return fail(QStringLiteral("unknown line \"%1\"")
                            .arg(QString::fromUtf8(in.line().data(),
                                                   static_cast<qsizetype>(std::min<std::size_t>(
                                                       in.line().size(), 40)))));
        }
    }

    std::string_view code;
    // The code is the rest of the line and must be exactly 8 bytes; its characters are not checked
    // here.
    if (!expect("result") || !in.unsignedField(a, INT32_MAX) || !in.unsignedField(b, INT32_MAX) ||
        !in.rest(code) || code.size() != 8)
        return fail(QStringLiteral("expected \"result SCORE ERASED CODE\""));
    replay.score = static_cast<int>(a);
    replay.erased = static_cast<int>(b);
    replay.code = QString::fromLatin1(code.data(), 8);
    // Checked after the result line, the only line that can still be the unterminated last one
    // once parsing gets here.
    if (in.cutShort())
        return fail(QStringLiteral("the last line has no line end (cut short?)"));
    if (in.next())
        return fail(QStringLiteral("text after the \"result\" line"));
    return true;
}

} // namespace

bool isTicket(const QString& ticket) {
    // Only ASCII letters, digits, - and _, so toLatin1 when writing and fromLatin1 when reading
    // give back the same ticket.
    if (ticket.isEmpty() || ticket.size() > kMaxTicketLength)
        return false;
    for (const QChar c : ticket)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
              c == u'-' || c == u'_'))
            return false;
    return true;
}

const char* endName(Replay::End end) {
    for (const auto& e : kEndNames)
        if (e.end == end)
            return e.name;
    return "none";
}

QByteArray toText(const Replay& replay) {
    QByteArray text;
    text.reserve(static_cast<qsizetype>(64 + replay.steps.size() * 6));
    // Fields are joined by single spaces and closed by a line end, the strict form LineReader
    // expects.
    auto line = [&text](std::initializer_list<QByteArray> fields) {
        bool first = true;
        for (const QByteArray& f : fields) {
            if (!first)
                text += ' ';
            text += f;
            first = false;
        }
        text += '\n';
    };
    auto n = [](auto v) { return QByteArray::number(v); };
    line({kMagic, n(Replay::kFormatVersion)});
    // An empty program is written as "unknown", so the program line is never empty, which parse
    // would refuse.
    line({"program", replay.program.isEmpty() ? QByteArray("unknown") : replay.program.toUtf8()});
    line({"level", n(replay.level)});
    line({"screen", n(replay.screen.width()), n(replay.screen.height())});
    line({"random", n(replay.randomState)});
    line({"ramp", n(replay.ramp)});
    // Written only when set, right after ramp and before the first step: the only place parse
    // takes it.
    if (!replay.ticket.isEmpty())
        line({"ticket", replay.ticket.toLatin1()});
    for (const Replay::Step& step : replay.steps) {
        switch (step.type) {
        case Replay::Step::Tick:
            line({"t", n(step.a)});
            break;
        case Replay::Step::Spawn:
            line({"s", n(step.a), n(step.b)});
            break;
        case Replay::Step::Erase:
            line({"e", n(step.a)});
            break;
        case Replay::Step::Move:
            line({"m", n(step.a), n(step.x), n(step.y)});
            break;
        }
    }
    line({"end", endName(replay.end)});
    line({"result", n(replay.score), n(replay.erased), replay.code.toLatin1()});
    return text;
}

QByteArray toFile(const Replay& replay) {
    return gzip(toText(replay));
}

bool read(const QByteArray& file, Replay& replay, QString& error) {
    if (file.isEmpty()) {
        error = QStringLiteral("the file is empty");
        return false;
    }
    // The cap applies to the file as stored; the inflated text has its own cap in gunzip.
    if (file.size() > kMaxFileBytes) {
        error = QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes);
        return false;
    }
    // Files that start like a gzip stream are inflated first; any other content is parsed as plain
    // text.
    if (file.startsWith("\x1f\x8b")) {
        QByteArray text;
        return gunzip(file, text, error) && parse(text, replay, error);
    }
    return parse(file, replay, error);
}

} // namespace ReplayFormat
