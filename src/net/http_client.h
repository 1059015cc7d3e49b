// The one HTTP client of the program. The program creates it once and hands it to whatever
// sends requests; it is safe to use from any thread at the same time.
//
//   auto client = net::HttpClient::create();                 // Result<unique_ptr<HttpClient>>
//   auto request = net::get(net::endpoint_url(base, net::kFlagsPath), net::kFlagsTimeout);
//   request.header(std::string(net::kInstallHeader), install_id);
//   auto response = (*client)->send(std::move(request));      // Result<Response>, blocks
//
//   net::Call poll = client->start(std::move(inbox_request)); // does not block
//   poll.on_done([&] { wake.notify(); });                     // runs on the client's thread
//   poll.cancel();                                            // ends the call at once
//
// One thread drives every transfer. Connections are pooled per host and reused by later
// requests; one idle for more than 90 s is not reused. Redirects are followed here (at most 4,
// https only, each target judged by `redirect_policy`); a sensitive header (the bearer token)
// is dropped for good once a redirect leaves the first URL's origin. Before any connection is
// opened its address is checked: restricted addresses (ip_address.h) are refused, whatever
// name led to them. Through a proxy (`ClientOptions::proxy`, the program's from its
// environment, proxy.h) the target's name is resolved and judged before every hop instead,
// since the proxy, not the client, connects to it.
//
// A response with any status is a successful exchange; failures without one (no connection,
// time-out, TLS, a refused redirect or address, a body over the request's cap, cancellation)
// are error values with a short text. The client neither retries nor logs.
#pragma once

#include "base/result.h"
#include "net/message.h"
#include "net/proxy.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::net {

inline constexpr std::string_view kCancelled = "request cancelled";
inline constexpr std::string_view kClientStopped = "http client stopped";
inline constexpr std::string_view kBodyTooLarge = "response body too large";
inline constexpr std::string_view kRestrictedAddress = "refused to connect to a restricted address";
inline constexpr std::string_view kNotHttps = "only https requests are sent";
inline constexpr std::string_view kTestLoopbackOnly = "the test client reaches loopback only";

// For tests only; the program never sets it. With it the client trusts `ca_file` instead of
// the system's certificates, may connect to 127.0.0.1 and ::1 (restricted otherwise), and
// refuses every other address and every host name that is neither "localhost" nor mapped in
// `resolve`, so no test can reach beyond the machine, not even with a DNS query.
struct TestAccess {
    std::string ca_file;
    // "name:port:address" entries, such as "api.tumbleby.test:4431:127.0.0.1".
    std::vector<std::string> resolve;
};

struct ClientOptions {
    std::chrono::milliseconds connect_timeout{5000};
    std::chrono::milliseconds idle_connection_limit{90000};
    std::optional<TestAccess> test_access;
    // None unless set; with test access only a proxy on 127.0.0.1 or ::1 is reached.
    ProxySettings proxy{};
};

class Call;

class HttpClient {
public:
    // Fails only when the HTTP library cannot be set up.
    static Result<std::unique_ptr<HttpClient>> create(ClientOptions options = {});
    ~HttpClient();  // calls under way end with "http client stopped"

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    Call start(Request request);
    Result<Response> send(Request request);

    struct Impl;

private:
    explicit HttpClient(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl;
};

// One exchange under way. Copies share the exchange.
class Call {
public:
    struct State;

    // Blocks until the exchange ends.
    Result<Response> wait() const;
    // Nothing when the exchange has not ended within `limit`.
    std::optional<Result<Response>> wait_for(std::chrono::milliseconds limit) const;
    bool done() const;
    // Ends the exchange with "request cancelled" unless it ended already; the connection is
    // closed, so a server holding the request sees it go at once.
    void cancel() const;
    // `callback` runs once when the exchange ends: on the client's thread, or here when it has
    // ended already. It must not block (so no `send`, `wait` or destroying the client in it);
    // it may start or cancel other calls.
    void on_done(std::function<void()> callback) const;

private:
    friend class HttpClient;
    explicit Call(std::shared_ptr<State> state) : state(std::move(state)) {}
    std::shared_ptr<State> state;
};

}  // namespace tumbleby::net
