// libFuzzer target: any bytes as a --batch file. The reader and the batch check must neither
// crash nor misbehave, and every report they write must read back as well-formed CSV with one
// record a checked line.
#include "checker/BatchCheck.h"
#include "common/CsvReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Reads every record and checks what the reader promises about them.
std::size_t readAll(std::string_view text) {
    CsvReader reader(text);
    CsvReader::Record record;
    std::size_t records = 0;
    std::size_t lastLine = 0;
    while (reader.next(record)) {
        require(record.count() >= 1);
        require(record.line() > lastLine);
        lastLine = record.line();
        if (record.isPlain()) {
            // A plain record is its fields joined by commas.
            std::string joined;
            for (std::size_t i = 0; i < record.count(); ++i) {
                if (i > 0)
                    joined += ',';
                joined += record.field(i);
            }
            require(joined == record.text());
        }
        ++records;
    }
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    readAll(text);

    for (const bool rank : {false, true}) {
        std::string report;
        BatchCheck batch(rank, [&](std::string_view piece) { report.append(piece); }, {});
        const int status = batch.run(text);
        require(status >= 0 && status <= 2);

        // The report reads back cleanly: a header and then records of a fixed width.
        CsvReader reader(report);
        CsvReader::Record record;
        bool first = true;
        while (reader.next(record)) {
            require(!record.error());
            require(record.count() == 6);
            if (first)
                require(record.field(0) == (rank ? "rank" : "line"));
            first = false;
        }
        require(status == 2 || !first);
    }
    return 0;
}
