/*
 * Runs table-driven tests of a result verifier. verify takes five texts (level, score, erased
 * count, code, name) and returns a verdict; for Invalid or Implausible it also names the field and
 * gives a non-empty reason. The rows show that a mismatched code decides before plausibility, and
 * that name length counts characters rather than bytes or UTF-16 units. readName is tested on raw
 * bytes: it returns the name as stored (trimmed, composed) or refuses with a reason.
 */
#include "ranking/ResultVerifier.h"
#include "common/ScoreCode.h"

#include <QTest>

using Verdict = ResultVerifier::Verdict;
// Registers the Verdict enum so it can be a QTest column and a QFETCH type.
Q_DECLARE_METATYPE(Verdict)

class ResultVerifierTest : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void storedName_data();
    void storedName();
};

void ResultVerifierTest::verdicts_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("score");
    QTest::addColumn<QString>("erased");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("field"); // the field an invalid result is refused for

    // The code ScoreCode makes for level 3, score 6000, erased 10. Rows that change the numbers
    // but keep this code test a code that no longer matches.
    const QString real = QString::fromStdString(ScoreCode(3, 6000, 10));
    // Each of these is one UTF-16 unit but three UTF-8 bytes, so 20 passing shows the limit is not
    // on bytes.
    const QString twenty = QString(20, QChar(0x3042));                        // あ x 20
    // Each emoji is two UTF-16 units and four UTF-8 bytes. Twenty still pass, so the limit counts
    // characters.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(20); // 4-byte chars
    QTest::newRow("real result") << "3"
                                 << "6000"
                                 << "10" << real << "ゆうこ" << Verdict::Ok << "";
    QTest::newRow("numbers with spaces around them, as the checker reads them")
        << " 3"
        << "6000 "
        << "10" << real << "ゆうこ" << Verdict::Ok << "";
    QTest::newRow("a sign is not a digit, as in the checker")
        << "3"
        << "+6000"
        << "10" << real << "x" << Verdict::Invalid << "score";
    QTest::newRow("code of another result") << "3"
                                            << "6100"
                                            << "10" << real << "x" << Verdict::Wrong << "";
    // The code is compared as written: its upper-case form counts as another code.
    QTest::newRow("code in capitals") << "3"
                                      << "6000"
                                      << "10" << real.toUpper() << "x" << Verdict::Wrong << "";
    QTest::newRow("no code") << "3"
                             << "6000"
                             << "10"
                             << ""
                             << "x" << Verdict::Wrong << "";
    // The code's text joins the numbers without a separator: 3|60001|0 reads as 3|6000|10.
    QTest::newRow("real code, impossible result")
        << "3"
        << "60001"
        << "0" << real << "x" << Verdict::Implausible << "";
    QTest::newRow("impossible result, wrong code: the code decides first")
        << "3"
        << "60001"
        << "0"
        << "00000000"
        << "x" << Verdict::Wrong << "";
    // Levels start at 1, so 0 is refused, and so is an empty level.
    QTest::newRow("level 0") << "0"
                             << "6000"
                             << "10" << real << "x" << Verdict::Invalid << "level";
    QTest::newRow("level missing") << ""
                                   << "6000"
                                   << "10" << real << "x" << Verdict::Invalid << "level";
    QTest::newRow("score not a number") << "3"
                                        << "6e3"
                                        << "10" << real << "x" << Verdict::Invalid << "score";
    // 100001 erased dialogs is outside the accepted range.
    QTest::newRow("erased out of range") << "3"
                                         << "6000"
                                         << "100001" << real << "x" << Verdict::Invalid << "erased";
    QTest::newRow("empty name") << "3"
                                << "6000"
                                << "10" << real << "" << Verdict::Invalid << "name";
    // U+3000, the ideographic space, counts as blank just as an ASCII space does.
    QTest::newRow("blank name") << "3"
                                << "6000"
                                << "10" << real << QString::fromUtf8(" \u3000 ") << Verdict::Invalid
                                << "name";
    QTest::newRow("20 characters") << "3"
                                   << "6000"
                                   << "10" << real << twenty << Verdict::Ok << "";
    QTest::newRow("21 characters") << "3"
                                   << "6000"
                                   << "10" << real << twenty + "x" << Verdict::Invalid << "name";
    QTest::newRow("20 characters beyond the BMP") << "3"
                                                  << "6000"
                                                  << "10" << real << emoji << Verdict::Ok << "";
    QTest::newRow("21 characters beyond the BMP")
        << "3"
        << "6000"
        << "10" << real << emoji + "x" << Verdict::Invalid << "name";
    QTest::newRow("tab in the name") << "3"
                                     << "6000"
                                     << "10" << real << "a\tb" << Verdict::Invalid << "name";
    QTest::newRow("line break in the name") << "3"
                                            << "6000"
                                            << "10" << real << "a\nb" << Verdict::Invalid << "name";
    // U+0085 is a C1 control (next line). It is refused like the C0 tab and line feed above.
    QTest::newRow("C1 control in the name")
        << "3"
        << "6000"
        << "10" << real << QString("a") + QChar(0x85) + "b" << Verdict::Invalid << "name";
    QTest::newRow("markup and a right-to-left mark are just text")
        << "3"
        << "6000"
        << "10" << real << QString::fromUtf8("<script>\u202E\"'&") << Verdict::Ok << "";
}

