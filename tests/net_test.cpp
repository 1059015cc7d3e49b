/*
 * Checks which addresses, redirect targets, file hosts and proxies the network code accepts, then
 * how the HTTP client behaves against a fake service on loopback. The rule tests are tables of
 * inputs and expected answers that need no connection. The client tests share a fixture that
 * starts a service and a client for each test: a test adds routes, sends requests, then reads back
 * what the service recorded. Routes and records pile up within a test, so loops that reuse a path
 * call reset() before each case. A derived fixture swaps in a client that tunnels through the
 * service's proxy and also checks which tunnels were asked for.
 */
#include "base/url/url.h"
#include "net/endpoints.h"
#include "net/http_client.h"
#include "net/ip_address.h"
#include "net/proxy.h"
#include "net/redirect.h"
#include "net/remote_file_url.h"
#include "net/service_config.h"
#include "support/fake_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <future>
#include <thread>

using namespace tumbleby;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// ---- address and URL rules ---------------------------------------------------------------

TEST(NetAddresses, RestrictedRanges) {
    struct Case {
        const char* address;
        bool restricted;
    };
    const Case cases[] = {
        {"1.2.3.4", false},           {"8.8.8.8", false},          {"0.0.0.0", true},
        {"0.255.255.255", true},      {"10.1.2.3", true},          {"11.0.0.0", false},
        {"100.63.255.255", false},    {"100.64.0.1", true},        {"100.127.255.255", true},
        {"100.128.0.0", false},       {"127.0.0.1", true},         {"127.255.255.254", true},
        {"169.254.169.254", true},    {"169.254.1.1", true},       {"169.255.0.0", false},
        {"172.15.255.255", false},    {"172.16.0.0", true},        {"172.31.255.255", true},
        {"172.32.0.0", false},        {"192.0.2.7", true},         {"192.0.3.1", false},
        {"192.168.0.1", true},        {"192.169.0.1", false},      {"198.51.100.7", true},
        {"203.0.113.9", true},        {"223.255.255.255", false},  {"224.0.0.1", true},
        {"239.255.255.255", true},    {"240.0.0.1", true},         {"255.255.255.254", true},
        {"255.255.255.255", true},    {"198.17.255.255", false},   {"198.18.0.1", true},
        {"198.19.255.255", true},     {"198.20.0.0", false},       {"::ffff:198.18.0.1", true},
        {"::ffff:240.0.0.1", true},
        {"::", true},                 {"::1", true},               {"[fd00::1]", true},
        {"fc00::1", true},            {"fe80::1", true},           {"febf::1", true},
        {"fec0::1", true},            {"feff::1", true},           {"ff02::1", true},           {"2001:db8::1", false},
        {"2606:4700::1111", false},
        // IPv4 carried inside IPv6 is judged by the IPv4 list, the shared and multicast
        // ranges included: a connection to it reaches that IPv4 host.
        {"[::ffff:10.0.0.1]", true},  {"::ffff:192.168.0.1", true}, {"::ffff:100.64.0.1", true},
        {"::ffff:224.0.0.1", true},   {"::ffff:127.0.0.1", true},   {"::ffff:1.2.3.4", false},
        {"::10.0.0.1", true},         {"::1.2.3.4", false},         {"64:ff9b::10.0.0.1", true},
        {"64:ff9b::169.254.169.254", true}, {"64:ff9b::1.2.3.4", false},
        {"2002:a00:1::1", true},      {"2002:102:304::1", false},
    };
    for (const auto& c : cases) {
        const auto address = net::parse_ip_address(c.address);
        // A fatal check, because the next line dereferences the parsed address.
        ASSERT_TRUE(address.has_value()) << c.address;
        EXPECT_EQ(net::is_restricted_ip(*address), c.restricted) << c.address;
    }
}

// Shorthand such as "127.1" or "0x7f.1" is refused, although some system functions read it as
// 127.0.0.1. Brackets are accepted around IPv6 alone, and have to be closed.
TEST(NetAddresses, ParsesOnlyPlainLiterals) {
    struct Case {
        const char* text;
        const char* parsed;  // nullptr: refused
    };
    const Case cases[] = {
        {"10.0.0.1", "10.0.0.1"}, {"[::1]", "::1"},      {"FD00::1", "fd00::1"},
        {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},           {"0x7f.1", nullptr},
        {"127.1", nullptr},       {"1.2.3.4.5", nullptr}, {"[1.2.3.4]", nullptr},
        {"", nullptr},            {"localhost", nullptr}, {"[::1", nullptr},
    };
    for (const auto& c : cases) {
        const auto address = net::parse_ip_address(c.text);
        if (c.parsed == nullptr) {
            EXPECT_FALSE(address.has_value()) << c.text;
        } else {
            ASSERT_TRUE(address.has_value()) << c.text;
            // The text form is normalised: brackets are dropped, hex digits become lower case, and
            // a mapped IPv4 address keeps its dotted part.
            EXPECT_EQ(net::to_string(*address), c.parsed);
        }
    }
}

