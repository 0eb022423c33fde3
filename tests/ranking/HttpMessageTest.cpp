/*
 * Table-driven tests for multipartBoundary and parseMultipart. QTest runs each _data method first
 * to build named rows, then the test method once per row. boundary pairs a Content-Type header
 * with the boundary expected from it. multipart passes each body to parseMultipart with the
 * boundary "B" and encodes the parts it returns in the same "name=content" string form as the row,
 * so a whole result is checked with one list comparison.
 */
#include "ranking/HttpMessage.h"

#include <QTest>

// The form's multipart/form-data bodies, as browsers send them and as they may come broken.
class HttpMessageTest : public QObject {
    Q_OBJECT

private slots:
    void boundary_data();
    void boundary();
    void multipart_data();
    void multipart();
};

void HttpMessageTest::boundary_data() {
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("boundary"); // empty: none
    QTest::newRow("Chromium") << "multipart/form-data; boundary=----WebKitFormBoundaryAbC123"
                              << "----WebKitFormBoundaryAbC123";
    QTest::newRow("quoted, other case") << "Multipart/Form-Data; charset=utf-8; BOUNDARY=\"a b;c\""
                                        << "a b;c";
    QTest::newRow("url-encoded form") << "application/x-www-form-urlencoded"
                                      << "";
    QTest::newRow("no boundary") << "multipart/form-data"
                                 << "";
    QTest::newRow("empty boundary") << "multipart/form-data; boundary=\"\""
                                    << "";
    // Seventy-one characters is one past the 70 allowed, so this header gives no boundary.
    QTest::newRow("boundary over 70") << "multipart/form-data; boundary=" + QString(71, 'x') << "";
}

void HttpMessageTest::boundary() {
    QFETCH(QString, contentType);
    QFETCH(QString, boundary);
    // An absent boundary becomes "", so it matches rows that expect none.
    const std::optional<std::string> read = multipartBoundary(contentType.toStdString());
    QCOMPARE(read.value_or(""), boundary.toStdString());
}

void HttpMessageTest::multipart_data() {
    QTest::addColumn<QByteArray>("body");
    // "name=content" for each part, a file's as "name[filename]=content"; "refused": none.
    QTest::addColumn<QStringList>("parts");

    // Bytes of every kind, and near misses of the delimiter ("\r\n--B").
    const QByteArray file("\x1f\x8b\r\n-B\x00\xff\n--B\r--B-\r\n-", 20);
    // The second part spells its header in lower case, so header names must match in any case.
    const QByteArray form = "--B\r\nContent-Disposition: form-data; name=\"level\"\r\n\r\n3\r\n"
                            "--B\r\ncontent-disposition: form-data; name=\"replay\"; "
                            "filename=\"game.swr\"\r\nContent-Type: application/octet-stream"
                            "\r\n\r\n" +
                            file + "\r\n--B--\r\n";
    QTest::newRow("a field and a file")
        << form << QStringList{"level=3", "replay[game.swr]=" + QString::fromLatin1(file)};
    QTest::newRow("preamble and epilogue")
        << "ignored\r\n" + form + "ignored too"
        << QStringList{"level=3", "replay[game.swr]=" + QString::fromLatin1(file)};
    // An empty filename still makes a file part, with an empty name in brackets and empty content.
    QTest::newRow("no file chosen") << QByteArray("--B\r\nContent-Disposition: form-data; "
                                                  "name=\"replay\"; filename=\"\"\r\n\r\n\r\n--B--")
                                    << QStringList{"replay[]="};
    QTest::newRow("escaped quote in a name")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"a\\\"b\"\r\n\r\nx\r\n--B--")
        << QStringList{"a\"b=x"};
    // A closing delimiter with no parts before it is accepted and gives an empty list, not a
    // refusal.
    QTest::newRow("no parts") << QByteArray("--B--\r\n") << QStringList{};

    const QStringList refused{"refused"};
    QTest::newRow("no closing delimiter")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx") << refused;
    QTest::newRow("no delimiter at all") << QByteArray("level=3&score=100") << refused;
    QTest::newRow("a part without a name")
        << QByteArray("--B\r\nContent-Disposition: form-data\r\n\r\nx\r\n--B--") << refused;
    QTest::newRow("a part without headers") << QByteArray("--B\r\n\r\nx\r\n--B--") << refused;
    QTest::newRow("not form-data")
        << QByteArray("--B\r\nContent-Disposition: attachment; name=\"a\"\r\n\r\nx\r\n--B--")
        << refused;
    QTest::newRow("a quote that does not end")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"a\r\n\r\nx\r\n--B--")
        << refused;
    QTest::newRow("a header line without a colon")
        << QByteArray("--B\r\nContent-Disposition: form-data; name=a\r\nbroken\r\n\r\nx\r\n--B--")
        << refused;
    // After a delimiter, only a line end or "--" may follow; "x" there makes the whole body fail.
    QTest::newRow("text after a delimiter") << QByteArray("--Bx\r\n--B--") << refused;
    QByteArray many;
    // Using <= runs kMaxFormParts + 1 times, one part over the limit.
    for (std::size_t i = 0; i <= kMaxFormParts; ++i)
        many += "--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx\r\n";
    QTest::newRow("too many parts") << many + "--B--" << refused;
}

void HttpMessageTest::multipart() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, parts);
    const std::optional<std::vector<FormPart>> read =
        parseMultipart("B", std::string_view(body.constData(), std::size_t(body.size())));
    // The one-item list {"refused"} marks rows where parsing must fail; other rows must parse.
    if (parts == QStringList{"refused"}) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QStringList got;
    // Each part is written back as its row was: "name=content", or "name[filename]=content" for a
    // file part.
    for (const FormPart& part : *read)
        got << QString::fromStdString(part.name) +
                   (part.isFile ? "[" + QString::fromStdString(part.filename) + "]" : "") + "=" +
                   QString::fromLatin1(part.content.data(), qsizetype(part.content.size()));
    QCOMPARE(got, parts);
}

QTEST_GUILESS_MAIN(HttpMessageTest)
#include "HttpMessageTest.moc"
