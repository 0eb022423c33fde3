/*
 * Runs the hand-in dialog as a small state machine. The constructor fills in the summary, the name
 * field and the board link, then sets Ready. OnSend saves a changed name and starts ResultSender,
 * which moves the dialog to Sending. The sender's finished signal reaches finished(), which
 * records each verdict in the sent log and hands the outcome to showOutcome. showOutcome chooses
 * Done or Retry and takes the status text from describe(). m_note holds local write failures and
 * is shown under every status until the next send clears it.
 */
#include "game/dialogs/SendResultDialog.h"

#include "common/LevelNames.h"
#include "game/core/ResultSender.h"
#include "game/core/ResultsLog.h"
#include "game/core/SentLog.h"
#include "game/core/SinkwinConf.h"
#include "game/res/SendResultTemplate.h"
#include "platform/CStaticLink.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <cstdio>

namespace {

// The longest name a ranking takes.
constexpr int kMaxNameLength = 20;

// The standings as the ranking's board marks them.
QString standingName(const QString& standing) {
    // Known standings get the board's marker; any other value is shown exactly as the ranking sent
    // it.
    if (standing == QLatin1String("live"))
        return QStringLiteral("◎ライブ");
    if (standing == QLatin1String("verified"))
        return QStringLiteral("○検証");
    if (standing == QLatin1String("unverified"))
        return QStringLiteral("△申告");
    return standing;
}

// "ふつうで 3位 (ライブ)", or what of it the ranking said.
QString placeText(const SendOutcome& outcome, int level) {
    QString text;
    // Each part is optional: a rank of 0 or less drops the place, and an empty standing drops the
    // brackets. Rank 3 with standing "live" gives the level's name followed by "で 3位 (◎ライブ)". The
    // standing alone gives "(◎ライブ)", and neither part gives an empty string, which describe() then
    // leaves off.
    if (outcome.rank > 0)
        text = QStringLiteral("%1で %2位").arg(LevelNames::name(level)).arg(outcome.rank);
    if (!outcome.standing.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) +
                QStringLiteral("(%1)").arg(standingName(outcome.standing));
    return text;
}

// Why the ranking refused, in the player's words where we know the verdict.
QString refusalText(const QString& verdict) {
    // Only the first colon splits the verdict. "invalid: bad replay" gives kind "invalid" and
    // detail " (bad replay)", while "mismatch" alone has no detail. Kinds whose message has no
    // detail drop the reason, and an unknown kind is shown whole.
    const qsizetype colon = verdict.indexOf(u':');
    const QString kind = (colon < 0 ? verdict : verdict.left(colon)).trimmed();
    const QString reason = colon < 0 ? QString() : verdict.mid(colon + 1).trimmed();
    const QString detail = reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason);
    if (kind == QLatin1String("mismatch"))
        return QStringLiteral("リプレイのゲームが、この結果になりません。");
    if (kind == QLatin1String("invalid"))
        return QStringLiteral("リプレイか結果が正しくありません") + detail + u'。';
    if (kind == QLatin1String("unverified"))
        return QStringLiteral("このランキングはリプレイで確かめられる結果だけを受け付けます。");
    if (kind == QLatin1String("ticket"))
        return QStringLiteral("ゲームチケットが使えません") + detail + u'。';
    if (kind == QLatin1String("wrong"))
        return QStringLiteral("パスワードが違います。");
    if (kind == QLatin1String("implausible"))
        return QStringLiteral("この結果になるゲームはありえません") + detail + u'。';
    if (kind == QLatin1String("copied"))
        return QStringLiteral("このゲームは別の名前でもう載っています。");
    return verdict + u'。';
}

// Appended to the messages for rate limits, server errors, unexpected replies, no connection and
// timeouts.
const QString kLater = QStringLiteral("結果は記録に残っているので、あとでもう一度送れます。");

} // namespace

