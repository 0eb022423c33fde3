/*
 * Decodes what a request carries as text: urlencoded form pairs, lookups of arguments and headers,
 * and multipart/form-data bodies. parseMultipart walks a body from delimiter to delimiter and
 * hands each part's header lines to readPartHeaders. readParameters splits the `; key=value`
 * parameters both of a part's Content-Disposition and of the Content-Type that multipartBoundary
 * reads. Each lookup scans its pairs in order, so of two pairs with one name the first wins.
 */
#include "ranking/HttpMessage.h"

#include <strings.h>

namespace {

// -1 marks a character that is no hex digit, so formDecoded keeps a malformed escape as it stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string formDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '+' is a space, but "%2B" decodes to a literal '+'.
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            // "%21" gives 2*16+1 = 33, '!'. A '%' without two hex digits after it, as in "%zz" or
            // a trailing "%4", is copied unchanged.
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// An absent argument and an empty value both give an empty view; hasArgument tells them apart. The
// view points into `query` and lasts only as long as it does.
std::string_view HttpRequest::argument(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return {};
}

bool HttpRequest::hasArgument(std::string_view name) const {
    for (const auto& pair : query)
        if (pair.first == name)
            return true;
    return false;
}

std::string_view HttpRequest::header(std::string_view name) const {
    // Comparing the sizes first makes strncasecmp cover the whole key, so "Host" does not match
    // "Hostname".
    for (const auto& [key, value] : headers)
        if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

HttpResponse HttpResponse::text(int status, std::string body) {
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

// Each pair is split first and decoded after, so an encoded "%26" or "%3D" stays inside its name
// or value. "a=1&&b&x=a=b" gives ("a","1"), ("b",""), ("x","a=b"): empty segments are skipped and
// only the first '=' splits.
HttpRequest::Pairs parseFormText(std::string_view text) {
    HttpRequest::Pairs pairs;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view part = text.substr(0, amp);
        // Without a further '&', this part is the last and the loop ends after it.
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (part.empty())
            continue;
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos)
            pairs.emplace_back(formDecoded(part), std::string());
        else
            pairs.emplace_back(formDecoded(part.substr(0, equals)),
                               formDecoded(part.substr(equals + 1)));
    }
    return pairs;
}

namespace {

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The parameters after a header's first value: `; key=value; key="quoted value"`. Calls
// `take` with each key and its value (quotes removed, backslash escapes read); false when a
// quoted value does not end.
template <class Take> bool readParameters(std::string_view text, Take take) {
    // Starting at the first ';' skips the header's own value, such as "form-data".
    std::size_t i = text.find(';');
    while (i != std::string_view::npos && i < text.size()) {
        ++i; // past ';'
        const std::size_t equals = text.find('=', i);
        const std::size_t next = text.find(';', i);
        // A segment with no '=' before the next ';' is passed over: "; flag; name=x" yields only
        // name.
        if (equals == std::string_view::npos || (next != std::string_view::npos && next < equals)) {
            i = next;
            continue;
        }
        const std::string_view key = trimmed(text.substr(i, equals - i));
        std::size_t at = equals + 1;
        while (at < text.size() && text[at] == ' ')
            ++at;
        std::string value;
        if (at < text.size() && text[at] == '"') {
            ++at;
            for (;; ++at) {
                if (at >= text.size())
                    return false;
                // A backslash takes the next character literally, so "a\"b" reads as a"b.
                if (text[at] == '\\' && at + 1 < text.size()) {
                    value += text[++at];
                } else if (text[at] == '"') {
                    ++at;
                    break;
                } else {
                    value += text[at];
                }
            }
            // Whatever follows the closing quote up to the next ';' is ignored.
            i = text.find(';', at);
        } else {
            const std::size_t end = text.find(';', at);
            value = std::string(trimmed(text.substr(
                at, end == std::string_view::npos ? std::string_view::npos : end - at)));
            i = end;
        }
        take(key, std::move(value));
    }
    return true;
}

// A part's headers: its form-data name and filename. False when they are not readable.
bool readPartHeaders(std::string_view headers, FormPart* part) {
    bool named = false;
    while (!headers.empty()) {
        const std::size_t end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 2);
        const std::size_t colon = line.find(':');
        // A line without a colon makes the whole header block unreadable.
        if (colon == std::string_view::npos)
            return false;
        // Other headers, such as a part's Content-Type, are passed over.
        if (!sameWord(trimmed(line.substr(0, colon)), "Content-Disposition"))
            continue;
        const std::string_view value = line.substr(colon + 1);
        if (!sameWord(trimmed(value.substr(0, value.find(';'))), "form-data"))
            return false;
        const bool readable = readParameters(value, [&](std::string_view key, std::string text) {
            if (sameWord(key, "name")) {
                part->name = std::move(text);
                named = true;
            } else if (sameWord(key, "filename")) {
                part->filename = std::move(text);
                // An empty filename still marks the part as a file.
                part->isFile = true;
            }
        });
        if (!readable)
            return false;
    }
    // A part that names no form-data name is refused.
    return named;
}

} // namespace

