/*
 * Tests two core pieces: a SinkwinMessage posted to a PostedMessages receiver must carry its
 * dialog pointer and points and use a user event type, and TickClock must follow a FakeClock while
 * one exists and the real clock once it is gone.
 */
#include "game/core/SinkwinMessage.h"
#include "game/core/TickClock.h"
#include "tests/support/FakeClock.h"
#include "tests/support/PostedMessages.h"

#include <QtTest>

class GameCoreTest : public QObject {
    Q_OBJECT
private slots:
    void notificationCarriesDialogAndPoints() {
        PostedMessages receiver;
        int identity = 0;
        QCoreApplication::postEvent(&receiver, new SinkwinMessage(&identity, 1200));
        // Posting alone must not hand the message over; it appears in arrived() only after the
        // delivered() call.
        QVERIFY(receiver.arrived().empty());
        QCOMPARE(receiver.delivered().size(), std::size_t(1));
        QCOMPARE(receiver.arrived()[0].dialog, static_cast<const void*>(&identity));
        QCOMPARE(receiver.arrived()[0].points, 1200);
        QCOMPARE(SinkwinMessage::type(), SinkwinMessage::type());
        QVERIFY(SinkwinMessage::type() >= QEvent::User);
    }

    void clockCanBeReplacedAndWraps() {
        {
            FakeClock clock(0xFFFFFFF0u);
            const std::uint32_t before = TickClock::now();
            // Starting 16 ticks below the 32-bit limit and advancing 48 crosses zero; unsigned
            // subtraction still gives exactly 0x30.
            clock.advance(0x30); // wraps past zero
            QCOMPARE(TickClock::now() - before, 0x30u);
        } // the system clock is back
        const std::uint32_t a = TickClock::now();
        QTest::qWait(20);
        // After a 20 millisecond wait the real clock must have moved by at least 15, leaving slack
        // for timer granularity.
        QVERIFY(TickClock::now() - a >= 15u);
    }
};

QTEST_MAIN(GameCoreTest)
#include "GameCoreTest.moc"
