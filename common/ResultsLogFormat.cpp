/*
 * Builds one results-log line from level, score, erased count, code and end time joined by commas,
 * adding the replay column only when asked. The time is written with a numeric offset from UTC.
 */
#include "common/ResultsLogFormat.h"

#include <cstdlib>

namespace ResultsLogFormat {

std::string timeText(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    // The absolute value is taken first, so an offset of -5400 s gives 90 minutes, written as
    // 01:30 after a separate '-'; leftover seconds of an offset are dropped.
    const int minutes = std::abs(offset) / 60; // offsets run from -14:00 to +14:00
    const QString zone = QStringLiteral("%1%2:%3")
                             .arg(offset < 0 ? '-' : '+')
                             .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                             .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return (time.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + zone).toStdString();
}

std::string line(int level, int score, int erased, std::string_view code, const QDateTime& ended,
                 bool withReplay, std::string_view replay) {
    std::string text =
        std::to_string(level) + ',' + std::to_string(score) + ',' + std::to_string(erased) + ',';
    text.append(code);
    text += ',';
    text += timeText(ended);
    if (withReplay) {
        text += ',';
        text.append(replay); // a name of ours: digits, letters, '-' and '.', nothing to quote
    }
    text += '\n';
    return text;
}

} // namespace ResultsLogFormat
