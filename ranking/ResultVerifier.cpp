/*
 * Checks a handed-in result in stages: the text fields are parsed into level, score, erased count
 * and a name, then the code is matched against those numbers, then the score is tested for
 * plausibility. The field-based verify feeds the Submission-based one, so both share the last two
 * checks. The first step that fails decides the verdict; parse failures also record which field
 * and why. verdictName turns a verdict into a lowercase word.
 */
#include "ranking/ResultVerifier.h"

#include "common/GameRules.h"
#include "common/ResultCheck.h"
#include "common/ScorePlausibility.h"

#include <algorithm>

#include <QList>
#include <QString>
#include <QStringDecoder>

namespace {

// Whether a character shows on its own: not a space, not a format character (zero-width
// space and joiners, direction marks), not a combining mark with nothing to combine with and
// not one of the fillers that print as nothing (Hangul fillers, the blank Braille pattern).
bool isVisible(char32_t c) {
    // These fillers are refused by code point first, since their categories would pass the test
    // below as visible.
    switch (c) {
    case 0x115F:
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x2800:
        return false;
    default:
        break;
    }
    if (QChar::isSpace(c))
        return false;
    // Unassigned code points count as invisible too, so a name made only of them is refused.
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Other_Control:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

} // namespace

bool ResultVerifier::readName(std::string_view text, std::string* name, std::string* reason) {
    // The whole text is decoded at once; any malformed byte sequence sets the error flag and
    // refuses the name before other checks.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    if (decoder.hasError()) {
        *reason = "name is not UTF-8 text";
        return false;
    }
    // Trimming and NFC come before counting, so "e" followed by a combining acute counts as one
    // character.
    decoded = decoded.trimmed().normalized(QString::NormalizationForm_C);
    // Counts code points rather than UTF-16 units: a character beyond the BMP is counted once, at
    // its high surrogate.
    int length = 0;
    for (const QChar c : std::as_const(decoded)) {
        if (c.isLowSurrogate())
            continue; // the second half of a character beyond the BMP
        ++length;
        const QChar::Category category = c.category();
        // Line and paragraph separators are refused with controls; ordinary spaces inside a name
        // are allowed.
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph) {
            *reason = "name holds a control character";
            return false;
        }
    }
    // Checks run empty, then invisible, then too long, so an overlong name of only zero-width
    // characters is reported as having no visible character.
    if (length == 0) {
        *reason = "name is empty";
        return false;
    }
    const QList<uint> characters = decoded.toUcs4();
    if (std::none_of(characters.begin(), characters.end(),
                     [](uint c) { return isVisible(char32_t(c)); })) {
        *reason = "name has no visible character";
        return false;
    }
    if (length > kMaxNameLength) {
        *reason = "name is longer than " + std::to_string(kMaxNameLength) + " characters";
        return false;
    }
    *name = decoded.toStdString();
    return true;
}

ResultVerifier::Outcome ResultVerifier::verify(const Fields& fields) {
    Outcome outcome;
    Submission& result = outcome.result;
    // Each helper sets the field before reading it, so when the chain stops, outcome.field names
    // the first field that failed.
    const auto number = [&](const char* field, std::string_view text, int min, int max,
                            int* value) {
        outcome.field = field;
        return ResultCheck::readNumber(field, text, min, max, value, &outcome.reason);
    };
    const auto name = [&](std::string_view text) {
        outcome.field = "name";
        return readName(text, &result.name, &outcome.reason);
    };
    // Short-circuits in order level, score, erased, name; fields after a failure are not parsed.
    const bool readable =
        number("level", fields.level, GameRules::kMinLevel, GameRules::kMaxLevel, &result.level) &&
        number("score", fields.score, ResultCheck::kMinScore, ResultCheck::kMaxScore,
               &result.score) &&
        number("erased", fields.erased, ResultCheck::kMinErased, ResultCheck::kMaxErased,
               &result.erased) &&
        name(fields.name);
    if (!readable) {
        outcome.verdict = Verdict::Invalid;
        // Cleared so an Invalid outcome carries no half-parsed values.
        outcome.result = {};
        return outcome;
    }
    // The code is not checked here; the Submission overload matches it against the numbers.
    result.code = std::string(fields.code);
    Submission kept = std::move(result);
    return verify(kept);
}

ResultVerifier::Outcome ResultVerifier::verify(const Submission& result) {
    Outcome outcome;
    outcome.result = result;
    // A mismatched code is Wrong with no reason text; plausibility is only judged for matching
    // codes.
    if (!ResultCheck::codeMatches(result.level, result.score, result.erased, result.code)) {
        outcome.verdict = Verdict::Wrong;
        return outcome;
    }
    // A returned reason means implausible; no value means the score passes.
    if (std::optional<std::string> reason =
            ScorePlausibility::Check(result.level, result.score, result.erased)) {
        outcome.verdict = Verdict::Implausible;
        outcome.reason = std::move(*reason);
        return outcome;
    }
    outcome.verdict = Verdict::Ok;
    return outcome;
}

const char* ResultVerifier::verdictName(Verdict verdict) {
    switch (verdict) {
    case Verdict::Ok:
        return "ok";
    case Verdict::Wrong:
        return "wrong";
    case Verdict::Implausible:
        return "implausible";
    case Verdict::Invalid:
        // Invalid, and any value outside the enumeration, fall through to "invalid".
        break;
    }
    return "invalid";
}
