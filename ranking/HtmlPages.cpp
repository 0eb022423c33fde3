/*
 * Builds the ranking site's HTML as strings: a level's board (tabs, name search, table, pager),
 * the submission form, the answer to a submission and a plain notice. Each of these four goes
 * through page(), which wraps the body in the shared head, inline style, icon data URI and footer.
 * Board links come from boardUrl and are escaped by boardLink before they go into attributes. Text
 * from users (names, searched names, form values, reasons) is HTML-escaped, while fixed strings,
 * numbers and level names go in as they are.
 */
#include "ranking/HtmlPages.h"

#include "common/GameRules.h"
#include "common/LevelNames.h"
#include "common/ResultCheck.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

namespace HtmlPages {
namespace {

// Goes in raw, unescaped, in every page's title and caption, so it must stay free of markup
// characters.
constexpr char kTitle[] = "シンクウィン インターネットランキング";

// The look of the game's dialogs: grey faces with bevelled edges, a navy caption.
constexpr char kStyle[] = R"css(
*{box-sizing:border-box}
body{margin:0;background:#008080;color:#000;font-family:"IPAPGothic","IPAGothic","MS PGothic",
"Hiragino Kaku Gothic ProN","Noto Sans CJK JP","Yu Gothic",sans-serif;font-size:16px;line-height:1.5}
a{color:#000080}
.window{max-width:780px;margin:24px auto;background:#c0c0c0;padding:3px;border:2px solid;
border-color:#dfdfdf #000 #000 #dfdfdf;box-shadow:inset 1px 1px #fff,inset -1px -1px #808080}
.caption{display:flex;align-items:center;gap:6px;padding:3px 6px;color:#fff;font-weight:bold;
background:linear-gradient(90deg,#000080,#1084d0)}
.caption img{width:20px;height:20px}
.caption a{color:#fff;text-decoration:none}
.content{padding:12px 14px}
h1{font-size:1.25em;margin:.2em 0 .6em}
.lead{margin:0 0 .8em;font-weight:bold;color:#800000}
.tabs{display:flex;flex-wrap:wrap;gap:2px;padding-left:4px;position:relative;z-index:1}
.tabs a{display:block;padding:4px 10px;color:#000;text-decoration:none;background:#c0c0c0;
border:2px solid;border-color:#fff #000 #c0c0c0 #fff;border-radius:4px 4px 0 0;margin-top:3px}
.tabs a.current{margin-top:0;padding-bottom:7px;margin-bottom:-2px;font-weight:bold}
.panel{border:2px solid;border-color:#fff #000 #000 #fff;padding:10px;margin-bottom:12px}
.sunken{background:#fff;border:2px solid;border-color:#808080 #fff #fff #808080;overflow-x:auto}
table{width:100%;border-collapse:collapse}
th{background:#c0c0c0;font-weight:normal;padding:3px 6px;border:1px solid;
border-color:#fff #808080 #808080 #fff;white-space:nowrap}
td{padding:4px 6px;border-bottom:1px solid #e4e4e4}
td.name{word-break:break-all;min-width:6em}
.num{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.when{white-space:nowrap}
td.when{color:#404040;font-size:.9em}
tr.mark td{background:#ffff80}
.proof{white-space:nowrap;font-size:.9em}
a.proof.live{color:#b00000;font-weight:bold}
span.proof{color:#606060}
.legend{font-size:.8em;color:#404040;margin:.6em 0 0}
.nowrap{white-space:nowrap}
tr.top1 .rank{font-weight:bold;color:#b00000}
.empty{padding:1.2em;text-align:center}
.pager{display:flex;justify-content:space-between;align-items:center;gap:8px;margin-top:8px}
.button,button{display:inline-block;font:inherit;color:#000;text-decoration:none;cursor:pointer;
background:#c0c0c0;padding:4px 16px;border:2px solid;border-color:#fff #000 #000 #fff;
box-shadow:inset -1px -1px #808080}
.button:active,button:active{border-color:#000 #fff #fff #000;box-shadow:inset 1px 1px #808080}
.button.off{color:#808080;pointer-events:none;text-shadow:1px 1px #fff}
input,select{font:inherit;padding:3px 4px;background:#fff;border:2px solid;
border-color:#808080 #fff #fff #808080;min-width:0}
form.find{display:flex;flex-wrap:wrap;gap:6px;align-items:center;margin:0}
form.find input{flex:1 1 10em}
.fields{display:grid;grid-template-columns:max-content minmax(0,22em);gap:8px 10px;
align-items:center}
.fields input,.fields select{width:100%}
.actions{margin-top:12px;display:flex;gap:8px;flex-wrap:wrap}
.verdict{display:flex;gap:12px;align-items:center;font-size:1.15em;font-weight:bold}
.verdict .face{font-size:1.6em;white-space:nowrap}
.verdict.bad{color:#a00000}
.reason{font-size:.85em;color:#404040;font-weight:normal;margin:.3em 0 0}
.note{font-size:.9em;margin:.5em 0 0}
footer{max-width:780px;margin:0 auto 24px;color:#fff;font-size:.8em;text-align:center}
@media (max-width:560px){
body{font-size:15px}
.window{margin:0;border-width:0 0 2px}
.content{padding:8px}
.when{display:none}
td,th{padding:3px 4px}
.fields{grid-template-columns:1fr}
.tabs{gap:1px;padding-left:0}
.tabs a{padding:4px 5px;font-size:.85em}
}
)css";

// Qt's toHtmlEscaped turns <, > and & into entities, and the double quote too. Every attribute
// here is double-quoted, which is why a single quote is left as it is. Bytes that are not valid
// UTF-8 come back as replacement characters.
std::string escaped(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toHtmlEscaped().toStdString();
}

// A player's name: escaped, and isolated so that right-to-left marks in it stay inside it.
std::string nameHtml(const std::string& name) {
    return "<bdi>" + escaped(name) + "</bdi>";
}

std::string levelName(int level) {
    return LevelNames::name(level).toStdString();
}

std::string number(long long value) {
    return std::to_string(value);
}

// Digits grouped by thousands, as scores are read.
std::string grouped(long long value) {
    const std::string digits = std::to_string(value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it, but never
        // right after a minus sign. For "-123456" (7 chars), i=1 leaves 6 digits but follows '-',
        // so it gets no comma, and i=4 leaves 3, giving -123,456.
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-')
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string handedIn(std::int64_t seconds) {
    // Without a time spec the time is shown in the server process's local time zone.
    return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm").toStdString();
}

const std::string& iconUri() {
    // The lambda runs on the first call only. Concurrent first calls wait for that one
    // initialisation, and the URI is then kept for the process. If the resource cannot be opened,
    // readAll gives nothing and the URI carries an empty image.
    static const std::string uri = [] {
        QFile icon(":/ranking/icon.svg"); // the game's program icon
        icon.open(QIODevice::ReadOnly);
        // The icon is inlined so that a page needs no second request for it. Each page uses the
        // URI twice, as its favicon and in the caption.
        return "data:image/svg+xml;base64," + icon.readAll().toBase64().toStdString();
    }();
    return uri;
}

// A link to one of the board's pages, with the entry to mark, as an attribute's value.
std::string boardLink(int level, int page = 1, std::int64_t highlight = 0) {
    // The '&' between query parameters must become "&amp;" inside an href, so /?level=3&page=2 is
    // written /?level=3&amp;page=2.
    return escaped(boardUrl(level, page, highlight));
}

std::string page(const std::string& title, const std::string& body) {
    std::string html;
    // Reserves room for the frame, the style and the icon ahead of the body, so that appending
    // rarely reallocates.
    html.reserve(8192 + body.size());
    html += "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            "<title>";
    // The title goes in as given: callers escape what needs it, as notice() does.
    html += title;
    html += "</title><link rel=\"icon\" href=\"" + iconUri() + "\"><style>";
    html += kStyle;
    html += "</style></head><body><div class=\"window\"><div class=\"caption\"><img src=\"" +
            iconUri() + "\" alt=\"\"><a href=\"/\">";
    html += kTitle;
    html += "</a></div><div class=\"content\">";
    html += body;
    html +=
        "</div></div><footer>シンクウィン (@o@) — 結果はスコアチェッカと同じ方法で確かめています"
        "</footer></body></html>\n";
    return html;
}

std::string tabs(int current) {
    std::string html = "<nav class=\"tabs\" aria-label=\"レベル\">";
    // One tab for each level from kMinLevel to kMaxLevel inclusive. The current one is marked both
    // for the style and, with aria-current, for screen readers.
    for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level) {
        html += "<a href=\"" + boardLink(level) + "\"";
        if (level == current)
            html += " class=\"current\" aria-current=\"page\"";
        html += ">" + levelName(level) + "</a>";
    }
    return html + "</nav>";
}

// An entry's standing as a mark; the marks of entries with a replay link it.
std::string proof(const BoardEntry& entry) {
    // The switch has no default case. Live and Verified return a link to the replay download, and
    // Unverified breaks out to the plain span. The replay URL holds only digits and slashes, so it
    // is not escaped.
    switch (entry.standing) {
    case Standing::Live:
        return "<a class=\"proof live\" href=\"" + replayUrl(entry.id) +
               "\" title=\"ライブ: リプレイをダウンロード\">◎ライブ</a>";
    case Standing::Verified:
        return "<a class=\"proof\" href=\"" + replayUrl(entry.id) +
               "\" title=\"検証済み: リプレイをダウンロード\">○検証</a>";
    case Standing::Unverified:
        break;
    }
    return "<span class=\"proof\" title=\"パスワードだけの結果 (リプレイなし)\">△申告</span>";
}

constexpr char kLegend[] =
    "<p class=\"legend\">◎ライブ: このランキングが配った種から、その時間内に遊ばれたゲーム　"
    "○検証: リプレイでゲームを確かめた結果　△申告: パスワードだけの結果 (リプレイなし)。"
    "順位は得点の順で、印は順位を変えません。◎と○からリプレイ (.swr) をダウンロードでき、"
    "<span class=\"nowrap\">sinkwin --watch</span> で見たり "
    "<span class=\"nowrap\">sinkwin-check --replay</span> で確かめたりできます。</p>";

std::string rows(const std::vector<BoardEntry>& entries, std::int64_t highlight) {
    std::string html;
    for (const BoardEntry& entry : entries) {
        // The row's id "e<id>" is the fragment that a boardUrl with a highlight scrolls to.
        html += "<tr id=\"e" + number(entry.id) + "\"";
        std::string classes;
        if (entry.id == highlight)
            classes += "mark";
        // Classes are joined with spaces: the marked first-place entry gets class "mark top1".
        if (entry.rank == 1)
            classes += classes.empty() ? "top1" : " top1";
        if (!classes.empty())
            html += " class=\"" + classes + "\"";
        // The cells follow kTableHead's columns in order: rank, name, score grouped by thousands,
        // erased dialogs, standing mark, hand-in time. The last cell is class "when", so narrow
        // screens hide it together with its header.
        html += "><td class=\"num rank\">" + number(entry.rank) + "位</td><td class=\"name\">" +
                nameHtml(entry.result.name) + "</td><td class=\"num\">" +
                grouped(entry.result.score) + "</td><td class=\"num\">" +
                number(entry.result.erased) + "</td><td>" + proof(entry) +
                "</td><td class=\"when\">" + handedIn(entry.handedIn) + "</td></tr>";
    }
    return html;
}

constexpr char kTableHead[] =
    "<div class=\"sunken\"><table><thead><tr><th>順位</th><th>名前</th><th>得点</th>"
    "<th>消した<br>ダイアログ</th><th>記録</th><th class=\"when\">登録日時</th></tr></thead>"
    "<tbody>";
constexpr char kTableTail[] = "</tbody></table></div>";

std::string field(const char* label, const char* name, const std::string& value,
                  const std::string& extra) {
    // Only the value is escaped. The label, name and extra attributes go in raw, so callers pass
    // fixed literals for them.
    return std::string("<label for=\"") + name + "\">" + label + "</label><input id=\"" + name +
           "\" name=\"" + name + "\" value=\"" + escaped(value) + "\" " + extra + ">";
}

std::string form(const FormValues& values) {
    std::string html = "<form method=\"post\" action=\"/submit\" "
                       "enctype=\"multipart/form-data\" class=\"panel\">"
                       "<div class=\"fields\"><label for=\"level\">レベル</label>"
                       "<select id=\"level\" name=\"level\">";
    for (int level = GameRules::kMinLevel; level <= GameRules::kMaxLevel; ++level) {
        html += "<option value=\"" + number(level) + "\"";
        // The form's level is compared as text with the decimal number, so "03" selects no option
        // and the browser shows the first.
        if (values.level == number(level))
            html += " selected";
        html += ">" + levelName(level) + "</option>";
    }
    html += "</select>";
    html += field("得点", "score", values.score, "inputmode=\"numeric\" autocomplete=\"off\"");
    html += field("消したダイアログ", "erased", values.erased,
                  "inputmode=\"numeric\" autocomplete=\"off\"");
    html += field("パスワード", "code", values.code,
                  "autocomplete=\"off\" autocapitalize=\"off\" spellcheck=\"false\"");
    // The file input gets no value because browsers do not let a page preset one. This is why the
    // answer page asks for the replay to be chosen again.
    html += "<label for=\"replay\">リプレイ</label><input id=\"replay\" name=\"replay\" "
            "type=\"file\" accept=\".swr,application/gzip\">";
    html += field("名前", "name", values.name,
                  "autocomplete=\"nickname\" placeholder=\"" +
                      number(ResultVerifier::kMaxNameLength) + "文字まで\"");
    html += "</div><div class=\"actions\"><button type=\"submit\">送る</button>"
            "<a class=\"button\" href=\"/\">ランキングを見る</a></div></form>";
    return html;
}

// What the page says about a refused result, by the field that could not be read.
std::string invalidText(const std::string& field) {
    // The field names match the form's input names. Any other field, such as "code", gets the
    // general text.
    if (field == "level")
        return "レベルを選んでください";
    if (field == "score")
        return "得点は " + number(ResultCheck::kMinScore) + " から " +
               number(ResultCheck::kMaxScore) + " までの数で入れてください";
    if (field == "erased")
        return "消したダイアログの数は " + number(ResultCheck::kMinErased) + " から " +
               number(ResultCheck::kMaxErased) + " までの数で入れてください";
    if (field == "name")
        return "名前は 1 文字から " + number(ResultVerifier::kMaxNameLength) +
               " 文字まで、改行などの制御文字なしで入れてください";
    return "入力に誤りがあります";
}

} // namespace

std::string boardUrl(int level, int page, std::int64_t highlight) {
    // Page 1 and a highlight of 0 are left out of the URL. boardUrl(3, 2, 17) gives
    // "/?level=3&page=2&mark=17#e17".
    std::string url = "/?level=" + number(level);
    if (page > 1)
        url += "&page=" + number(page);
    if (highlight)
        url += "&mark=" + number(highlight) + "#e" + number(highlight);
    return url;
}

std::string replayUrl(std::int64_t id) {
    return "/api/results/" + number(id) + "/replay";
}

std::string board(const BoardView& view) {
    // The page count is the ceiling of total / kPageSize, and at least 1, so an empty board shows
    // "1 / 1". A total of 2 * kPageSize + 1 gives 3 pages.
    const int pages = std::max(1, (view.total + kPageSize - 1) / kPageSize);
    std::string html = "<p class=\"lead\">インターネットランキング実施中！！ (@o@)</p>";
    html += tabs(view.level);
    html += "<div class=\"panel\"><h1>" + levelName(view.level) + " のランキング <small>(" +
            number(view.total) + "件)</small></h1>";

    // The level rides in a hidden field so that a search stays on the current level's tab.
    html += "<form class=\"find\" method=\"get\" action=\"/\"><input type=\"hidden\" "
            "name=\"level\" value=\"" +
            number(view.level) +
            "\"><label for=\"find\">名前で探す</label><input id=\"find\" "
            "name=\"name\" value=\"" +
            escaped(view.searchedName) + "\"><button type=\"submit\">さがす</button></form>";
    if (!view.searchedName.empty()) {
        html += "<div class=\"note\">";
        if (view.found.empty()) {
            html += "「" + nameHtml(view.searchedName) + "」はこのレベルにはいません (・_・?)";
        } else {
            // The note div is closed before the table of matches and a new one is opened after it
            // for the jump links.
            html += "「" + nameHtml(view.searchedName) + "」の結果:</div>" + kTableHead +
                    rows(view.found, 0) + kTableTail + "<div class=\"note\">";
            // foundPositions must hold one zero-based board position for each found entry, in the
            // same order. Positions 0 to kPageSize - 1 are on page 1, so a position p links to
            // page p / kPageSize + 1 with that entry marked.
            for (std::size_t i = 0; i < view.found.size(); ++i)
                html += "<a href=\"" +
                        boardLink(view.level, view.foundPositions[i] / kPageSize + 1,
                                  view.found[i].id) +
                        "\">" + number(view.found[i].rank) + "位の場所へ</a> ";
        }
        html += "</div>";
    }
    html += "</div>";

    html += kTableHead;
    // With no rows, a total of 0 means the level has no entries yet. Otherwise the asked page lies
    // past the last one.
    if (view.entries.empty())
        html +=
            "<tr><td colspan=\"6\" class=\"empty\">" +
            std::string(view.total == 0 ? "まだだれも登録していません。一番乗りのチャンス！ (^o^)"
                                        : "このページには誰もいません。") +
            "</td></tr>";
    html += rows(view.entries, view.highlight);
    html += kTableTail;
    html += kLegend;

    html += "<div class=\"pager\">";
    // The previous link is clamped to the last page, so asking for page 9 of 3 links back to page
    // 3 rather than page 8.
    html += view.page > 1
                ? "<a class=\"button\" rel=\"prev\" href=\"" +
                      boardLink(view.level, std::min(view.page - 1, pages)) + "\">« 前の50件</a>"
                : "<span class=\"button off\">« 前の50件</span>";
    html += "<span>" + number(view.page) + " / " + number(pages) + " ページ</span>";
    // The next link appears only while the current page is before the last. Otherwise a greyed
    // span takes its place, keeping the pager's layout.
    html += view.page < pages ? "<a class=\"button\" rel=\"next\" href=\"" +
                                    boardLink(view.level, view.page + 1) + "\">次の50件 »</a>"
                              : "<span class=\"button off\">次の50件 »</span>";
    html += "</div><div class=\"actions\"><a class=\"button\" href=\"/submit?level=" +
            number(view.level) + "\">結果を送る</a></div>";
    return page(levelName(view.level) + " - " + kTitle, html);
}

std::string submitForm(const FormValues& values) {
    std::string html = "<h1>結果を送る</h1><p>ゲームオーバーの画面に出たレベル・得点・消した"
                       "ダイアログの数・パスワードを入れ、そのゲームのリプレイ (.swr、ふつうは "
                       "~/.local/share/sinkwin/replays/ にあります) を選んで、名前をつけて送って"
                       "ください。リプレイでゲームを確かめてからランキングに載せます。</p>";
    html += form(values);
    return page(std::string("結果を送る - ") + kTitle, html);
}

std::string answer(const SubmitFlow::Outcome& outcome, const FormValues& values) {
    using Verdict = SubmitFlow::Verdict;
    // The default face stays for Invalid, Ticket and Copied. Each verdict's reason is shown under
    // the text unless its case clears it.
    std::string face = "(・_・;)", text, reason = outcome.reason;
    switch (outcome.verdict) {
    case Verdict::Ok:
    case Verdict::Duplicate: {
        const BoardEntry& entry = outcome.entry;
        face = outcome.verdict == Verdict::Ok ? "(^-^)" : "(^_^;)";
        text = (outcome.verdict == Verdict::Ok ? std::string("登録しました！ ")
                                               : std::string("この結果はもう登録されています。")) +
               levelName(entry.result.level) + "で " + number(entry.rank) + "位です (" +
               (entry.standing == Standing::Live       ? "ライブ"
                : entry.standing == Standing::Verified ? "リプレイで検証済み"
                                                       : "パスワードのみ") +
               ")";
        // A stored entry's answer says it all in the text, so any reason from the check is
        // dropped.
        reason.clear();
        break;
    }
    case Verdict::Wrong:
        face = "(;_;)";
        text = "パスワードが違います";
        break;
    case Verdict::Implausible:
        face = "(@_@)";
        text = "このレベルのゲームでは出せない結果です";
        break;
    case Verdict::Invalid:
        text = outcome.field == "replay" ? "リプレイを読めないか、ゲームでは起こりえない内容です"
                                         : invalidText(outcome.field);
        break;
    case Verdict::Unverified:
        face = "(・_・)";
        text = "このランキングはリプレイのついた結果だけを受け付けます。そのゲームのリプレイ "
               "(.swr) を選んでください";
        reason.clear();
        break;
    case Verdict::Mismatch: {
        face = "(@_@)";
        text = "リプレイのゲームの結果と、入れた結果が違います";
        // A Mismatch outcome must carry `played`, which is dereferenced without a check. The
        // replay's code ends up in the reason, and the reason is escaped when it is written out.
        const SubmitFlow::Played& played = *outcome.played;
        reason = "リプレイの結果: " + levelName(played.level) + "、得点 " + grouped(played.score) +
                 "、消したダイアログ " + number(played.erased) + "、パスワード " + played.code;
        break;
    }
    case Verdict::Ticket:
        text = "このゲームのチケットは使えません";
        break;
    case Verdict::Copied:
        text = "このゲームはもう別の名前で登録されています";
        break;
    }
    // A stored outcome gets a link to its entry on the board. Any other outcome gets the form
    // back, filled with what was sent.
    const bool good = outcome.stored();
    std::string html = "<h1>結果を送る</h1><div class=\"panel\"><div class=\"verdict" +
                       std::string(good ? "" : " bad") + "\"><span class=\"face\">" + face +
                       "</span><div><div class=\"text\">" + text + "</div>";
    if (!reason.empty())
        html += "<p class=\"reason\">" + escaped(reason) + "</p>";
    html += "</div></div>";
    if (good) {
        const BoardEntry& entry = outcome.entry;
        // The entry's zero-based position gives its page, as for search results, and the link
        // marks the entry there.
        html += "<div class=\"actions\"><a class=\"button\" href=\"" +
                boardLink(entry.result.level, outcome.position / kPageSize + 1, entry.id) +
                "\">ランキングで見る</a><a class=\"button\" href=\"/submit\">ほかの結果を送る</a>"
                "</div></div>";
        return page(std::string("登録しました - ") + kTitle, html);
    }
    // The first "</div>" closes the panel that the verdict opened, so the form that follows stands
    // outside it.
    html += "</div><p>直してもう一度送ってください (リプレイのファイルは選び直してください)。</p>" +
            form(values);
    return page(std::string("結果を送る - ") + kTitle, html);
}

std::string notice(const std::string& title, const std::string& text) {
    // Unlike the other builders, which take ready HTML, notice escapes both its title and its
    // text, so plain messages can be passed as they are.
    return page(escaped(title) + " - " + kTitle,
                "<h1>" + escaped(title) + "</h1><div class=\"panel\"><p>" + escaped(text) +
                    "</p><div class=\"actions\"><a class=\"button\" href=\"/\">ランキングへ"
                    "</a></div></div>");
}

} // namespace HtmlPages
