#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

// Dialog units to pixels, as a dialog manager does it: the base units come from the template
// font (average width of "A".."Z" "a".."z", and the font height); x pixels = x * base width / 4,
// y pixels = y * base height / 8, each rounded to the nearest pixel.
class DialogUnits {
public:
    DialogUnits(int baseWidth, int baseHeight) : m_baseWidth(baseWidth), m_baseHeight(baseHeight) {}
    static DialogUnits forFont(const QFont& font);

    int baseWidth() const { return m_baseWidth; }
    int baseHeight() const { return m_baseHeight; }

    int toPixelsX(int units) const { return mulDiv(units, m_baseWidth, 4); }
    int toPixelsY(int units) const { return mulDiv(units, m_baseHeight, 8); }
    QRect toPixels(const QRect& units) const;
    QSize toPixels(const QSize& units) const;

private:
    static int mulDiv(int value, int numerator, int denominator);
    int m_baseWidth;
    int m_baseHeight;
};
