/*
 * Checks WholeNumber::read against a table of byte strings, each paired with the Reading it must
 * yield and, for a Number, the value it must store, with the range fixed at 0 to 1000. The rows
 * pin down what counts as a number: ASCII digits only, optionally padded with plain spaces, with
 * no sign, base prefix, fraction, tab, non-ASCII space or full-width digit, and no trailing byte
 * of any kind.
 */
#include "common/WholeNumber.h"

#include <QTest>

#include <string>

// The one rule for whole numbers typed into the checker.
class WholeNumberTest : public QObject {
    Q_OBJECT

private slots:
    void read_data() {
        QTest::addColumn<QByteArray>("text");
        // The enum is kept as an int so the column needs no registered metatype; read() casts the
        // result the same way before comparing.
        QTest::addColumn<int>("reading"); // WholeNumber::Reading
        QTest::addColumn<int>("value");
        const int number = int(WholeNumber::Reading::Number);
        const int notNumber = int(WholeNumber::Reading::NotANumber);
        const int outOfRange = int(WholeNumber::Reading::OutOfRange);
        QTest::newRow("digits") << QByteArray("123") << number << 123;
        QTest::newRow("leading zeros") << QByteArray("007") << number << 7;
        QTest::newRow("spaces around") << QByteArray("  7 ") << number << 7;
        QTest::newRow("lowest") << QByteArray("0") << number << 0;
        QTest::newRow("highest") << QByteArray("1000") << number << 1000;
        // Ten digits whose value is in range still read as a Number, so length alone does not
        // decide the verdict.
        QTest::newRow("ten digits in range") << QByteArray("0000000012") << number << 12;
        QTest::newRow("above") << QByteArray("1001") << outOfRange << 0;
        QTest::newRow("above, spaced") << QByteArray(" 1001 ") << outOfRange << 0;
        // Far past what an int holds, this must still come out as OutOfRange rather than
        // NotANumber.
        QTest::newRow("beyond any int") << QByteArray("99999999999999999999999") << outOfRange << 0;
        QTest::newRow("empty") << QByteArray("") << notNumber << 0;
        QTest::newRow("only spaces") << QByteArray("   ") << notNumber << 0;
        QTest::newRow("plus") << QByteArray("+5") << notNumber << 0;
        // A minus sign is refused even when the value would be zero, so the sign decides before
        // the digits do.
        QTest::newRow("minus zero") << QByteArray("-0") << notNumber << 0;
        QTest::newRow("minus") << QByteArray("-1") << notNumber << 0;
        QTest::newRow("tab") << QByteArray("5\t") << notNumber << 0;
        QTest::newRow("inner space") << QByteArray("1 2") << notNumber << 0;
        QTest::newRow("ideographic space") << QByteArray("\xE3\x80\x80"
                                                         "5")
                                           << notNumber << 0;
        QTest::newRow("no-break space") << QByteArray("\xC2\xA0"
                                                      "5")
                                        << notNumber << 0;
        QTest::newRow("full-width digits")
            << QByteArray("\xEF\xBC\x91\xEF\xBC\x92") << notNumber << 0;
        QTest::newRow("decimal point") << QByteArray("5.0") << notNumber << 0;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << notNumber << 0;
        // The explicit length keeps the NUL byte in the array, and toStdString keeps it in the
        // string, so a reader that stopped at the NUL would accept the 5.
        QTest::newRow("NUL after digits") << QByteArray("5\0", 2) << notNumber << 0;
    }
    void read() {
        QFETCH(QByteArray, text);
        QFETCH(int, reading);
        QFETCH(int, value);
        // -1 lies outside 0..1000, so it shows whether read wrote its output; for any verdict
        // other than Number the output must stay untouched.
        int read = -1;
        const std::string input = text.toStdString();
        QCOMPARE(int(WholeNumber::read(input, 0, 1000, &read)), reading);
        QCOMPARE(read, reading == int(WholeNumber::Reading::Number) ? value : -1);
    }
};

QTEST_GUILESS_MAIN(WholeNumberTest)
#include "WholeNumberTest.moc"