SendResultDialog::SendResultDialog(const HandIn& game, const QString& ranking, QWidget* parent)
    : TemplateDialog(sendResultTemplate(), parent), m_game(game), m_ranking(ranking),
      m_sender(new ResultSender(this)), m_link(new CStaticLink(QString(), true)) {
    using namespace SendResultIds;
    setControlText(kSummary, QStringLiteral("%1　%2点　消したダイアログ %3個")
                                 .arg(LevelNames::name(game.level))
                                 .arg(game.score)
                                 .arg(game.erased));
    auto* name = control<QLineEdit>(kName);
    // Both the field and the remembered name are capped at kMaxNameLength, so a longer stored name
    // shows only its first 20 characters.
    name->setMaxLength(kMaxNameLength);
    name->setText(SinkwinConf::playerName().left(kMaxNameLength));
    // The status reads like text on the dialog, and can be selected and copied.
    auto* status = control<QPlainTextEdit>(kStatus);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    status->setFrameStyle(QFrame::NoFrame);
    status->document()->setDocumentMargin(0);
    status->setBackgroundRole(QPalette::Window);
    status->viewport()->setAutoFillBackground(false);
    status->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    status->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    status->setFocusPolicy(Qt::ClickFocus);
    m_link->SubclassDlgItem(kBoard, this); // the label owns it from now on
    // The link starts at the ranking's board for the game's level; showOutcome replaces it when a
    // reply carries its own board address.
    setBoard(RankingApi::boardUrl(ranking, game.level));

    connect(this, &TemplateDialog::buttonClicked, this, [this](int id) {
        if (id == SendResultIds::kSend)
            OnSend();
    });
    connect(m_sender, &ResultSender::finished, this, &SendResultDialog::finished);
    // This initial Ready enables 送る and leaves the name editable.
    setState(State::Ready, QStringLiteral("名前を入れて「送る」を押してください。"));
    (name->text().isEmpty() ? static_cast<QWidget*>(name) : control(kSend))->setFocus();
}

SendResultDialog::~SendResultDialog() {
    // A reply the sender drops as it goes must not reach a half-destroyed dialog.
    disconnect(m_sender, nullptr, this, nullptr);
}

QString SendResultDialog::status() const {
    return controlText(SendResultIds::kStatus);
}

void SendResultDialog::setState(State state, const QString& status) {
    m_state = state;
    // When m_note is set it goes on its own line under every status, so a failed name or log write
    // stays visible through later states.
    setControlText(SendResultIds::kStatus,
                   m_note.isEmpty() ? status : status + QStringLiteral("\n") + m_note);
    auto* send = control<QPushButton>(SendResultIds::kSend);
    // Sending and Done disable 送る and lock the name, which together with OnSend's guard keeps a
    // second attempt from starting.
    send->setEnabled(state == State::Ready || state == State::Retry);
    control<QLineEdit>(SendResultIds::kName)
        ->setReadOnly(state != State::Ready && state != State::Retry);
    // After a verdict the focus moves to the Cancel button.
    if (state == State::Done)
        control(tpl::IDCANCEL)->setFocus();
}

void SendResultDialog::setBoard(const QUrl& url) {
    m_board = url;
    m_link->setUrl(url.toString());
}

void SendResultDialog::OnSend() {
    // Outside Ready and Retry a call does nothing, so a call while Sending cannot start a second
    // attempt.
    if (m_state != State::Ready && m_state != State::Retry)
        return;
    auto* field = control<QLineEdit>(SendResultIds::kName);
    const QString name = field->text().trimmed();
    if (name.isEmpty()) {
        // An empty or all-blank name keeps the current state and only changes the prompt.
        setState(m_state, QStringLiteral("名前を入れてください。"));
        field->setFocus();
        return;
    }
    // Cleared for each attempt, so earlier failures do not carry over.
    m_note.clear();
    if (name != SinkwinConf::playerName()) {
        // The name is saved only when it changed; a failed save is reported but does not stop the
        // send.
        if (const QString problem = SinkwinConf::setPlayerName(name); !problem.isEmpty()) {
            std::fprintf(stderr, "sinkwin: the name could not be remembered: %s\n",
                         qPrintable(problem));
            m_note = QStringLiteral("(名前を覚えておけませんでした: %1)").arg(problem);
        }
    }
    m_sender->send(m_ranking, m_game, name);
    setState(State::Sending, QStringLiteral("送っています…"));
}

