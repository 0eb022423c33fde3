/*
 * Checks the score-code hashing against OpenSSL: HexByte against printf, Md5Text against fixed
 * digests and against OpenSSL's MD5 at every length up to 260 bytes, and ScoreCode and
 * ScoreCodeBits against the first eight hex digits of OpenSSL's MD5 of the message text. The
 * anonymous-namespace helpers compute each expected value independently: OpenSslMd5Hex hashes
 * through EVP, MessageText builds the message with snprintf, and OurMd5Text wraps Md5Text with a
 * guard against writing past its 33 bytes. messageTextLayout pins the message format with
 * hand-written strings.
 */
#include "common/ScoreCode.h"
#include "common/GameRules.h"

#include <QtTest>

#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <random>
#include <vector>

namespace {

// OpenSSL's MD5 of `data` as 32 lowercase hexadecimal characters.
QByteArray OpenSslMd5Hex(const QByteArray& data) {
    // EVP_MAX_MD_SIZE fits any digest; EVP_Digest stores the real length in size, 16 for MD5, so
    // toHex yields 32 characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(data.constData(), static_cast<std::size_t>(data.size()), digest, &size,
                   EVP_md5(), nullptr) != 1) {
        // qFatal ends the whole run, since no comparison can be made without a reference digest.
        qFatal("EVP_Digest failed");
    }
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(size)).toHex();
}

QByteArray OurMd5Text(const QByteArray& data) {
    // The buffer is filled with '#' first, so byte 32 must be the terminator and byte 33 still
    // '#'; the text returned on failure is not hex and shows up in the failing comparison.
    char out[40];
    std::memset(out, '#', sizeof out);
    Md5Text(out, data.constData(), static_cast<std::size_t>(data.size()));
    if (out[32] != '\0' || out[33] != '#') {
        return "bad terminator or overrun";
    }
    return QByteArray(out);
}

// The reference message text, formatted independently of the code under test.
QByteArray MessageText(int level, int score, int erased) {
    char text[64];
    // Both constants, then level, score and erased, in decimal with no separators; five ints of at
    // most 11 characters each plus the terminator fit in 64 bytes.
    const int n = std::snprintf(text, sizeof text, "%d%d%d%d%d", kScoreCodeFirstNumber,
                                kScoreCodeSecondNumber, level, score, erased);
    return QByteArray(text, n);
}

// Upper-case letters are refused, so codes must be lowercase; empty text passes here, and the
// caller's size check catches it.
bool IsLowercaseHex(const std::string& text) {
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace

class ScoreCodeTest : public QObject {
    Q_OBJECT

private slots:
    void hexByteMatchesPrintf();
    void rfc1321Vectors_data();
    void rfc1321Vectors();
    void md5MatchesOpenSslAcrossBlockBoundaries();
    void md5LeavesInputUnchanged();
    void messageTextLayout_data();
    void messageTextLayout();
    void scoreCodeMatchesOpenSslOnManyTriples();
};

void ScoreCodeTest::hexByteMatchesPrintf() {
    for (int byte = 0; byte < 256; ++byte) {
        char out[3] = {'#', '#', '#'};
        HexByte(out, static_cast<unsigned char>(byte));
        char expected[3];
        // snprintf with size 3 writes two digits and a terminator; only the two digits are
        // compared, e.g. byte 10 gives "0a".
        std::snprintf(expected, sizeof expected, "%02x", byte);
        QCOMPARE(QByteArray(out, 2), QByteArray(expected, 2));
        QCOMPARE(out[2], '#'); // no terminator written
    }
}

void ScoreCodeTest::rfc1321Vectors_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("digest");
    QTest::newRow("empty") << QByteArray("") << QByteArray("d41d8cd98f00b204e9800998ecf8427e");
    QTest::newRow("a") << QByteArray("a") << QByteArray("0cc175b9c0f1b6a831c399e269772661");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
    QTest::newRow("message digest")
        << QByteArray("message digest") << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    QTest::newRow("alphabet") << QByteArray("abcdefghijklmnopqrstuvwxyz")
                              << QByteArray("c3fcd3d76192e4007dfb496cca67e13b");
    QTest::newRow("alphanumeric")
        << QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
        << QByteArray("d174ab98d277d9f5a5611c2c9f419d9f");
    // Eight copies make an 80-byte message, which spans two blocks.
    QTest::newRow("digits x8") << QByteArray("1234567890").repeated(8)
                               << QByteArray("57edf4a22be3c955ac49da2e2107b67a");
}

void ScoreCodeTest::rfc1321Vectors() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, digest);
    QCOMPARE(OurMd5Text(message), digest);
}