TEST(NetRedirects, AllowedTargets) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://cdn.example.com/a.gif", true},
        {"https://CDN.Example.COM/a.gif", true},
        {"https://example.com.", true},
        {"http://cdn.example.com/a.gif", false},
        {"ftp://cdn.example.com/a.gif", false},
        {"https://localhost/x", false},
        {"https://LOCALHOST/x", false},
        {"https://localhost./x", false},
        {"https://evil.localhost/x", false},
        {"https://evil.localhost./x", false},
        {"https://evil.localhost../x", false},
        {"https://intranet/x", false},
        {"https://intranet./x", false},
        {"https://10.1.2.3/", false},
        {"https://192.168.0.1/", false},
        {"https://169.254.1.1/", false},
        {"https://100.64.0.1/", false},
        {"https://198.51.100.7/", false},
        {"https://[fd00::1]/", false},
        {"https://1.2.3.4/", true},
        {"https://[2001:db8::1]/", true},
        {"https://[::ffff:192.168.0.1]/", false},
        {"https://[::ffff:100.64.0.1]/", false},
        {"https://0x7f.1/", false},  // 127.0.0.1 in another spelling
        {"https://2130706433/", false},
        {"data:text/plain,x", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(net::is_allowed_redirect_target(c.url), c.allowed) << c.url;
}

// The chain holds the URLs requested so far, the first one included. With one to four entries
// another redirect is allowed; the loop leaves five, so the next one is refused.
TEST(NetRedirects, PolicyCountsTheChainBeforeTheTarget) {
    const auto good = *url::parse("https://cdn.example.com/next");
    const auto bad = *url::parse("http://cdn.example.com/next");
    std::vector<std::string> chain = {"https://api.example.com/start"};
    for (int redirect = 1; redirect <= 4; ++redirect) {
        EXPECT_TRUE(net::redirect_policy(chain, good).ok()) << redirect;
        chain.push_back("https://cdn.example.com/" + std::to_string(redirect));
    }
    const auto fifth = net::redirect_policy(chain, good);
    ASSERT_FALSE(fifth.ok());
    EXPECT_EQ(fifth.error(), "too many redirects");
    // The target is disallowed as well, but the length of the chain is checked first and decides
    // the message.
    EXPECT_EQ(net::redirect_policy(chain, bad).error(), "too many redirects");
    const auto refused = net::redirect_policy({"https://api.example.com/start"}, bad);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "redirect to a disallowed address");
}

// The first two entries stand for a domain and its subdomains, so media.tumbleby.app and
// MEDIA2.GIPHY.COM are both accepted by the checks below.
const net::RemoteFileHosts kHosts{"tumbleby.app", "giphy.com", "api.tumbleby.app"};

TEST(NetRemoteFiles, CheckRemoteFileUrl) {
    struct Case {
        const char* url;
        const char* error;  // nullptr: allowed
    };
    // A subdomain has to be joined by a dot, so "eviltumbleby.app" fails although it ends in the
    // right letters. Outer white space and letter case do not matter, and port 443 is the https
    // default. A user name makes the URL invalid even on an allowed host. The http row has a good
    // host, so its message shows that the scheme was what failed.
    const Case cases[] = {
        {"https://tumbleby.app/seed/a.svg", nullptr},
        {"  https://media.tumbleby.app/x.gif \n", nullptr},
        {"https://MEDIA2.GIPHY.COM/media/x.gif", nullptr},
        {"https://api.tumbleby.app/wallpapers/a-day.jpg", nullptr},
        {"https://api.tumbleby.app:443/x", nullptr},
        {"https://eviltumbleby.app/x", "Files from eviltumbleby.app can't be added"},
        {"https://tumbleby.app.evil.com/x", "Files from tumbleby.app.evil.com can't be added"},
        {"https://10.0.0.1/x", "Files from 10.0.0.1 can't be added"},
        {"http://tumbleby.app/x", "Files can only be downloaded over https"},
        {"https://user:pw@tumbleby.app/x", "Invalid file URL"},
        {"https://user@tumbleby.app/x", "Invalid file URL"},
        {"tumbleby.app/x", "Invalid file URL"},
        {"", "Invalid file URL"},
    };
    for (const auto& c : cases) {
        const auto checked = net::check_remote_file_url(c.url, kHosts);
        if (c.error == nullptr) {
            EXPECT_TRUE(checked.ok()) << c.url << ": " << checked.error();
        } else {
            // Fatal, since error() on the next line is meaningful just for a refused URL.
            ASSERT_FALSE(checked.ok()) << c.url;
            EXPECT_EQ(checked.error(), c.error) << c.url;
        }
    }
}