void SendResultDialog::finished(const SendOutcome& outcome) {
    // A cancelled attempt is neither logged nor shown.
    if (outcome.kind == SendOutcome::Kind::Cancelled)
        return;
    if (outcome.isVerdict()) {
        // The sent log lives beside the default results log, and only outcomes for which
        // isVerdict() holds are recorded there.
        const SentLog log(SentLog::besideLog(ResultsLog::defaultPath()));
        if (const QString problem = log.append(SentRecord::of(m_game, m_ranking, outcome),
                                               QDateTime::currentDateTime());
            !problem.isEmpty()) {
            std::fprintf(stderr, "sinkwin: what the ranking said could not be kept: %s\n",
                         qPrintable(problem));
            // A log failure goes under any name failure, each on its own line.
            m_note += (m_note.isEmpty() ? QString() : QStringLiteral("\n")) +
                      QStringLiteral("(送った記録を書けませんでした: %1)").arg(problem);
        }
    }
    showOutcome(outcome);
}

void SendResultDialog::showOutcome(const SendOutcome& outcome) {
    // When the reply's board URL is invalid, the current link stays.
    if (outcome.board.isValid())
        setBoard(outcome.board);
    // Verdicts give Done; anything else gives Retry, which leaves 送る enabled. timeout() is divided
    // by 1000, so 15000 shows as 15 seconds and 1500 truncates to 1.
    setState(outcome.isVerdict() ? State::Done : State::Retry,
             describe(outcome, m_game.level, m_sender->timeout() / 1000));
}

QString SendResultDialog::describe(const SendOutcome& outcome, int level, int timeoutSeconds) {
    using Kind = SendOutcome::Kind;
    const QString place = placeText(outcome, level);
    switch (outcome.kind) {
    case Kind::Stored:
        return QStringLiteral("ランキングに載りました！") +
               (place.isEmpty() ? QString() : QStringLiteral("\n") + place);
    case Kind::Duplicate:
        return QStringLiteral("この結果は前に送ってあります。") +
               (place.isEmpty() ? QString() : QStringLiteral("\n") + place);
    case Kind::Refused:
        return QStringLiteral("受け付けられませんでした: ") + refusalText(outcome.verdict);
    case Kind::RateLimited:
        // A positive retryAfter names the wait, e.g. 30 gives "30秒ほど待って"; zero or less falls back
        // to an unspecified wait.
        return (outcome.retryAfter > 0
                    ? QStringLiteral("送る回数が多すぎます。%1秒ほど待ってから送ってください。")
                          .arg(outcome.retryAfter)
                    : QStringLiteral("送る回数が多すぎます。しばらく待ってから送ってください。")) +
               kLater;
    case Kind::ServerError:
        return QStringLiteral("ランキングのサーバーが、今は受け付けられません (HTTP %1)。")
                   .arg(outcome.status) +
               kLater;
    case Kind::Unexpected:
        return QStringLiteral("ランキングから思わぬ返事がありました (%1)。ranking_url "
                              "を確かめてください。")
                   .arg(outcome.detail) +
               kLater;
    case Kind::NoConnection:
        return QStringLiteral("ランキングにつながりません (%1)。").arg(outcome.detail) + kLater;
    case Kind::TimedOut:
        return QStringLiteral("ランキングから%1秒待っても返事がありません。").arg(timeoutSeconds) +
               kLater;
    // Cancelled gets empty text, which finished() never asks for since it returns before this
    // point.
    case Kind::Cancelled:
        break;
    }
    return {};
}

void SendResultDialog::reject() {
    // Cancelling before closing gives up any attempt under way; finished() ignores a Cancelled
    // outcome.
    m_sender->cancel();
    TemplateDialog::reject();
}