void ScoreCodeTest::md5MatchesOpenSslAcrossBlockBoundaries() {
    // Every length up to four blocks: the padding spills into an extra block at 56 mod 64.
    std::mt19937 random(1321);
    for (int length = 0; length <= 260; ++length) {
        QByteArray data(length, Qt::Uninitialized);
        for (char& c : data) {
            // The fixed seed gives the same bytes on every run, and a failure reports the length.
            c = static_cast<char>(random());
        }
        QVERIFY2(OurMd5Text(data) == OpenSslMd5Hex(data), qPrintable(QString::number(length)));
    }
}

void ScoreCodeTest::md5LeavesInputUnchanged() {
    // The copy taken before hashing shows any write through the input pointer.
    QByteArray data("73166173600255");
    const QByteArray before = data;
    char out[33];
    Md5Text(out, data.constData(), static_cast<std::size_t>(data.size()));
    QCOMPARE(data, before);
}

void ScoreCodeTest::messageTextLayout_data() {
    // The message texts written out by hand, so a wrong layout in both the code and the
    // reference formatting cannot pass together.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("erased");
    QTest::addColumn<QByteArray>("text");
    // Adjacent literals join into one string, so each row's text is the whole message.
    QTest::newRow("typical") << 3 << 600 << 2
                             << QByteArray("73166173600"
                                           "2");
    QTest::newRow("zeros") << 1 << 0 << 0
                           << QByteArray("731661710"
                                         "0");
    // Negative values keep their minus signs, so -5 and -17 give "-5-17" at the end.
    QTest::newRow("negative") << 2 << -5 << -17 << QByteArray("73166172-5-17");
    QTest::newRow("extremes") << 5 << INT_MAX << INT_MIN
                              << QByteArray("73166175"
                                            "2147483647"
                                            "-2147483648");
}

void ScoreCodeTest::messageTextLayout() {
    QFETCH(int, level);
    QFETCH(int, score);
    QFETCH(int, erased);
    QFETCH(QByteArray, text);
    // The code must equal the first eight hex characters of OpenSSL's MD5 of the hand-written
    // text.
    QCOMPARE(QByteArray::fromStdString(ScoreCode(level, score, erased)),
             OpenSslMd5Hex(text).left(8));
}

void ScoreCodeTest::scoreCodeMatchesOpenSslOnManyTriples() {
    // 19 values give 19 × 19 × 19 = 6859 triples, mixing zero, sign changes, digit-count
    // boundaries and the int limits.
    std::vector<int> values = {0,       1,           -1,        5,          9,
                               10,      -10,         99,        100,        600,
                               32767,   -32768,      999999999, 1000000000, -1000000000,
                               INT_MAX, INT_MAX - 1, INT_MIN,   INT_MIN + 1};
    struct Triple {
        int level, score, erased;
    };
    std::vector<Triple> triples;
    for (const int level : values) {
        for (const int score : values) {
            for (const int erased : values) {
                triples.push_back({level, score, erased});
            }
        }
    }
    // Random values of every width: pick a number of bits, then a value within it, then a sign.
    std::mt19937 random(7316);
    const auto anyWidth = [&random] {
        // bits is 0 to 31; with 0 the mask is 0 and the value is 0, and with 31 the mask keeps the
        // magnitude at most INT_MAX, so negating it cannot overflow.
        const unsigned bits = random() % 32;
        const auto magnitude = static_cast<int>(random() & ((1u << bits) - 1));
        return (random() & 1) ? -magnitude : magnitude;
    };
    for (int i = 0; i < 10000; ++i) {
        triples.push_back({anyWidth(), anyWidth(), anyWidth()});
    }
    // Results a game can produce: any level, points in steps of 100.
    for (int i = 0; i < 2000; ++i) {
        // erased is 0 to 499 and the score is erased × 100 × k with k from 2 to 55, at most
        // 2744500; the level runs from kMinLevel through kMinLevel + kLevelCount - 1.
        const int erased = static_cast<int>(random() % 500);
        triples.push_back(
            {static_cast<int>(random() % GameRules::kLevelCount) + GameRules::kMinLevel,
             erased * 100 * static_cast<int>(random() % 54 + 2), erased});
    }

    for (const Triple& t : triples) {
        const std::string code = ScoreCode(t.level, t.score, t.erased);
        const QByteArray expected = OpenSslMd5Hex(MessageText(t.level, t.score, t.erased)).left(8);
        // The code as a number is the same digest.
        if (code.size() != 8 || !IsLowercaseHex(code) ||
            QByteArray::fromStdString(code) != expected ||
            ScoreCodeBits(t.level, t.score, t.erased) != expected.toUInt(nullptr, 16)) {
            // The first failing triple ends the test with its values, the code produced and the
            // expected one.
            QFAIL(
                qPrintable(QStringLiteral("level %1 score %2 erased %3: got \"%4\", expected %5")
                               .arg(t.level)
                               .arg(t.score)
                               .arg(t.erased)
                               .arg(QString::fromStdString(code), QString::fromLatin1(expected))));
        }
    }
}

QTEST_GUILESS_MAIN(ScoreCodeTest)
#include "ScoreCodeTest.moc"