// Only the first boundary parameter is taken. A boundary of 0 or more than 70 characters gives
// nothing.
std::optional<std::string> multipartBoundary(std::string_view contentType) {
    const std::string_view type = trimmed(contentType.substr(0, contentType.find(';')));
    if (!sameWord(type, "multipart/form-data"))
        return std::nullopt;
    std::optional<std::string> boundary;
    readParameters(contentType, [&](std::string_view key, std::string value) {
        if (sameWord(key, "boundary") && !boundary)
            boundary = std::move(value);
    });
    // RFC 2046: 1 to 70 characters.
    if (boundary && (boundary->empty() || boundary->size() > 70))
        return std::nullopt;
    return boundary;
}

std::optional<std::vector<FormPart>> parseMultipart(std::string_view boundary,
                                                    std::string_view body) {
    // The boundary "xyz" gives the delimiter "--xyz".
    const std::string delimiter = "--" + std::string(boundary);
    // The first delimiter starts the body or a line after a preamble.
    std::size_t at = 0;
    // After a preamble, the delimiter counts only where it follows a CRLF; the extra 2 moves past
    // that CRLF.
    if (!body.starts_with(delimiter)) {
        at = body.find("\r\n" + delimiter);
        if (at == std::string_view::npos)
            return std::nullopt;
        at += 2;
    }
    at += delimiter.size();
    const std::string next = "\r\n" + delimiter;
    std::vector<FormPart> parts;
    for (;;) {
        // The closing delimiter may come right after the opening one, which gives an empty list of
        // parts.
        if (body.substr(at, 2) == "--")
            return parts; // the closing delimiter; an epilogue after it is ignored
        // Transport padding, then the line break that ends the delimiter's line.
        while (at < body.size() && (body[at] == ' ' || body[at] == '\t'))
            ++at;
        // With kMaxFormParts parts already read, a 65th part makes the whole body fail.
        if (body.substr(at, 2) != "\r\n" || parts.size() == kMaxFormParts)
            return std::nullopt;
        at += 2;
        const std::size_t headersEnd = body.find("\r\n\r\n", at);
        // The CRLF before the next delimiter belongs to that delimiter, so it is not part of the
        // content.
        const std::size_t contentEnd = body.find(next, at);
        if (contentEnd == std::string_view::npos)
            return std::nullopt;
        // A part without headers has no name either.
        FormPart part;
        // A blank line found only after contentEnd belongs to a later part, so this part has no
        // headers.
        if (headersEnd == std::string_view::npos || headersEnd > contentEnd ||
            !readPartHeaders(body.substr(at, headersEnd - at), &part))
            return std::nullopt;
        // The 4 skips the blank line that ends the headers.
        const std::size_t contentStart = headersEnd + 4;
        part.content = std::string(body.substr(contentStart, contentEnd - contentStart));
        parts.push_back(std::move(part));
        // This stops just after the next delimiter, where the loop checks for "--" or for padding
        // and a CRLF.
        at = contentEnd + next.size();
    }
}
