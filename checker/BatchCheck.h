#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CsvReader;

// Checks many reported results at once. The input is CSV with the header
// "level,score,erased,code" (columns in any order; other columns are read and ignored) and one
// result a record. The report is CSV:
//   line,level,score,erased,code,verdict
// with the verdict ok, wrong, implausible: <reason> (the code matches, but no game can produce
// the result) or invalid: <reason>,
// or, when ranking, only the results that verified, best first (score, then erased count, both
// highest first, then input order), with ranks shared by equal results:
//   rank,line,level,score,erased,code
// A malformed record is reported and never stops the run. Memory does not grow with the input,
// except when ranking: a few words for each verified result.
//
// The fields of the report are echoed as they were given, except that a field a spreadsheet
// would take for a formula (one that starts with = + - @, a tab or a CR) gets an apostrophe in
// front, so that opening the report never runs anything.
class BatchCheck {
public:
    enum ExitCode { AllVerified = 0, SomeWrong = 1, SomeInvalid = 2 };
    // Takes a piece of output; returns false when it could not be written, which ends the run.
    using Sink = std::function<bool(std::string_view)>;

    // `out` receives the report, `err` problems (the missing header; when ranking, every
    // line that did not verify). Output is handed over in large pieces.
    BatchCheck(bool rank, Sink out, Sink err);
    ~BatchCheck();

    // Checks every record of `reader` and returns the exit code: 2 if any record was invalid,
    // the header is missing or the report could not be written, else 1 if any result did not
    // verify (wrong or implausible), else 0. Whether the input itself could be read is the reader's
    // to say.
    int run(CsvReader& reader);

    // Writes an echoed input field as one CSV field, with an apostrophe in front of a formula.
    static void appendEchoed(std::string& out, std::string_view value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
