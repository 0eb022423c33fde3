/*
 * Registers both spellings of the template font name as aliases for the listed Japanese Gothic
 * faces, tried in list order, and builds template fonts that prefer antialiasing.
 */
#include "platform/Fonts.h"

#include <QStringList>

namespace Fonts {

void installSubstitutions() {
    const QStringList targets = {QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                                 QStringLiteral("Noto Sans CJK JP")};
    for (const QString& name : {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic")})
        QFont::insertSubstitutions(name, targets);
}

QFont templateFont(const QString& family, int points) {
    QFont font(family, points);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace Fonts
