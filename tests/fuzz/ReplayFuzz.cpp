// libFuzzer target: any bytes as a replay file. Reading and verifying must neither crash nor
// misbehave; what reads as a replay must write back as text that reads to the same replay, and
// plays to the same verdict; a verified replay reports exactly the result it claims.
#include "model/Replay.h"
#include "model/ReplayCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Replay replay;
    QString error;
    const bool read = ReplayFormat::read(file, replay, error);
    const ReplayCheck check = ReplayCheck::verifyFile(file);
    if (!read) {
        require(!error.isEmpty() && !error.contains(QLatin1Char('\n')));
        require(check.verdict == ReplayCheck::Verdict::Unreadable && check.reason == error);
        return 0;
    }
    require(check.verdict != ReplayCheck::Verdict::Unreadable);
    require(!check.reason.contains(QLatin1Char('\n')));
    require((check.verdict == ReplayCheck::Verdict::Verified) == check.reason.isEmpty());
    if (check.verdict == ReplayCheck::Verdict::Verified)
        require(check.level == replay.level && check.score == replay.score &&
                check.erased == replay.erased && check.code == replay.code);
    require(replay.steps.size() <= ReplayFormat::kMaxSteps);

    // Written back as text, it reads again to the same text and the same verdict.
    const QByteArray text = ReplayFormat::toText(replay);
    Replay again;
    require(ReplayFormat::read(text, again, error));
    require(ReplayFormat::toText(again) == text);
    const ReplayCheck checkAgain = ReplayCheck::verify(again);
    require(checkAgain.verdict == check.verdict && checkAgain.reason == check.reason);
    // Plain text that reads is already in the one form the writer writes.
    if (!file.startsWith("\x1f\x8b"))
        require(text == file);
    return 0;
}