// Equal origins are not enough: the URL must also pass the remote file rules for the given hosts.
// Scheme, host and port are compared after normalising, so a written :443 equals no port while
// :8443 differs. Text that does not parse, on either side, gives false instead of an error.
TEST(NetRemoteFiles, SameOrigin) {
    struct Case {
        const char* url;
        const char* base;
        bool same;
    };
    const Case cases[] = {
        {"https://api.tumbleby.app/wallpapers/a-day.jpg", "https://api.tumbleby.app", true},
        {"https://api.tumbleby.app:443/wallpapers/a-day.jpg", "https://api.tumbleby.app", true},
        {"https://API.tumbleby.app/w.jpg", "https://api.TUMBLEBY.app", true},
        {"https://api.tumbleby.app:8443/w.jpg", "https://api.tumbleby.app", false},
        {"https://api.tumbleby.app/w.jpg", "http://api.tumbleby.app", false},
        {"https://media.tumbleby.app/w.jpg", "https://api.tumbleby.app", false},
        // Both equal, yet the URL is no allowed remote file URL.
        {"https://evil.example/w.jpg", "https://evil.example", false},
        {"https://u@api.tumbleby.app/w.jpg", "https://api.tumbleby.app", false},
        {"not a url", "https://api.tumbleby.app", false},
        {"https://api.tumbleby.app/w.jpg", "not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(net::same_origin(c.url, c.base, kHosts), c.same) << c.url << " " << c.base;
}

// The expected hosts are derived from the built-in bases, so a changed base cannot leave the list
// of download hosts behind. The last check makes sure that a file on the API base itself is
// accepted.
TEST(NetRemoteFiles, BuiltInHostsComeFromTheBuiltInBases) {
    const auto hosts = net::built_in_remote_file_hosts();
    EXPECT_EQ(hosts.api_host, url::parse(net::built_in_api_base())->hostname());
    EXPECT_EQ(hosts.web_domain, url::parse(net::built_in_web_base())->hostname());
    EXPECT_TRUE(net::check_remote_file_url(std::string(net::built_in_api_base()) + "/x.png", hosts).ok());
}

// ---- the client against the fake service -------------------------------------------------

class NetClient : public ::testing::Test {
protected:
    // The service has to run first, because the client takes its test access from it: the
    // certificate authority to trust and the resolver that maps the test names. A fatal failure
    // here makes the test framework skip the test body.
    void SetUp() override {
        auto started = test_support::FakeService::start();
        ASSERT_TRUE(started.ok()) << started.error();
        service = std::move(*started);
        auto created = net::HttpClient::create({.test_access = service->test_access()});
        ASSERT_TRUE(created.ok()) << created.error();
        client = std::move(*created);
    }

    // With no name given, the URL is on the service's "api" host, the origin that the token and
    // redirect tests start from.
    std::string api(std::string_view path) { return service->url(path); }

    // Declared before the client, so the client is destroyed first and its connections end while
    // the service is still there.
    std::unique_ptr<test_support::FakeService> service;
    std::unique_ptr<net::HttpClient> client;
};

// Builds one request for each kind of call from the endpoint constants, sends them, and compares
// what arrived with the table. Both directions are checked: the listed headers must be there, and
// a token or app header that is not listed must be absent.
TEST_F(NetClient, SendsTheEndpointTableHeaders) {
    const std::string base = service->origin();
    const std::string token = "tok-123";
    struct Case {
        net::Request request;
        std::string path;
        std::string query;
        std::vector<std::pair<std::string, std::string>> headers;  // expected, besides the agent
        std::string body;
    };
    // Takes the request by value, adds the token and the version header, and hands it back, so it
    // can wrap a get or a post in one expression.
    auto with_bearer = [&](net::Request r) {
        net::bearer_auth_header(r, token);
        r.header(std::string(net::kAppVersionHeader), "0.3.16");
        return r;
    };
    std::vector<Case> cases;
    cases.push_back({net::get(net::endpoint_url(base, net::kFlagsPath), net::kFlagsTimeout)
                         .header(std::string(net::kInstallHeader), "install-1"),
                     "/api/v1/flags", "", {{"x-tumbleby-install", "install-1"}}, ""});
    {
        auto events = net::post_json(net::endpoint_url(base, net::kEventsPath), R"({"app":"desktop"})", net::kEventsTimeout);
        net::bearer_auth_header(events, token);
        cases.push_back({events, "/api/v1/events", "",
                         {{"authorization", "Bearer tok-123"}, {"content-type", "application/json"}},
                         R"({"app":"desktop"})"});
    }
    cases.push_back({net::get(net::endpoint_url(base, net::kAnnouncementsPath) +
                                  "?platform=desktop&version=0.3.16&distribution=direct&lang=tr",
                              net::kAnnouncementsTimeout)
                         .header(std::string(net::kLocaleHeader), "tr"),
                     "/api/v1/announcements", "platform=desktop&version=0.3.16&distribution=direct&lang=tr",
                     {{"x-tumbleby-locale", "tr"}}, ""});
    cases.push_back({with_bearer(net::get(net::endpoint_url(base, net::kSocialPath), net::kSocialTimeout)),
                     "/api/v1/social", "", {{"authorization", "Bearer tok-123"}, {"x-tumbleby-app-version", "0.3.16"}},
                     ""});
    cases.push_back({with_bearer(net::post_json(net::endpoint_url(base, net::kMessagesPath),
                                                R"({"to":"u1","kind":"nudge"})", net::kSocialTimeout)),
                     "/api/v1/social/messages", "",
                     {{"authorization", "Bearer tok-123"}, {"x-tumbleby-app-version", "0.3.16"},
                      {"content-type", "application/json"}},
                     R"({"to":"u1","kind":"nudge"})"});
    cases.push_back({with_bearer(net::post_json(net::endpoint_url(base, net::kDuelsPath) + "/d-1/decline", "{}",
                                                net::kSocialTimeout)),
                     "/api/v1/social/duels/d-1/decline", "",
                     {{"authorization", "Bearer tok-123"}, {"x-tumbleby-app-version", "0.3.16"},
                      {"content-type", "application/json"}},
                     "{}"});
    // The two wallpaper requests carry no token and no app header, though they go to the same
    // origin as the API calls.
    cases.push_back({net::get(base + "/wallpapers/hills-day.jpg?v=7", net::kRemoteFileTimeout), "/wallpapers/hills-day.jpg",
                     "v=7", {}, ""});
    cases.push_back({net::head(base + "/wallpapers/hills-night.jpg", net::kWallpaperProbeTimeout),
                     "/wallpapers/hills-night.jpg", "", {}, ""});

    for (auto& c : cases) {
        const std::string method = c.request.method;
        auto response = client->send(c.request);
        ASSERT_TRUE(response.ok()) << c.path << ": " << response.error();
        EXPECT_EQ(response->status, 200) << c.path;
        // Records are looked up by path without the query. No two cases share a path, which is why
        // exactly one record is expected without a reset in the loop.
        const auto seen = service->requests(c.path);
        ASSERT_EQ(seen.size(), 1u) << c.path;
        const auto& r = seen[0];
        EXPECT_EQ(r["method"], method) << c.path;
        EXPECT_EQ(r["query"], c.query) << c.path;
        EXPECT_EQ(r["body"], c.body) << c.path;
        const auto& headers = r["headers"];
        EXPECT_EQ(headers["user-agent"], "Tumbleby-Desktop/0.3.16") << c.path;
        // libcurl can add "Expect: 100-continue" to a request with a body and then wait for an
        // answer before sending it; the header must not show up here.
        EXPECT_FALSE(headers.contains("expect")) << c.path;
        // The names in the table are lower case, as the service records them. A missing header
        // reads as an empty string and fails the comparison with its path and name instead of
        // throwing.
        for (const auto& [name, value] : c.headers) EXPECT_EQ(headers.value(name, ""), value) << c.path << " " << name;
        const bool wants_token = std::any_of(c.headers.begin(), c.headers.end(),
                                             [](const auto& h) { return h.first == "authorization"; });
        EXPECT_EQ(headers.contains("authorization"), wants_token) << c.path;
        for (const char* own : {"x-tumbleby-install", "x-tumbleby-locale", "x-tumbleby-app-version"}) {
            const bool wanted = std::any_of(c.headers.begin(), c.headers.end(), [&](const auto& h) { return h.first == own; });
            if (!wanted) {
                EXPECT_FALSE(headers.contains(own)) << c.path << " " << own;
            }
        }
    }
}

TEST_F(NetClient, FollowsFourRedirectsAndRefusesTheFifth) {
    // /hop/1 -> /hop/2 -> ... ; the chain alternates hosts so no hop is a plain repeat.
    for (int i = 1; i <= 4; ++i) {
        const char* name = i % 2 == 0 ? "api" : "files";
        service->add_route({{"path", "/hop/" + std::to_string(i)}, {"redirect", service->url("/hop/" + std::to_string(i + 1), name)}});
    }
    service->add_route({{"path", "/hop/5"}, {"status", 200}, {"body", "five"}});

    auto four = client->send(net::get(api("/hop/1"), 5s));
    ASSERT_TRUE(four.ok()) << four.error();
    EXPECT_EQ(four->status, 200);
    EXPECT_EQ(four->body, "five");
    EXPECT_EQ(four->url, service->url("/hop/5", "api"));
    EXPECT_EQ(service->requests("/hop/2")[0]["headers"]["host"], "files.tumbleby.test:" + std::to_string(service->port()));

    service->reset();
    // These targets are relative paths. /r0 to /r4 are requested, which makes four followed
    // redirects; the answer of /r4 asks for a fifth and is refused, so /r5 sees no request.
    for (int i = 0; i <= 5; ++i) {
        service->add_route({{"path", "/r" + std::to_string(i)}, {"redirect", "/r" + std::to_string(i + 1)}});
    }
    auto five = client->send(net::get(api("/r0"), 5s));
    ASSERT_FALSE(five.ok());
    EXPECT_EQ(five.error(), "too many redirects");
    EXPECT_EQ(service->requests("/r4").size(), 1u);
    EXPECT_EQ(service->requests("/r5").size(), 0u);
}

// A refusal can come at two points. The first four targets fail on the URL alone, before a name is
// looked up. The last two have acceptable names and are caught by the address they resolve to.
// Either way the service must not see a request for /landed.
TEST_F(NetClient, RefusedRedirectsNeverConnect) {
    struct Case {
        std::string target;
        std::string error_start;
    };
    const Case cases[] = {
        {"http://api.tumbleby.test:" + std::to_string(service->port()) + "/landed", "redirect to a disallowed address"},
        {"https://localhost:" + std::to_string(service->port()) + "/landed", "redirect to a disallowed address"},
        {"https://127.0.0.1:" + std::to_string(service->port()) + "/landed", "redirect to a disallowed address"},
        {"https://tumbleby:" + std::to_string(service->port()) + "/landed", "redirect to a disallowed address"},
        // Public-looking names whose address is restricted: refused when the socket would open.
        {service->url("/landed", "intranet"), "refused to connect to a restricted address: 127.0.0.2"},
        {service->url("/landed", "mapped"), "refused to connect to a restricted address: ::ffff:127.0.0.2"},
    };
    for (const auto& c : cases) {
        service->reset();
        service->add_route({{"path", "/go"}, {"redirect", c.target}});
        auto response = client->send(net::get(api("/go"), 5s));
        ASSERT_FALSE(response.ok()) << c.target;
        // Compared by its beginning, so that details after the reason do not matter.
        EXPECT_TRUE(response.error().starts_with(c.error_start)) << c.target << ": " << response.error();
        EXPECT_EQ(service->requests("/landed").size(), 0u) << c.target;
    }
}

// The name "mixed" resolves to a restricted address and an allowed one. The client has to skip the
// first and go on to the next, not fail the whole request.
TEST_F(NetClient, ConnectsOnlyToTheAllowedAddressesOfAName) {
    auto response = client->send(net::get(service->url("/api/v1/flags", "mixed"), 5s));
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(service->requests("/api/v1/flags").size(), 1u);
}

// ---- through the environment's proxy -----------------------------------------------------

TEST(NetProxy, ReadFromTheEnvironmentAsLibcurlReadsThemForHttps) {
    struct Case {
        std::map<std::string, std::string> environment;
        net::ProxySettings expected;
    };
    // The lower-case name wins over the upper-case one, but set to an empty text it counts as
    // unset and the upper-case one is used. all_proxy is the fallback when no https proxy is
    // given. The second expected value is the no_proxy list.
    const Case cases[] = {
        {{}, {}},
        {{{"https_proxy", "http://p:3128"}, {"HTTPS_PROXY", "http://q:3128"}}, {"http://p:3128", ""}},
        {{{"https_proxy", ""}, {"HTTPS_PROXY", "http://q:3128"}}, {"http://q:3128", ""}},
        {{{"all_proxy", "socks5h://s:1080"}, {"no_proxy", ".internal"}}, {"socks5h://s:1080", ".internal"}},
        {{{"https_proxy", "http://p:3128"}, {"all_proxy", "http://a:1"}, {"NO_PROXY", "x.org"}}, {"http://p:3128", "x.org"}},
        // Plain-http URLs only: every request of the client is https.
        {{{"http_proxy", "http://h:8080"}}, {}},
    };
    for (const auto& c : cases) {
        // Tells a variable that is set but empty from one that is not set at all, as a real
        // environment does. The row with an empty https_proxy depends on it.
        const auto lookup = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(net::proxy_from_environment(lookup), c.expected) << testing::PrintToString(c.environment);
    }
}

TEST(NetProxy, NoProxyMatchesNamesAndTheirSubdomainsAndExactAddresses) {
    struct Case {
        const char* host;
        const char* no_proxy;
        bool bypass;
    };
    const Case cases[] = {
        {"api.tumbleby.app", "", false},
        {"api.tumbleby.app", "*", true},
        {"api.tumbleby.app", " * ", true},
        {"api.tumbleby.app", "tumbleby.app", true},
        {"api.tumbleby.app", ".tumbleby.app", true},
        {"API.Tumbleby.App.", "example.org, tumbleby.app", true},
        {"tumbleby.app", "example.org tumbleby.app", true},
        {"nottumbleby.app", "tumbleby.app", false},
        {"tumbleby.app", "api.tumbleby.app", false},
        {"api.tumbleby.app", "x.org,*", false},  // "*" counts only alone
        {"10.1.2.3", "10.1.2.3", true},
        {"10.1.2.3", "2.3", false},  // an address is no domain
        {"10.1.2.3", "10.0.0.0/8", false},
        {"[::1]", "::1", true},
        {"[fd00::1]", "[fd00::1]", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(net::bypasses_proxy(c.host, c.no_proxy), c.bypass) << c.host << " / " << c.no_proxy;
    }
}

class NetClientThroughProxy : public NetClient {
protected:
    // The base set-up has to run first, because the proxy belongs to the service it starts. The
    // client made there connects directly and is replaced. The empty second proxy setting means
    // that no host bypasses the proxy.
    void SetUp() override {
        NetClient::SetUp();
        proxy = service->start_proxy();
        auto created = net::HttpClient::create({.test_access = service->test_access(), .proxy = {proxy, ""}});
        ASSERT_TRUE(created.ok()) << created.error();
        client = std::move(*created);
    }

    // Host and port in the form in which a tunnel request names them, to compare with what the
    // proxy recorded.
    std::string target(std::string_view name) { return std::string(name) + ".tumbleby.test:" + std::to_string(service->port()); }

    std::string proxy;
};

TEST_F(NetClientThroughProxy, RequestsAndRedirectsGoThroughIt) {
    service->add_route({{"path", "/go"}, {"redirect", service->url("/api/v1/flags", "files")}});
    auto response = client->send(net::get(api("/go"), 5s));
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->url, service->url("/api/v1/flags", "files"));
    EXPECT_EQ(service->requests("/api/v1/flags").size(), 1u);
    // The redirect leads to another host, so a second tunnel is needed. Recording both in order
    // shows that neither hop went around the proxy.
    EXPECT_EQ(service->proxy_connects(), (std::vector<std::string>{target("api"), target("files")}));
}

// Behind a proxy the client does not open the socket to the target itself, so the check at connect
// time would see the proxy's address. The name has to be resolved and judged before the tunnel is
// asked for, and one restricted address among several is enough to refuse it.
TEST_F(NetClientThroughProxy, RestrictedTargetsAreRefusedBeforeTheProxySeesThem) {
    // The proxy would tunnel every one of these to the service: the client must judge them.
    struct Case {
        std::string url;
        std::string error;
    };
    const Case cases[] = {
        {service->url("/landed", "intranet"), "refused to connect to a restricted address: 127.0.0.2"},
        {service->url("/landed", "mapped"), "refused to connect to a restricted address: ::ffff:127.0.0.2"},
        // Directly the client skips the restricted address and uses the next; the proxy
        // might pick either.
        {service->url("/landed", "mixed"), "refused to connect to a restricted address: 127.0.0.2"},
    };
    for (const auto& c : cases) {
        // Tries each target as the first URL and again as a redirect from /go, because both ways
        // have to be judged.
        for (const bool redirected : {false, true}) {
            service->reset();
            service->add_route({{"path", "/go"}, {"redirect", c.url}});
            auto response = client->send(net::get(redirected ? api("/go") : c.url, 5s));
            ASSERT_FALSE(response.ok()) << c.url;
            EXPECT_EQ(response.error(), c.error) << c.url;
            EXPECT_EQ(service->requests("/landed").size(), 0u) << c.url;
        }
    }
    // The tunnels that may show up are those to api, for the /go request of the redirected runs.
    for (const auto& seen : service->proxy_connects()) EXPECT_EQ(seen, target("api"));
}

TEST_F(NetClientThroughProxy, HostsInNoProxyGoDirectAndAreCheckedAsBefore) {
    // The entry covers the test names as subdomains, so these requests connect directly. The
    // address check at the socket applies again: "mixed" now succeeds through its second address,
    // although it is refused through the proxy, and "intranet" is still refused.
    auto created = net::HttpClient::create({.test_access = service->test_access(), .proxy = {proxy, "tumbleby.test"}});
    ASSERT_TRUE(created.ok());
    auto response = (*created)->send(net::get(service->url("/api/v1/flags", "mixed"), 5s));
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    auto refused = (*created)->send(net::get(service->url("/landed", "intranet"), 5s));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "refused to connect to a restricted address: 127.0.0.2");
    EXPECT_TRUE(service->proxy_connects().empty());
}

// The limit of a test client also covers the proxy. The request is for a mapped name, but the
// proxy address lies outside loopback, so the error names the proxy.
TEST_F(NetClient, OnlyALoopbackProxyIsReachedInTests) {
    auto created = net::HttpClient::create({.test_access = service->test_access(), .proxy = {"http://192.0.2.1:3128", ""}});
    ASSERT_TRUE(created.ok());
    auto response = (*created)->send(net::get(api("/api/v1/flags"), 5s));
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), "the test client reaches loopback only: 192.0.2.1");
}

