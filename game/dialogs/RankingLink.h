#pragma once

#include <QString>
#include <QUrl>

// Where the game-over report sends a result: the submit page of a sinkwin-ranking server, with
// the result filled in so that the player only adds a name.
namespace RankingLink {

// The ranking's address: the key ranking_url of $XDG_CONFIG_HOME/sinkwin/sinkwin.conf
// (~/.config/sinkwin/sinkwin.conf), trimmed; empty when no ranking is configured there.
QString rankingUrl();

// The submit page of the ranking at `base` for a result of a game started at `level`:
// <base>/submit?level=L&score=S&erased=E&code=C.
QUrl submitUrl(const QString& base, int level, int score, int erased);

} // namespace RankingLink
