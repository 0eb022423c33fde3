/*
 * Builds the links to a ranking server. It reads the configured address from the user's config
 * file, then turns it into a submit page address that carries the result and its score code.
 */
#include "game/dialogs/RankingLink.h"

#include "common/ScoreCode.h"

#include <QSettings>
#include <QStandardPaths>
#include <QUrlQuery>

namespace RankingLink {

QString rankingUrl() {
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         "/sinkwin/sinkwin.conf";
    const QSettings settings(file, QSettings::IniFormat);
    // A missing file or key gives an invalid QVariant, so the result is an empty string rather
    // than an error.
    return settings.value("ranking_url").toString().trimmed();
}

QUrl submitUrl(const QString& base, int level, int score, int erased) {
    QUrl url = QUrl::fromUserInput(base);
    QString path = url.path();
    // The slash keeps the base's last path segment: a base path "/rank" becomes "/rank/submit",
    // and an empty path becomes "/submit".
    if (!path.endsWith('/'))
        path += '/';
    url.setPath(path + "submit");
    QUrlQuery query;
    query.addQueryItem("level", QString::number(level));
    query.addQueryItem("score", QString::number(score));
    query.addQueryItem("erased", QString::number(erased));
    // The code is computed from the same three numbers that travel beside it.
    query.addQueryItem("code", QString::fromStdString(ScoreCode(level, score, erased)));
    url.setQuery(query);
    return url;
}

} // namespace RankingLink
