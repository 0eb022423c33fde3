#include "common/CsvReader.h"

#include <QTest>

#include <cerrno>
#include <sstream>
#include <string>
#include <unistd.h>

// The reader gives the same records whether the text is in memory, arrives from a stream in
// pieces of any size, or comes through a file descriptor.
class CsvReaderTest : public QObject {
    Q_OBJECT

    // A record as "line: field|field|..." with " [error]" after it when it has one.
    static QString render(const CsvReader::Record& record) {
        QStringList fields;
        for (std::size_t i = 0; i < record.count(); ++i)
            fields << QString::fromStdString(std::string(record.field(i)));
        QString out = QString::number(record.line()) + ": " + fields.join('|');
        if (record.error())
            out += QStringLiteral(" [%1]").arg(QLatin1String(record.error()));
        return out;
    }
    static QStringList readAll(CsvReader& reader) {
        QStringList records;
        CsvReader::Record record;
        while (reader.next(record))
            records << render(record);
        return records;
    }
    // The text delivered `piece` bytes at a time.
    static CsvReader::Source pieces(const std::string& text, std::size_t piece,
                                    std::size_t* offset) {
        return [&text, piece, offset](char* buffer, std::size_t room) -> long {
            const std::size_t n = std::min({piece, room, text.size() - *offset});
            text.copy(buffer, n, *offset);
            *offset += n;
            return static_cast<long>(n);
        };
    }

private slots:
    void records_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("records");
        QTest::newRow("plain, CRLF, BOM, blank lines") << QByteArray("\xEF\xBB\xBF"
                                                                     "a,b\r\n\r\n  \t\n,c,\n")
                                                       << QStringList{"1: a|b", "4: |c|"};
        QTest::newRow("quotes hold commas and doubled quotes")
            << QByteArray("\"x,y\",\"say \"\"hi\"\"\",\"\"\n") << QStringList{"1: x,y|say \"hi\"|"};
        // A stray quote ends with its line; the next line is the next record.
        QTest::newRow("stray quote")
            << QByteArray("3,\"1200,1,d2535726\n1,0,0,abc\n")
            << QStringList{"1: 3|1200,1,d2535726 [unterminated quoted field]", "2: 1|0|0|abc"};
        QTest::newRow("stray quote with doubled quotes")
            << QByteArray("\"a\"\"b\r\nc\n")
            << QStringList{"1: a\"b [unterminated quoted field]", "2: c"};
        QTest::newRow("quote inside a field")
            << QByteArray("ab\"c,d\ne")
            << QStringList{"1: ab [quote inside an unquoted field]", "2: e"};
        QTest::newRow("text after a closing quote")
            << QByteArray("\"ab\"c,d\n") << QStringList{"1: ab [text after a closing quote]"};
        QTest::newRow("lone CR is data") << QByteArray("a\rb,c") << QStringList{"1: a\rb|c"};
        QTest::newRow("lone CR at the very end is data")
            << QByteArray("a,b\r") << QStringList{"1: a|b\r"};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
        QTest::newRow("only a BOM") << QByteArray("\xEF\xBB\xBF") << QStringList{};
        QTest::newRow("BOM later is data")
            << QByteArray("a\nx\xEF\xBB\xBF") << QStringList{"1: a", "2: x\xEF\xBB\xBF"};
    }
    void records() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, records);
        const std::string input = text.toStdString();

        CsvReader inMemory(input);
        QCOMPARE(readAll(inMemory), records);
        for (std::size_t piece : {1, 2, 3, 7}) {
            std::size_t offset = 0;
            CsvReader streamed(pieces(input, piece, &offset));
            QCOMPARE(readAll(streamed), records);
        }
        std::istringstream stream(input);
        CsvReader fromStream(stream);
        QCOMPARE(readAll(fromStream), records);
    }

    // Lines up to the limit are read whole; a longer one is one "line too long" record with no
    // fields, and the next line is read as usual, through a pipe as from memory.
    void longLines_data() {
        QTest::addColumn<std::size_t>("length");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("tooLong");
        const std::size_t limit = CsvReader::kMaxLineBytes;
        QTest::newRow("at the limit") << limit << "\n" << false;
        QTest::newRow("at the limit, CRLF") << limit << "\r\n" << false;
        QTest::newRow("one over") << limit + 1 << "\n" << true;
        QTest::newRow("one over, CRLF") << limit + 1 << "\r\n" << true;
        QTest::newRow("a megabyte") << std::size_t(1 << 20) << "\n" << true;
        QTest::newRow("four buffers and a bit") << 4 * 4 * limit + 5 << "\n" << true;
    }
    void longLines() {
        QFETCH(std::size_t, length);
        QFETCH(QString, ending);
        QFETCH(bool, tooLong);
        const std::string text =
            "first\n" + std::string(length, 'x') + ending.toStdString() + "last,1\n";
        const QString middle = tooLong ? QStringLiteral("2:  [line too long]")
                                       : "2: " + QString(qsizetype(length), 'x');
        const QStringList expected = {"1: first", middle, "3: last|1"};

        CsvReader inMemory(text);
        QCOMPARE(readAll(inMemory), expected);

        int fds[2];
        QVERIFY(pipe(fds) == 0);
        std::size_t offset = 0;
        // The writer on the other end of the pipe: a thread would do, a child is simpler.
        const pid_t writer = fork();
        if (writer == 0) {
            ::close(fds[0]);
            while (offset < text.size()) {
                const ssize_t n = ::write(fds[1], text.data() + offset,
                                          std::min<std::size_t>(4096, text.size() - offset));
                if (n <= 0)
                    _exit(1);
                offset += static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        ::close(fds[1]);
        CsvReader fromPipe(fds[0]);
        QCOMPARE(readAll(fromPipe), expected);
        QVERIFY(!fromPipe.readFailed());
        ::close(fds[0]);
    }

    // A failed read ends the records there: the half line before it is not one of them.
    void readErrorEndsTheInput() {
        int calls = 0;
        CsvReader reader([&calls](char* buffer, std::size_t room) -> long {
            if (calls++ > 0) {
                errno = EIO;
                return -1;
            }
            const std::string_view text = "a,b\nhalf,a li";
            const std::size_t n = std::min(room, text.size());
            text.copy(buffer, n);
            return static_cast<long>(n);
        });
        QCOMPARE(readAll(reader), QStringList{"1: a|b"});
        QVERIFY(reader.readFailed());
        QCOMPARE(reader.readError(), EIO);
    }

    // Plain records are exactly their fields joined by commas, so they can be copied as they are.
    void plainRecords_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("plain");
        QTest::newRow("digits") << QByteArray("1,200,3,abc") << true;
        QTest::newRow("empty fields") << QByteArray(",,") << true;
        QTest::newRow("quoted") << QByteArray("\"1\",2") << false;
        QTest::newRow("lone CR") << QByteArray("1\r2,3") << false;
        QTest::newRow("malformed") << QByteArray("1,2\"") << false;
    }
    void plainRecords() {
        QFETCH(QByteArray, line);
        QFETCH(bool, plain);
        const std::string text = line.toStdString();
        CsvReader reader(text);
        CsvReader::Record record;
        QVERIFY(reader.next(record));
        QCOMPARE(record.isPlain(), plain);
        QCOMPARE(QByteArray(record.text().data(), qsizetype(record.text().size())), line);
    }
};

QTEST_GUILESS_MAIN(CsvReaderTest)
#include "CsvReaderTest.moc"
