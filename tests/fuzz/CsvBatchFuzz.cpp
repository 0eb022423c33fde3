// libFuzzer target: any bytes as a --batch file. The reader and the batch check must neither
// crash nor misbehave, the reader must read the same records from a stream that arrives in
// small uneven pieces as from the text in memory, and every report the batch check writes must
// read back as well-formed CSV with one record a checked line.
#include "checker/BatchCheck.h"
#include "common/CsvReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

struct Seen {
    std::size_t line;
    std::string error;
    std::vector<std::string> fields;
    bool operator==(const Seen&) const = default;
};

// Reads every record, checks what the reader promises about them and returns them.
std::vector<Seen> readAll(CsvReader& reader) {
    CsvReader::Record record;
    std::vector<Seen> records;
    std::size_t lastLine = 0;
    while (reader.next(record)) {
        require(record.count() >= 1 || record.error());
        require(record.line() > lastLine);
        require(record.text().find('\n') == std::string_view::npos);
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
        Seen seen{record.line(), record.error() ? record.error() : "", {}};
        for (std::size_t i = 0; i < record.count(); ++i)
            seen.fields.emplace_back(record.field(i));
        records.push_back(std::move(seen));
    }
    require(!reader.readFailed());
    return records;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CsvReader inMemory(text);
    const std::vector<Seen> records = readAll(inMemory);

    std::size_t offset = 0;
    std::size_t piece = 0;
    CsvReader streamed([&](char* buffer, std::size_t room) -> long {
        piece = piece % 7 + 1; // 2, 3, ... 7, 1, 2 ... bytes at a time
        const std::size_t n = std::min({piece, room, text.size() - offset});
        text.copy(buffer, n, offset);
        offset += n;
        return static_cast<long>(n);
    });
    require(readAll(streamed) == records);

    for (const bool rank : {false, true}) {
        std::string report;
        BatchCheck batch(rank,
                         [&](std::string_view piece) {
                             report.append(piece);
                             return true;
                         },
                         {});
        CsvReader input(text);
        const int status = batch.run(input);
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