// The token may follow a redirect as long as scheme, host and port stay the same. Once the chain
// has left the origin the token is gone for good: in the last case the final hop is on the API
// origin again and still arrives without it.
TEST_F(NetClient, TokenStaysWithItsOrigin) {
    struct Case {
        std::vector<std::string> hops;  // redirect targets after /start on the API origin
        bool token_at_end;
    };
    const Case cases[] = {
        {{api("/end")}, true},
        {{"/end"}, true},
        {{service->url("/end", "files")}, false},
        {{service->url("/end", "api", 1)}, false},  // same host, other port
        {{service->url("/back", "other"), api("/end")}, false},  // leaves and comes back
    };
    for (const auto& c : cases) {
        // The token as bearer_auth_header adds it, and as a caller might write it by hand.
        for (const bool by_hand : {false, true}) {
            service->reset();
            // Chains the hops into routes: the path of one hop becomes the path that redirects to
            // the next. With {other/back, api/end} this gives /start to /back and /back to /end.
            // Resolving against the API URL is needed because a hop can be a bare path such as
            // "/end".
            std::string from = "/start";
            for (std::size_t i = 0; i < c.hops.size(); ++i) {
                service->add_route({{"path", from}, {"redirect", c.hops[i]}});
                from = url::parse(c.hops[i], *url::parse(api("/")))->pathname();
            }
            auto request = net::get(api("/start"), 5s);
            if (by_hand) {
                // Added straight to the list without the helper, and it has to be dropped in the
                // same places as the helper's header.
                request.headers.push_back({"Authorization", "Bearer secret-token", false});
            } else {
                net::bearer_auth_header(request, "secret-token");
            }
            auto response = client->send(std::move(request));
            ASSERT_TRUE(response.ok()) << response.error();
            json all = service->requests();
            // One request for /start and one for each hop. A fatal check, because the loop below
            // goes by these positions.
            ASSERT_EQ(all.size(), c.hops.size() + 1);
            EXPECT_EQ(all[0]["headers"].value("authorization", ""), "Bearer secret-token");
            for (std::size_t i = 1; i < all.size(); ++i) {
                // Only the last hop can expect the token. The rows that expect it have a single
                // hop, so no intermediate request is left out by this.
                const bool expect_token = c.token_at_end && i + 1 == all.size();
                EXPECT_EQ(all[i]["headers"].contains("authorization"), expect_token)
                    << c.hops.back() << " hop " << i << (by_hand ? " by hand" : "");
            }
        }
    }
}

