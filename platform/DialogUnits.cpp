/*
 * Converts dialog-unit rectangles and sizes to pixels by scaling each coordinate on its own with a
 * rounded multiply-divide. A rectangle's right edge is therefore its rounded x plus its rounded
 * width.
 */
#include "platform/DialogUnits.h"

#include <QFontMetrics>
#include <QString>

#include <cstdlib>

DialogUnits DialogUnits::forFont(const QFont& font) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font);
    // The advance of all 52 letters divided by 26 is twice the average width, and adding 1 before
    // halving rounds half up. For example, 338 px gives 13, then 7.
    const int average = (metrics.horizontalAdvance(alphabet) / 26 + 1) / 2;
    return DialogUnits(average, metrics.height());
}

QRect DialogUnits::toPixels(const QRect& units) const {
    return QRect(toPixelsX(units.x()), toPixelsY(units.y()), toPixelsX(units.width()),
                 toPixelsY(units.height()));
}

QSize DialogUnits::toPixels(const QSize& units) const {
    return QSize(toPixelsX(units.width()), toPixelsY(units.height()));
}

int DialogUnits::mulDiv(int value, int numerator, int denominator) {
    // Rounds half away from zero, in 64 bits so no product overflows.
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long rounded = product >= 0 ? (product + half) / denominator
                                           : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}
