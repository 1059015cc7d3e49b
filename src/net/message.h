// What a caller hands the client and what it gets back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::net {

struct Header {
    std::string name;   // lower case
    std::string value;
    // A sensitive value (the bearer token) never follows a redirect to another origin and is
    // never written to a log.
    bool sensitive = false;
};

// The cap on a response body unless a request sets its own: the web service's answers are
// small; downloads set the limit their callers enforce.
inline constexpr std::size_t kDefaultMaxBodyBytes = 4 * 1024 * 1024;
inline constexpr std::chrono::milliseconds kDefaultTimeout{20000};

struct Request {
    std::string method = "GET";  // GET, HEAD, POST, PUT, PATCH or DELETE
    std::string url;             // https only
    std::vector<Header> headers;
    std::optional<std::string> body;
    // For the whole exchange: every redirect hop and the body.
    std::chrono::milliseconds timeout = kDefaultTimeout;
    std::size_t max_body_bytes = kDefaultMaxBodyBytes;
    // Called on the client's thread with each piece of the final answer's body as it arrives
    // and the announced length when there is one; it must not block (downloads with progress).
    std::function<void(std::size_t piece, std::optional<std::uint64_t> total)> on_body_piece;

    Request& header(std::string name, std::string value);
    // The body and "content-type: application/json".
    Request& json_body(std::string json);
};

Request get(std::string url, std::chrono::milliseconds timeout);
Request head(std::string url, std::chrono::milliseconds timeout);
Request post_json(std::string url, std::string json, std::chrono::milliseconds timeout);

// Adds "authorization: Bearer <token>" as a sensitive header.
void bearer_auth_header(Request& request, std::string_view token);

struct Response {
    int status = 0;
    std::vector<Header> headers;  // in arrival order, names lower case
    std::string body;             // empty for HEAD
    std::string url;              // the URL that answered, after redirects

    // The first header of that name (compared without regard to case).
    std::optional<std::string_view> header(std::string_view name) const;
};

}  // namespace tumbleby::net