TEST_F(NetClient, RedirectMethodRules) {
    struct Case {
        int status;
        std::string method;
        bool keeps_body;
    };
    // After 301, 302 and 303 the POST turns into a GET and loses its body together with the
    // content type that described it. 307 and 308 repeat the request unchanged.
    const Case cases[] = {{301, "GET", false}, {302, "GET", false}, {303, "GET", false},
                          {307, "POST", true}, {308, "POST", true}};
    for (const auto& c : cases) {
        service->reset();
        service->add_route({{"path", "/post"}, {"status", c.status}, {"redirect", "/after"}});
        auto response = client->send(net::post_json(api("/post"), R"({"a":1})", 5s));
        ASSERT_TRUE(response.ok()) << response.error();
        const auto after = service->requests("/after");
        ASSERT_EQ(after.size(), 1u) << c.status;
        EXPECT_EQ(after[0]["method"], c.method) << c.status;
        EXPECT_EQ(after[0]["body"], c.keeps_body ? R"({"a":1})" : "") << c.status;
        EXPECT_EQ(after[0]["headers"].contains("content-type"), c.keeps_body) << c.status;
    }
}

TEST_F(NetClient, CancellingAHeldLongPollEndsItAtOnce) {
    // A held route takes the request and does not answer, like an inbox poll with no news.
    service->add_route({{"path", "/api/v1/social/inbox"}, {"hold", true}, {"body", json{{"items", json::array()}}}});
    auto request = net::get(api("/api/v1/social/inbox?wait=25&since="), net::kInboxTimeout);
    net::bearer_auth_header(request, "t");
    const net::Call poll = client->start(std::move(request));
    // The callback may run on another thread, so it reports through a promise that can be waited
    // for. Setting a promise twice throws, so a callback that ran twice would not go unnoticed.
    std::promise<void> callback_ran;
    poll.on_done([&] { callback_ran.set_value(); });
    // Waits until the service has the request. Otherwise the cancel could come before anything was
    // sent, and would not test the ending of a poll that is under way.
    ASSERT_EQ(service->wait_for("/api/v1/social/inbox"), 1);
    EXPECT_FALSE(poll.done());

    // Another request is not held up behind the poll.
    auto flags = client->send(net::get(api("/api/v1/flags"), 5s));
    ASSERT_TRUE(flags.ok()) << flags.error();
    EXPECT_FALSE(poll.done());

    poll.cancel();
    // Bounded far below the 40 s time-out and the endless hold.
    const auto ended = poll.wait_for(10s);
    ASSERT_TRUE(ended.has_value());
    ASSERT_FALSE(ended->ok());
    EXPECT_EQ(ended->error(), "request cancelled");
    // Cancelling need not run the callback before the result is ready, so the test waits for it.
    // The wait also keeps the promise alive until the callback has used it.
    EXPECT_EQ(callback_ran.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(service->wait_for("/api/v1/social/inbox", 1, true), 1);
    poll.cancel();  // a second cancel changes nothing
    // The result stays available and can be read again after wait_for() has returned it.
    EXPECT_EQ(poll.wait().error(), "request cancelled");
}

TEST_F(NetClient, BodiesAreCapped) {
    struct Case {
        std::size_t bytes;
        bool chunked;
        bool accepted;
    };
    const std::size_t cap = 4096;
    // The cap itself is accepted and one byte more is not: 4096 passes, 4097 fails. A chunked
    // answer has no Content-Length, so there the client has to count the bytes as they arrive. The
    // last row is 262144 bytes, far past the cap.
    const Case cases[] = {{cap, false, true}, {cap + 1, false, false}, {cap, true, true}, {cap + 1, true, false},
                          {cap * 64, true, false}};
    for (const auto& c : cases) {
        service->reset();
        service->add_route({{"path", "/file"}, {"bodyBytes", c.bytes}, {"chunked", c.chunked}});
        auto request = net::get(api("/file"), 5s);
        request.max_body_bytes = cap;
        auto response = client->send(std::move(request));
        EXPECT_EQ(response.ok(), c.accepted) << c.bytes << (c.chunked ? " chunked" : "");
        if (response.ok()) {
            EXPECT_EQ(response->body.size(), c.bytes);
        } else {
            EXPECT_EQ(response.error(), "response body too large");
        }
    }
    // A HEAD answer announces the length of a body it does not send.
    service->add_route({{"path", "/big"}, {"bodyBytes", cap * 2}});
    auto request = net::head(api("/big"), 5s);
    request.max_body_bytes = cap;
    auto probed = client->send(std::move(request));
    ASSERT_TRUE(probed.ok()) << probed.error();
    EXPECT_EQ(probed->header("Content-Length"), std::to_string(cap * 2));
}

// An answer with an error status is still a successful send: ok() says that a response arrived,
// and callers have to look at status themselves. The error body comes back whole, so its message
// can be shown.
TEST_F(NetClient, StatusAndBodyComeBackWhateverTheStatus) {
    service->add_route({{"path", "/api/v1/social/messages"},
                        {"status", 429},
                        {"body", json{{"error", {{"code", "rate"}, {"message", "slow down"}}}}}});
    auto response = client->send(net::post_json(api("/api/v1/social/messages"), "{}", 5s));
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 429);
    EXPECT_EQ(json::parse(response->body)["error"]["message"], "slow down");
    EXPECT_EQ(response->header("content-type"), "application/json");
}

