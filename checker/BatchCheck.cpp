#include "checker/BatchCheck.h"

#include "common/CsvReader.h"
#include "common/ResultCheck.h"
#include "common/ResultRanking.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>

namespace {

constexpr std::size_t kFlushBytes = 1 << 16;
constexpr std::array<std::string_view, 4> kColumns = {"level", "score", "erased", "code"};
enum Column { Level, Score, Erased, Code };

struct Verified {
    std::size_t line;
    int level;
    int score;
    int erased;
    std::string code;
};

bool sameName(std::string_view a, std::string_view b) {
    while (!a.empty() && (a.front() == ' ' || a.front() == '\t'))
        a.remove_prefix(1);
    while (!a.empty() && (a.back() == ' ' || a.back() == '\t'))
        a.remove_suffix(1);
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

void appendNumber(std::string& out, std::size_t value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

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
    std::vector<Verified> verified;
    bool anyWrong = false;
    bool anyInvalid = false;

    void write(std::string_view text) {
        outBuffer.append(text);
        if (outBuffer.size() >= kFlushBytes)
            flush();
    }
    void flush() {
        if (!outBuffer.empty() && out)
            out(outBuffer);
        outBuffer.clear();
    }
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

void BatchCheck::appendField(std::string& out, std::string_view value) {
    const bool plain = std::none_of(value.begin(), value.end(), [](char c) {
        return c == ',' || c == '"' || c == '\r' || c == '\n';
    });
    if (plain) {
        out.append(value);
        return;
    }
    out += '"';
    for (char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

bool BatchCheck::Impl::readHeader(const CsvReader::Record& header) {
    if (header.error() || header.count() < kColumns.size())
        return false;
    std::array<bool, 4> seen{};
    for (std::size_t i = 0; i < header.count(); ++i) {
        std::size_t column = 0;
        while (column < kColumns.size() && !sameName(header.field(i), kColumns[column]))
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
    fieldCount = header.count();
    inputOrder =
        fieldCount == kColumns.size() && columnOf == std::array<std::size_t, 4>{0, 1, 2, 3};
    return true;
}

void BatchCheck::Impl::check(const CsvReader::Record& record) {
    std::array<std::string_view, 4> value;
    for (std::size_t c = 0; c < kColumns.size(); ++c)
        value[c] = record.field(columnOf[c]);

    std::string reason;
    int level = 0, score = 0, erased = 0;
    bool valid = false;
    if (record.error())
        reason = record.error();
    else if (record.count() != fieldCount)
        reason = "expected " + std::to_string(fieldCount) + " fields, found " +
                 std::to_string(record.count());
    else
        valid = ResultCheck::readNumber("level", value[Level], ResultCheck::kMinLevel,
                                        ResultCheck::kMaxLevel, &level, &reason) &&
                ResultCheck::readNumber("score", value[Score], ResultCheck::kMinScore,
                                        ResultCheck::kMaxScore, &score, &reason) &&
                ResultCheck::readNumber("erased", value[Erased], ResultCheck::kMinErased,
                                        ResultCheck::kMaxErased, &erased, &reason);
    const bool ok = valid && ResultCheck::codeMatches(level, score, erased, value[Code]);
    anyInvalid |= !valid;
    anyWrong |= valid && !ok;

    if (rank) {
        if (ok)
            verified.push_back({record.line(), level, score, erased, std::string(value[Code])});
        else if (valid)
            problem(record.line(), "wrong");
        else
            problem(record.line(), "invalid: " + reason);
        return;
    }

    appendNumber(outBuffer, record.line());
    outBuffer += ',';
    if (inputOrder && record.isPlain() && record.count() == kColumns.size()) {
        outBuffer.append(record.text()); // already the four fields as they are written out
    } else {
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            if (c > 0)
                outBuffer += ',';
            appendField(outBuffer, value[c]);
        }
    }
    if (ok)
        outBuffer.append(std::string_view(",ok\n"));
    else if (valid)
        outBuffer.append(std::string_view(",wrong\n"));
    else {
        outBuffer += ',';
        appendField(outBuffer, "invalid: " + reason);
        outBuffer += '\n';
    }
    if (outBuffer.size() >= kFlushBytes)
        flush();
}

void BatchCheck::Impl::writeRanking() {
    const auto standing = [](const Verified& v) {
        return ResultRanking::Standing{v.score, v.erased};
    };
    ResultRanking::sortBestFirst(verified, standing);
    const std::vector<std::size_t> rankOf = ResultRanking::ranks(verified, standing);
    std::string line;
    for (std::size_t i = 0; i < verified.size(); ++i) {
        const Verified& v = verified[i];
        line.clear();
        appendNumber(line, rankOf[i]);
        line += ',';
        appendNumber(line, v.line);
        line += ',';
        appendNumber(line, v.level);
        line += ',';
        appendNumber(line, v.score);
        line += ',';
        appendNumber(line, v.erased);
        line += ',';
        appendField(line, v.code);
        line += '\n';
        write(line);
    }
}

int BatchCheck::run(std::string_view csv) {
    CsvReader reader(csv);
    CsvReader::Record record;
    if (!reader.next(record) || !d->readHeader(record)) {
        if (d->err)
            d->err("sinkwin-check: the first line must be the header level,score,erased,code\n");
        return SomeInvalid;
    }
    d->write(d->rank ? "rank,line,level,score,erased,code\n"
                     : "line,level,score,erased,code,verdict\n");
    while (reader.next(record))
        d->check(record);
    if (d->rank)
        d->writeRanking();
    d->flush();
    return d->anyInvalid ? SomeInvalid : d->anyWrong ? SomeWrong : AllVerified;
}
