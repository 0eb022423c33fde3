#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Checks many reported results at once. The input is CSV with the header
// "level,score,erased,code" (columns in any order; other columns are read and ignored) and one
// result a record. The report is CSV:
//   line,level,score,erased,code,verdict      verdict: ok | wrong | invalid: <reason>
// or, when ranking, only the results that verified, best first (score, then erased count, both
// highest first, then input order), with ranks shared by equal results:
//   rank,line,level,score,erased,code
// A malformed record is reported and never stops the run.
class BatchCheck {
public:
    enum ExitCode { AllVerified = 0, SomeWrong = 1, SomeInvalid = 2 };
    using Sink = std::function<void(std::string_view)>;

    // `out` receives the report, `err` problems (the missing header; when ranking, every
    // line that did not verify). Output is handed over in large pieces.
    BatchCheck(bool rank, Sink out, Sink err);
    ~BatchCheck();

    // Checks the whole text and returns the exit code: 2 if any record was invalid (or the
    // header is missing), else 1 if any code was wrong, else 0.
    int run(std::string_view csv);

    // Writes `value` as one CSV field, quoted when it needs to be.
    static void appendField(std::string& out, std::string_view value);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