// /to-slow answers at once and /slow only after 5000 ms. The 300 ms are given to the whole chain,
// so following a redirect does not remove the limit.
TEST_F(NetClient, TimeOutCoversTheWholeExchange) {
    service->add_route({{"path", "/slow"}, {"delayMs", 5000}, {"body", "late"}});
    service->add_route({{"path", "/to-slow"}, {"redirect", "/slow"}});
    auto response = client->send(net::get(api("/to-slow"), 300ms));
    ASSERT_FALSE(response.ok());
    // The first letter is left out so that both "Timed out" and "timed out" match.
    EXPECT_NE(response.error().find("imed out"), std::string::npos) << response.error();
}

// The requests run one after the other, so a single connection is enough for the twenty. The
// service records which connection each one came in on, and a second one would show up as a
// different value.
TEST_F(NetClient, ReusesOnePooledConnection) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(client->send(net::get(api("/api/v1/flags"), 5s)).ok());
    const auto seen = service->requests("/api/v1/flags");
    ASSERT_EQ(seen.size(), 20u);
    for (const auto& r : seen) EXPECT_EQ(r["connection"], seen[0]["connection"]);
}

TEST_F(NetClient, ClosesIdleConnections) {
    // A client of its own with a limit of 200 ms, so the test does not have to wait for the
    // default.
    auto created = net::HttpClient::create({.idle_connection_limit = 200ms, .test_access = service->test_access()});
    ASSERT_TRUE(created.ok());
    auto& brief = **created;
    ASSERT_TRUE(brief.send(net::get(api("/api/v1/flags"), 5s)).ok());
    // The count is taken after the first answer and before the wait, so the connection that goes
    // idle is the one that raises it. The next request then has to open a new connection.
    const int closed_before = service->stats()["closed"].get<int>();
    EXPECT_GE(service->wait_for_closed_connections(closed_before + 1), closed_before + 1);
    ASSERT_TRUE(brief.send(net::get(api("/api/v1/flags"), 5s)).ok());
    const auto seen = service->requests("/api/v1/flags");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0]["connection"], seen[1]["connection"]);
}