void ResultVerifierTest::verdicts() {
    QFETCH(QString, level);
    QFETCH(QString, score);
    QFETCH(QString, erased);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(Verdict, verdict);
    QFETCH(QString, field);
    // toStdString turns each QString into UTF-8 bytes, which are what the verifier reads.
    const std::string texts[] = {level.toStdString(), score.toStdString(), erased.toStdString(),
                                 code.toStdString(), name.toStdString()};
    const ResultVerifier::Outcome outcome =
        ResultVerifier::verify({texts[0], texts[1], texts[2], texts[3], texts[4]});
    QCOMPARE(outcome.verdict, verdict);
    // Invalid and Implausible name a field and give a reason. Ok and Wrong carry the result, whose
    // code must be the one sent.
    if (verdict == Verdict::Invalid || verdict == Verdict::Implausible) {
        QCOMPARE(QString::fromStdString(outcome.field), field);
        QVERIFY(!outcome.reason.empty());
    } else {
        QCOMPARE(outcome.result.code, texts[3]);
    }
}

void ResultVerifierTest::storedName_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("stored"); // empty: refused
    // A leading U+3000 (bytes E3 80 80) and a space, plus a trailing tab, are all trimmed.
    QTest::newRow("trimmed, ideographic space too")
        << QByteArray("\xE3\x80\x80 yuko \t") << QByteArray("yuko");
    // "e" followed by a combining acute accent is stored as the single precomposed é (C3 A9).
    QTest::newRow("composed (NFC)") << QByteArray("e\xCC\x81") << QByteArray("\xC3\xA9");
    // FF and FE can never occur in UTF-8, so the bytes are refused.
    QTest::newRow("not UTF-8") << QByteArray("\xFF\xFEname") << QByteArray();
    // ED A0 80 would encode U+D800, a surrogate, which UTF-8 does not allow.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QByteArray();
    // The length 3 keeps the NUL inside the array instead of ending the string there.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray();
    // Names that show nothing: each alone is refused, beside a visible character it stays.
    const char* invisible[][2] = {
        {"zero-width space", "\u200B"},
        {"Hangul filler", "\u3164"},
        {"halfwidth Hangul filler", "\uFFA0"},
        {"Hangul choseong filler", "\u115F"},
        {"blank Braille pattern", "\u2800"},
        {"word joiner", "\u2060"},
        {"soft hyphen", "\u00AD"},
        {"variation selector", "\uFE0F"},
        {"combining grave", "\u0300"},
        {"tag space", "\U000E0020"},
        {"left-to-right mark", "\u200E"},
    };
    // Each invisible character gives two rows. Written twice and alone, the name is refused. After
    // an "x", the name is stored unchanged, so the character is not stripped.
    for (const auto& [what, character] : invisible) {
        const QByteArray text(character);
        QTest::addRow("only %s", what) << text + text << QByteArray();
        QTest::addRow("%s beside a letter", what) << "x" + text << "x" + text;
    }
}

void ResultVerifierTest::storedName() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, stored);
    std::string name, reason;
    // Passing the size keeps an embedded NUL in the view.
    const bool read =
        ResultVerifier::readName(std::string_view(given.data(), given.size()), &name, &reason);
    // The read succeeds exactly when the row expects a stored name.
    QCOMPARE(read, !stored.isEmpty());
    if (read)
        QCOMPARE(QByteArray::fromStdString(name), stored);
    else
        QVERIFY(!reason.empty());
}

QTEST_GUILESS_MAIN(ResultVerifierTest)
#include "ResultVerifierTest.moc"
