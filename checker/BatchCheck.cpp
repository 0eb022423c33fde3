/*
 * Runs the batch check in three steps. run passes the first record to readHeader, which maps each
 * of the four wanted columns to its field index. Every later record then goes to check, which
 * validates the three numbers, asks ResultCheck::verify for a verdict, and either writes a report
 * line into outBuffer or, when ranking, keeps the verified result. After the input ends,
 * writeRanking sorts the kept results and writes them. Report text gathers in outBuffer and
 * reaches the out sink once it holds kFlushBytes, plus a final flush. A sink failure sets
 * outFailed, which stops reading, and anyInvalid and anyWrong decide run's exit code.
 */
#include "checker/BatchCheck.h"

#include "common/CsvFields.h"
#include "common/CsvReader.h"
#include "common/GameRules.h"
#include "common/ResultCheck.h"
#include "common/ResultRanking.h"
#include "common/ScoreCode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <deque>

namespace {

// Report text is handed to the sink only once the buffer holds at least this many bytes, so the
// sink sees few, large pieces.
constexpr std::size_t kFlushBytes = 1 << 16;
// The names a header must contain, in the report's column order; the Column enum indexes both this
// array and columnOf.
constexpr std::array<std::string_view, 4> kColumns = {"level", "score", "erased", "code"};
enum Column { Level, Score, Erased, Code };

// What ranking keeps of a verified result: the code is the score code of the numbers, kept as
// the 32-bit number its eight hexadecimal digits spell.
struct Verified {
    // The input line number: echoed in the ranking and used as its final tie-break.
    std::uint64_t line;
    std::int32_t score;
    std::int32_t erased;
    std::uint32_t code;
    std::uint8_t level;
};

// Called only for codes that verify accepted; appendCode writes the number back as eight digits.
std::uint32_t codeBits(std::string_view code) {
    std::uint32_t bits = 0;
    std::from_chars(code.data(), code.data() + code.size(), bits, 16);
    return bits;
}

// Writes the four bytes most significant first, two characters each: for bits 0x1234abcd, i=0
// shifts by 24 and writes byte 0x12, and i=3 shifts by 0 and writes 0xcd.
void appendCode(std::string& out, std::uint32_t bits) {
    char text[8];
    for (int i = 0; i < 4; ++i)
        HexByte(text + 2 * i, static_cast<unsigned char>(bits >> (24 - 8 * i)));
    out.append(text, sizeof text);
}

// A spreadsheet takes a cell that starts with one of these for a formula (a tab or CR in front
// of one is skipped by some).
constexpr auto kFormulaStart = [] {
    // A 256-entry table indexed by the unsigned byte value, so the formula test is one lookup;
    // every other byte stays false.
    std::array<bool, 256> starts{};
    for (const char c : {'=', '+', '-', '@', '\t', '\r'})
        starts[static_cast<unsigned char>(c)] = true;
    return starts;
}();

// An empty field never counts as a formula.
bool looksLikeFormula(std::string_view value) {
    return !value.empty() && kFormulaStart[static_cast<unsigned char>(value.front())];
}

// The size_t overload serves line numbers and ranks; 24 characters hold the 20 digits of the
// largest 64-bit value.
void appendNumber(std::string& out, std::size_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// The int overload serves level, score and erased; 16 characters hold a sign and ten digits.
void appendNumber(std::string& out, int value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

} // namespace

struct BatchCheck::Impl {
    Impl(bool rankResults, Sink report, Sink problems)
        : rank(rankResults), out(std::move(report)), err(std::move(problems)) {}

    bool rank;
    Sink out;
    Sink err;
    std::string outBuffer;
    std::array<std::size_t, 4> columnOf{}; // record field index of each column
    std::size_t fieldCount = 0;            // the header's fields: every record has as many
    bool inputOrder = false;               // the columns stand in the report's order, alone
    // In blocks, so that growing never copies it all (and never needs twice its memory).
    std::deque<Verified> verified;
    // anyWrong means a well-formed result did not verify, counting implausible ones; anyInvalid
    // means a record could not be read as numbers, and run lets it take precedence.
    bool anyWrong = false;
    bool anyInvalid = false;

    // Set on the first sink failure; from then on flush discards text instead of calling the sink,
    // and run stops reading records.
    bool outFailed = false;

    void write(std::string_view text) {
        outBuffer.append(text);
        if (outBuffer.size() >= kFlushBytes)
            flush();
    }
    // The buffer is cleared even when nothing was handed over, so a missing or failed sink never
    // makes it grow.
    void flush() {
        if (!outBuffer.empty() && out && !outFailed)
            outFailed = !out(outBuffer);
        outBuffer.clear();
    }
    // Problems bypass outBuffer and go to err at once, one line each; without an err sink they are
    // dropped.
    void problem(std::size_t line, std::string_view what) {
        if (!err)
            return;
        std::string message = "sinkwin-check: line ";
        appendNumber(message, line);
        message += ": ";
        message += what;
        message += '\n';
        err(message);
    }

    bool readHeader(const CsvReader::Record& header);
    void check(const CsvReader::Record& record);
    void writeRanking();
};

BatchCheck::BatchCheck(bool rank, Sink out, Sink err)
    : d(std::make_unique<Impl>(rank, std::move(out), std::move(err))) {}

BatchCheck::~BatchCheck() = default;

// For "=1+1" the field text becomes '=1+1 before CsvFields::append encodes it, so the apostrophe
// is the field's first character.
void BatchCheck::appendEchoed(std::string& out, std::string_view value) {
    if (!looksLikeFormula(value)) {
        CsvFields::append(out, value);
        return;
    }
    std::string guarded;
    guarded.reserve(value.size() + 1);
    guarded += '\'';
    guarded.append(value);
    CsvFields::append(out, guarded);
}

// Fails on a read error, fewer than four fields, a wanted name given twice or one missing. Unknown
// names are skipped, so "name,level,score,erased,code" maps level to field 1.
bool BatchCheck::Impl::readHeader(const CsvReader::Record& header) {
    if (header.error() || header.count() < kColumns.size())
        return false;
    std::array<bool, 4> seen{};
    for (std::size_t i = 0; i < header.count(); ++i) {
        // The search ends with column equal to kColumns.size() when the name is none of the four.
        std::size_t column = 0;
        while (column < kColumns.size() && !CsvFields::sameName(header.field(i), kColumns[column]))
            ++column;
        if (column == kColumns.size())
            continue; // another column (a name, a time): read and ignored
        if (seen[column])
            return false;
        seen[column] = true;
        columnOf[column] = i;
    }
    if (std::find(seen.begin(), seen.end(), false) != seen.end())
        return false;
    // Every later record must have this many fields, or it is invalid.
    fieldCount = header.count();
    // True only for exactly these four columns in this order; then a plain record's text already
    // is the report's four fields.
    inputOrder =
        fieldCount == kColumns.size() && columnOf == std::array<std::size_t, 4>{0, 1, 2, 3};
    return true;
}

void BatchCheck::Impl::check(const CsvReader::Record& record) {
    std::array<std::string_view, 4> value;
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        value[c] = record.field(columnOf[c]);

    // reason keeps the first failure, in this order: a read error, a field count unlike the
    // header's, then level, score and erased. The && chain stops at the first number out of range.
    std::string reason;
    int level = 0, score = 0, erased = 0;
    bool valid = false;
    if (record.error())
        reason = record.error();
    else if (record.count() != fieldCount)
        reason = "expected " + std::to_string(fieldCount) + " fields, found " +
                 std::to_string(record.count());
    else
        valid = ResultCheck::readNumber("level", value[Level], GameRules::kMinLevel,
                                        GameRules::kMaxLevel, &level, &reason) &&
                ResultCheck::readNumber("score", value[Score], ResultCheck::kMinScore,
                                        ResultCheck::kMaxScore, &score, &reason) &&
                ResultCheck::readNumber("erased", value[Erased], ResultCheck::kMinErased,
                                        ResultCheck::kMaxErased, &erased, &reason);
    // An invalid record gets Wrong only as a placeholder; every later use also tests valid.
    const ResultCheck::Verdict verdict =
        valid ? ResultCheck::verify(level, score, erased, value[Code], &reason)
              : ResultCheck::Verdict::Wrong;
    const bool ok = valid && verdict == ResultCheck::Verdict::Ok;
    const bool implausible = valid && verdict == ResultCheck::Verdict::Implausible;
    // For the exit code, an implausible result counts as wrong.
    anyInvalid |= !valid;
    anyWrong |= valid && !ok;

    // When ranking, no per-record line goes to the report: verified results are kept, and every
    // other record becomes a problem line on err.
    if (rank) {
        if (ok)
            verified.push_back({record.line(), score, erased, codeBits(value[Code]),
                                static_cast<std::uint8_t>(level)});
        else if (implausible)
            problem(record.line(), ResultCheck::kImplausiblePrefix + reason);
        else if (valid)
            problem(record.line(), "wrong");
        else
            problem(record.line(), "invalid: " + reason);
        return;
    }

    // The raw text can stand for the echoed fields only under four conditions: the header is in
    // report order, the record is plain, it has exactly four fields, and no field starts like a
    // formula.
    const bool asWritten = inputOrder && record.isPlain() && record.count() == kColumns.size() &&
                           std::none_of(value.begin(), value.end(), looksLikeFormula);
    // Only ok and wrong qualify, since their verdict text needs no encoding.
    if (asWritten && (ok || (valid && !implausible))) {
        // Most lines: the number, the record as it stands (already the four fields as they are
        // written out) and a short verdict, copied in one piece.
        char number[24];
        const std::size_t digits = static_cast<std::size_t>(
            std::to_chars(number, number + sizeof number, record.line()).ptr - number);
        const std::string_view text = record.text();
        const std::string_view verdictText = ok ? ",ok\n" : ",wrong\n";
        const std::size_t at = outBuffer.size();
        outBuffer.resize(at + digits + 1 + text.size() + verdictText.size());
        char* out = outBuffer.data() + at;
        out = std::copy_n(number, digits, out);
        *out++ = ',';
        out = std::copy_n(text.data(), text.size(), out);
        std::copy_n(verdictText.data(), verdictText.size(), out);
    } else {
        // Each field is echoed separately with formula guarding, and reasons go through
        // CsvFields::append so each is encoded as one field.
        appendNumber(outBuffer, record.line());
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            outBuffer += ',';
            appendEchoed(outBuffer, value[c]);
        }
        outBuffer += ',';
        if (ok)
            outBuffer += "ok";
        else if (implausible)
            CsvFields::append(outBuffer, ResultCheck::kImplausiblePrefix + reason);
        else if (valid)
            outBuffer += "wrong";
        else
            CsvFields::append(outBuffer, "invalid: " + reason);
        outBuffer += '\n';
    }
    // check appends to outBuffer directly rather than through write, so it tests the threshold
    // itself.
    if (outBuffer.size() >= kFlushBytes)
        flush();
}

void BatchCheck::Impl::writeRanking() {
    const auto standing = [](const Verified& v) {
        return ResultRanking::Standing{v.score, v.erased};
    };
    // Best first, equal results in input order: the line numbers make the order total, so an
    // in-place sort keeps it without the buffer a stable sort would take.
    std::sort(verified.begin(), verified.end(), [&](const Verified& a, const Verified& b) {
        if (ResultRanking::ranksAhead(standing(a), standing(b)))
            return true;
        return !ResultRanking::ranksAhead(standing(b), standing(a)) && a.line < b.line;
    });
    std::string line;
    std::size_t rank = 0;
    // Stops early once the sink has failed.
    for (std::size_t i = 0; i < verified.size() && !outFailed; ++i) {
        const Verified& v = verified[i];
        // Tied results share a rank; the next different one takes its place in the order.
        if (i == 0 || !ResultRanking::tied(standing(v), standing(verified[i - 1])))
            rank = i + 1;
        line.clear();
        appendNumber(line, rank);
        line += ',';
        appendNumber(line, static_cast<std::size_t>(v.line));
        line += ',';
        appendNumber(line, static_cast<int>(v.level));
        line += ',';
        appendNumber(line, static_cast<int>(v.score));
        line += ',';
        appendNumber(line, static_cast<int>(v.erased));
        line += ',';
        appendCode(line, v.code);
        line += '\n';
        // The line is built in a reused string and goes through write, so it is flushed with the
        // rest at the threshold.
        write(line);
    }
}

// Without a valid header nothing is written to the report and the result is SomeInvalid. The
// header message is withheld when the reader itself failed, leaving that failure to the caller.
int BatchCheck::run(CsvReader& reader) {
    CsvReader::Record record;
    if (!reader.next(record) || !d->readHeader(record)) {
        if (d->err && !reader.readFailed())
            d->err("sinkwin-check: the first line must be the header level,score,erased,code\n");
        return SomeInvalid;
    }
    d->write(d->rank ? "rank,line,level,score,erased,code\n"
                     : "line,level,score,erased,code,verdict\n");
    // Stops reading once the sink has failed.
    while (!d->outFailed && reader.next(record))
        d->check(record);
    if (d->rank)
        d->writeRanking();
    // Hands over whatever stayed below the threshold.
    d->flush();
    // A failed report outranks every verdict.
    if (d->outFailed)
        return SomeInvalid;
    return d->anyInvalid ? SomeInvalid : d->anyWrong ? SomeWrong : AllVerified;
}