TEST_F(NetClient, ConcurrentUse) {
    std::vector<std::thread> threads;
    std::atomic<int> ok = 0;
    for (int t = 0; t < 8; ++t) {
        // The threads share one client. They count successes in an atomic instead of asserting,
        // because a fatal check would leave just the lambda and not the test.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                auto r = client->send(net::get(api("/api/v1/flags?t=" + std::to_string(t)), 10s));
                if (r.ok() && r->status == 200 && r->body == R"({"flags":{}})") ++ok;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Eight threads with ten requests each. The service must have seen 80 as well; the differing t
    // values do not split the count, as requests are looked up by path.
    EXPECT_EQ(ok, 80);
    EXPECT_EQ(service->requests("/api/v1/flags").size(), 80u);
}

TEST_F(NetClient, RefusesBadRequestsBeforeSending) {
    struct Case {
        net::Request request;
        std::string error_start;
    };
    // Puts the header straight into the list, so that the bad name or value reaches the check that
    // send() makes.
    auto with_header = [&](std::string name, std::string value) {
        auto r = net::get(api("/api/v1/flags"), 5s);
        r.headers.push_back({std::move(name), std::move(value), false});
        return r;
    };
    auto with_method = [&](std::string method) {
        auto r = net::get(api("/api/v1/flags"), 5s);
        r.method = std::move(method);
        return r;
    };
    // A line break inside a value would start a second header on the wire, so the value is refused
    // whole. The plain http row points at the running service: it could be reached, and is turned
    // down for its scheme alone.
    const Case cases[] = {
        {net::get("http://api.tumbleby.test:" + std::to_string(service->port()) + "/api/v1/flags", 5s),
         "only https requests are sent"},
        {net::get("not a url", 5s), "invalid URL"},
        {with_header("x-a", "b\r\nx-injected: 1"), "invalid header value"},
        {with_header("bad name", "v"), "invalid header name"},
        {with_method("CONNECT"), "unsupported method"},
        // In tests nothing but loopback and the mapped names is reachable, not even by DNS.
        {net::get("https://unmapped.tumbleby.test/x", 5s), "the test client reaches loopback only"},
        {net::get("https://1.2.3.4/x", 5s), "the test client reaches loopback only"},
    };
    for (const auto& c : cases) {
        auto response = client->send(c.request);
        ASSERT_FALSE(response.ok()) << c.request.url;
        EXPECT_TRUE(response.error().starts_with(c.error_start)) << c.request.url << ": " << response.error();
    }
    // No case resets the service, so this covers the whole table: not one of the refused requests
    // arrived.
    EXPECT_EQ(service->requests().size(), 0u);
}

TEST_F(NetClient, StoppingTheClientEndsItsCalls) {
    service->add_route({{"path", "/held"}, {"hold", true}});
    // The call is kept apart from the client and outlives it. Its own limit of 30 s is longer than
    // the 10 s wait below, so an end within that wait comes from stopping the client and not from
    // the time-out.
    const net::Call held = client->start(net::get(api("/held"), 30s));
    ASSERT_EQ(service->wait_for("/held"), 1);
    // Destroys the client while the request is still held. Its open calls must end with an error,
    // or whoever waits on one would be stuck.
    client.reset();
    const auto ended = held.wait_for(10s);
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->error(), "http client stopped");
    held.cancel();  // harmless once the client is gone
}

TEST_F(NetClient, UntrustedCertificateFails) {
    // The resolver stays the same, so the name still leads to the service; just the certificate
    // authority file is missing. Creating the client succeeds all the same, and the failure comes
    // with the request. The message is not compared.
    auto plain = net::HttpClient::create({.test_access = net::TestAccess{"/nonexistent-ca.pem", service->test_access().resolve}});
    ASSERT_TRUE(plain.ok());
    auto response = (*plain)->send(net::get(api("/api/v1/flags"), 5s));
    EXPECT_FALSE(response.ok());
}

}  // namespace
