/*
 * Checks that DialogUnits built with base units 7 by 13 turns dialog units into pixels as units ×
 * 7 / 4 across and units × 13 / 8 down, rounded to the nearest pixel, for zero, small, negative
 * and large counts.
 */
#include "platform/DialogUnits.h"

#include <QtTest>

class PlatformServicesTest : public QObject {
    Q_OBJECT
private slots:
    void dialogUnitsRoundToNearestPixel_data() {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("0") << 0 << 0 << 0;
        QTest::newRow("1") << 1 << 2 << 2;     // 1.75 and 1.625
        QTest::newRow("2") << 2 << 4 << 3;     // 3.5 rounds up, 3.25 down
        QTest::newRow("-5") << -5 << -9 << -8; // halves away from zero
        // 100000 units give exact products, 175000 and 162500, so nothing is lost at large counts.
        QTest::newRow("large") << 100000 << 175000 << 162500;
    }
    void dialogUnitsRoundToNearestPixel() {
        QFETCH(int, units);
        QFETCH(int, x);
        QFETCH(int, y);
        const DialogUnits du(7, 13);
        QCOMPARE(du.toPixelsX(units), x);
        QCOMPARE(du.toPixelsY(units), y);
    }
};

QTEST_MAIN(PlatformServicesTest)
#include "PlatformServicesTest.moc"
