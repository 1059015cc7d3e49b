/*
 * Builds requests and looks up response headers. head and post_json both start from get and then
 * change the method, so URL and timeout are set in one place. Request header names passed to
 * header() are stored in lower case, while response lookup ignores case.
 */
#include "net/message.h"

#include <algorithm>
#include <cctype>

namespace tumbleby::net {
namespace {

std::string lower(std::string text) {
    // Taking unsigned char matters: std::tolower is undefined for negative char values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // Sizes are compared first because std::equal would otherwise read past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

// Appends without replacing, so setting a name twice keeps both entries.
Request& Request::header(std::string name, std::string value) {
    headers.push_back({lower(std::move(name)), std::move(value), false});
    return *this;
}

Request& Request::json_body(std::string json) {
    body = std::move(json);
    return header("content-type", "application/json");
}

Request get(std::string url, std::chrono::milliseconds timeout) {
    Request request;
    request.url = std::move(url);
    request.timeout = timeout;
    return request;
}

Request head(std::string url, std::chrono::milliseconds timeout) {
    Request request = get(std::move(url), timeout);
    request.method = "HEAD";
    return request;
}

Request post_json(std::string url, std::string json, std::chrono::milliseconds timeout) {
    Request request = get(std::move(url), timeout);
    request.method = "POST";
    request.json_body(std::move(json));
    return request;
}

// Fills the entry directly because header() would set its last field to false.
void bearer_auth_header(Request& request, std::string_view token) {
    request.headers.push_back({"authorization", "Bearer " + std::string(token), true});
}

// The first match wins, and the view points into this response, so it must not outlive it.
std::optional<std::string_view> Response::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (equal_ignoring_case(h.name, name)) return std::string_view(h.value);
    }
    return std::nullopt;
}

}  // namespace tumbleby::net
