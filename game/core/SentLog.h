#pragma once

#include "game/core/RankingApi.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <vector>

// What the ranking said about a result handed in: the record `sent.csv` next to the results
// log, one line an answer, appended as the results log is (whole lines, under a lock, fsync):
//   replay,ranking,verdict,standing,id,rank,sent
//   20261213-071503-e85715c3.swr,http://127.0.0.1:8787,ok,live,17,3,2026-12-13T07:16:40+01:00
// `verdict` is the ranking's: ok (stored), duplicate (stored before), or why it refused
// (mismatch, invalid: ..., ...); `standing`, `id` and `rank` are the entry's as the ranking gave
// them, empty when it gave none. Only answers about the result are kept: an attempt that did
// not reach the ranking, or that it asked to repeat later, leaves no line.
struct SentRecord {
    QString replay;  // the replay's name in the replays folder
    QString ranking; // the ranking's address as configured
    QString verdict;
    QString standing; // live, verified, unverified
    qint64 id = 0;    // 0: none given
    int rank = 0;     // 0: none given
    QString sent;     // when, ISO 8601 with the offset from UTC

    // The record of the ranking's answer `outcome` about `game`, handed in to `ranking`.
    static SentRecord of(const HandIn& game, const QString& ranking, const SendOutcome& outcome);

    // Stored, now or before.
    bool accepted() const;
    // How the listing shows it: "live #3", "duplicate, verified #12", "refused: mismatch".
    QString summary() const;
};

class SentLog {
public:
    // sent.csv in the folder of the results log at `resultsLog`.
    static QString besideLog(const QString& resultsLog);

    explicit SentLog(QString path);
    const QString& path() const { return m_path; }

    // Appends `record` (its `sent` is set to `when`). Returns an empty string on success, else
    // one line saying what failed; the file is then as it was before.
    QString append(SentRecord record, const QDateTime& when) const;

    // Reads every record; a file that does not exist holds none. Returns an empty string on
    // success, else one line saying what failed. Lines that are not records are skipped.
    QString read(std::vector<SentRecord>& records) const;

    // Of each replay's records, the one that says best how it was handed in: the latest of
    // those that stored it, else the latest that said it was stored before, else the latest.
    static QHash<QString, SentRecord> bestByReplay(const std::vector<SentRecord>& records);

private:
    QString m_path;
};
