#include "DialogUnits.h"
#include "PostedMessages.h"
#include "SinkwinMessage.h"
#include "TickClock.h"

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

    void notificationIsPostedNotSent() {
        PostedMessages receiver;
        int identity = 0;
        SinkwinMessage::post(&receiver, &identity, 1200);
        QVERIFY(receiver.arrived().empty());
        QCOMPARE(receiver.delivered().size(), std::size_t(1));
        QCOMPARE(receiver.arrived()[0].dialog, static_cast<const void*>(&identity));
        QCOMPARE(receiver.arrived()[0].points, 1200);
        QCOMPARE(SinkwinMessage::type(), SinkwinMessage::type());
        QVERIFY(SinkwinMessage::type() >= QEvent::User);
    }

    void clockCanBeReplacedAndWraps() {
        std::uint32_t fake = 0xFFFFFFF0u;
        TickClock::setSource([&] { return fake; });
        const std::uint32_t before = TickClock::now();
        fake += 0x30; // wraps past zero
        QCOMPARE(TickClock::now() - before, 0x30u);
        TickClock::setSource({});
        const std::uint32_t a = TickClock::now();
        QTest::qWait(20);
        QVERIFY(TickClock::now() - a >= 15u);
    }
};

QTEST_MAIN(PlatformServicesTest)
#include "PlatformServicesTest.moc"
