#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// A game as recorded: everything the rules need to play it again to the same result. The
// format on disk is docs/REPLAY.md: gzip-compressed lines of text, versioned.
struct Replay {
    static constexpr int kFormatVersion = 1;

    enum class End { None, Stop, Exit, Lives };

    // One thing that happened, in the order it happened.
    struct Step {
        enum Type : std::uint8_t { Tick, Spawn, Erase, Move };
        Type type;
        std::uint32_t a;    // Tick: elapsed ms; Spawn: width; Erase, Move: the dialog's id
        std::uint32_t b;    // Spawn: height
        std::int32_t x = 0; // Move: where the dialog's top left corner went
        std::int32_t y = 0;
    };

    QString program; // the version of the game that played it
    int level = 1;
    QSize screen;                  // the size the dialogs fall through
    std::uint32_t randomState = 0; // the generator's state at Start
    std::int32_t ramp = 0;         // the ramp accumulator at Start
    // The ranking's game ticket the game started from (its seed is randomState), or empty: a
    // ranking takes the game as played live only with it. Letters, digits, '-' and '_'.
    QString ticket;
    std::vector<Step> steps;
    End end = End::None;
    // The result the game reported (not part of what is played again): level, score, erased, code.
    int score = 0;
    int erased = 0;
    QString code;

    int tickCount() const;
};

// Reading and writing replays. Every limit is checked while reading, so a hostile file costs
// at most kMaxFileBytes of input, kMaxTextBytes of text and kMaxSteps steps.
namespace ReplayFormat {

inline constexpr qsizetype kMaxFileBytes = 2 * 1024 * 1024;
inline constexpr qsizetype kMaxTextBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxSteps = 2'000'000;
// The farthest a moved dialog's corner may be from the screen's origin, either way.
inline constexpr std::uint32_t kMaxPosition = 1'000'000;
// The first line of every replay, before its version number.
inline constexpr char kMagic[] = "sinkwin-replay";
// The longest ticket a replay names.
inline constexpr int kMaxTicketLength = 64;
// Whether `ticket` can be a ticket: 1 to kMaxTicketLength letters, digits, '-' and '_'.
bool isTicket(const QString& ticket);
// The name a replay file ends with.
inline constexpr char kSuffix[] = ".swr";

// The replay as lines of text (uncompressed).
QByteArray toText(const Replay& replay);
// The replay as a file: its text, gzip-compressed.
QByteArray toFile(const Replay& replay);

// Reads a replay file (gzip-compressed or plain text). On failure returns false and sets
// `error` to one line saying why (and where: "line 12: ...").
bool read(const QByteArray& file, Replay& replay, QString& error);

const char* endName(Replay::End end);

} // namespace ReplayFormat
