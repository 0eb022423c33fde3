#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One request as the server received it: the path without its query, the query's arguments
// and the headers decoded, the body whole.
struct HttpRequest {
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    std::string method;
    std::string path;
    Pairs query;
    Pairs headers;
    std::string body;
    std::string peer; // the client's address, e.g. "127.0.0.1" or "::1"

    // The first argument or header of that name (headers ignoring case); empty when absent.
    std::string_view argument(std::string_view name) const;
    bool hasArgument(std::string_view name) const;
    std::string_view header(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
    HttpRequest::Pairs headers; // beyond Content-Type and Content-Length

    static HttpResponse text(int status, std::string body);
};

// Splits an application/x-www-form-urlencoded text ("a=1&b=x+y%21") into its pairs.
HttpRequest::Pairs parseFormText(std::string_view text);

// One part of a multipart/form-data body (RFC 7578): a field, or a file with its name.
struct FormPart {
    std::string name;
    std::string content;
    bool isFile = false;  // the part named a filename (perhaps an empty one: no file chosen)
    std::string filename; // as the client gave it
};

// The boundary of a multipart/form-data Content-Type, or nothing when it is not one (or
// names no usable boundary).
std::optional<std::string> multipartBoundary(std::string_view contentType);

// Splits a multipart/form-data body into its parts; nothing when it is not well formed (no
// closing delimiter, a part without headers or without a form-data name, more than
// kMaxFormParts parts).
inline constexpr std::size_t kMaxFormParts = 64;
std::optional<std::vector<FormPart>> parseMultipart(std::string_view boundary,
                                                    std::string_view body);
