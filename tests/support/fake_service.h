// Starts tools/fake-service for one test (or benchmark) and ends it by process id. The service
// listens on 127.0.0.1 only, on ephemeral ports, with a certificate authority made for this
// run; `test_access()` gives a client exactly what it needs to reach it and nothing else.
//
//   auto service = FakeService::start();               // Result<unique_ptr<FakeService>>
//   auto client = net::HttpClient::create({.test_access = (*service)->test_access()});
//   (*service)->add_route({{"path", "/api/v1/flags"}, {"status", 503}});
//   (*client)->send(net::get((*service)->url("/api/v1/flags"), 1s));
//   (*service)->requests("/api/v1/flags");             // what the service saw
#pragma once

#include "base/result.h"
#include "net/http_client.h"

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby::test_support {

class FakeService {
public:
    // Names under tumbleby.test that the test access maps, each to 127.0.0.1 on every port:
    // "api" (the API base), "files" and "other" (other origins on the same server).
    // "intranet" maps to 127.0.0.2, which is restricted and not open to tests, and
    // "mapped" to [::ffff:127.0.0.2], the same address written as IPv6, and "mixed" to
    // 127.0.0.2 first and 127.0.0.1 second.
    static Result<std::unique_ptr<FakeService>> start(int listeners = 2);
    ~FakeService();

    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    std::uint16_t port(std::size_t listener = 0) const { return ports.at(listener); }
    // "https://<name>.tumbleby.test:<port>", no trailing "/".
    std::string origin(std::string_view name = "api", std::size_t listener = 0) const;
    std::string url(std::string_view path, std::string_view name = "api", std::size_t listener = 0) const;
    const net::TestAccess& test_access() const { return access; }

    // The control API (tools/fake-service/README.md). Failures end the process: a test that
    // cannot drive its service has nothing to report.
    void add_route(const nlohmann::json& route);
    void reset();
    nlohmann::json requests(std::string_view path = {});
    nlohmann::json stats();
    void release(std::string_view path = {});
    // Queues inbox replies (an object or an array of them) for the next polls; a held poll
    // takes the first at once.
    void queue_inbox(const nlohmann::json& replies);
    // Waits (bounded by the service, 10 s unless `timeout_ms` says less) until `count`
    // requests for `path` arrived, or, with `aborted`, until that many were abandoned by their
    // client. Answers the count seen.
    int wait_for(std::string_view path, int count = 1, bool aborted = false, int timeout_ms = 10000);
    // The same for connections closed (by either side) since the service started.
    int wait_for_closed_connections(int count);

    // A CONNECT proxy on 127.0.0.1 (tools/fake-service/proxy.js) that tunnels every name to
    // 127.0.0.1 on the asked port, as a proxy connects to whatever a name resolves to on its
    // side; answers its URL ("http://127.0.0.1:PORT"). It ends with the service.
    std::string start_proxy();
    // The "host:port" of every CONNECT the proxy saw, oldest first.
    std::vector<std::string> proxy_connects() const;

private:
    FakeService() = default;
    nlohmann::json control(std::string method, std::string_view name, std::string query = {},
                           std::string body = {});

    std::string dir;
    pid_t pid = -1;
    pid_t proxy_pid = -1;
    std::vector<std::uint16_t> ports;
    net::TestAccess access;
    std::unique_ptr<net::HttpClient> client;
};

}  // namespace tumbleby::test_support
