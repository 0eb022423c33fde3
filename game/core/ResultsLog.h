#pragma once

#include <QDateTime>
#include <QString>

// The file where the game keeps every finished game's result (format in
// common/ResultsLogFormat.h). Appending is safe against crashes, full disks and other game
// instances appending at the same time: each line reaches the file whole or not at all, and the
// header is written exactly once, by whoever finds the file empty.
class ResultsLog {
public:
    // $XDG_DATA_HOME/sinkwin/results.csv, or ~/.local/share/sinkwin/results.csv when
    // XDG_DATA_HOME is unset, empty or not an absolute path.
    static QString defaultPath();

    explicit ResultsLog(QString path = defaultPath());

    const QString& path() const { return m_path; }

    // Appends the result of a game that ended at `ended`, with its score code and the name of
    // its replay, and makes it durable (fsync). Creates the folder and the file as needed.
    // Returns an empty string on success, else one line saying what failed; the file is then as
    // it was before.
    QString append(int level, int score, int erased, const QDateTime& ended,
                   const QString& replay = {}) const;

    // The folder the replays are kept in: replays/ next to the log.
    QString replayFolder() const;
    // Keeps a game's replay file (its bytes) in the replay folder under a new name made of the
    // time the game ended and its code, and makes it durable. Sets `name` to the file's name
    // within the folder. Returns an empty string on success, else one line saying what failed
    // (nothing is left behind then).
    QString keepReplay(const QByteArray& file, const QDateTime& ended, const QString& code,
                       QString& name) const;

private:
    QString m_path;
};
