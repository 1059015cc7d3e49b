/*
 * Runs HTTPS requests on one thread of its own that drives libcurl's multi interface. Starting a
 * request checks it and queues an exchange; the thread picks it up, runs it hop by hop and stores
 * the outcome in the state shared with the call, where waiting, polling and callbacks find it.
 * Redirects, the proxy bypass and the addresses are judged here instead of being left to libcurl,
 * so a later hop meets the same checks as the first. Callers reach the thread through a queue, a
 * cancel list and a stop flag under the client's mutex; the table of running exchanges is the
 * thread's own.
 */
#include "net/http_client.h"

#include "base/named_thread.h"
#include "base/url/url.h"
#include "net/endpoints.h"
#include "net/ip_address.h"
#include "net/redirect.h"

#include <curl/curl.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

namespace tumbleby::net {

using Clock = std::chrono::steady_clock;

// Shared by the call and its exchange, so the result outlives the exchange and a caller may drop
// the call while the request still runs.
struct Call::State {
    std::uint64_t id = 0;
    // Weak, so a call that is kept around does not keep the client alive; cancelling after the
    // client is gone does nothing.
    std::weak_ptr<HttpClient::Impl> client;

    std::mutex mutex;
    std::condition_variable ended;
    // Empty until the exchange ends, then set once and not replaced.
    std::optional<Result<Response>> result;
    // Taken out under the same lock that sets the result, so nothing is added here once a result
    // exists.
    std::vector<std::function<void()>> callbacks;
};

namespace {

// Compared exactly, case included: "get" is refused.
constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE"};

bool is_token_char(unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

Status check_header(const Header& header) {
    if (header.name.empty() || !std::all_of(header.name.begin(), header.name.end(), is_token_char)) {
        return make_error("invalid header name");
    }
    // A line break in a value would begin another header line, and a NUL would cut the line short
    // where it is passed on as a C string. The length 3 is needed to keep the NUL in the searched
    // set.
    if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        return make_error("invalid header value for " + header.name);
    }
    return {};
}

bool is_redirect_status(long status) {
    // Other 3xx answers, such as 304, go to the caller as they are.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned because tolower is undefined for negative values, which a plain
    // char above 127 can have.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // Line ends go too, as libcurl hands over header lines with their CR and LF. A blank header
    // line thus trims to nothing, which marks the end of a block.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

void ensure_curl_initialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool is_test_loopback(const IpAddress& address) {
    if (address.family == IpAddress::Family::ipv4) return address.ipv4 == 0x7F000001;
    Ipv6Bytes loopback{};
    loopback[15] = 1;
    if (address.ipv6 == loopback) return true;
    // Accepts the mapped form ::ffff:127.0.0.1. The test of byte 10 keeps out an address that
    // carries the same IPv4 value in another layout.
    return embedded_ipv4(address.ipv6) == std::optional<std::uint32_t>(0x7F000001) && address.ipv6[10] == 0xff;
}

}  // namespace

// One exchange: the first request and the redirects it leads to. Owned by the client's
// thread from the moment it is picked up until it ends.
struct Exchange {
    HttpClient::Impl* client = nullptr;
    std::shared_ptr<Call::State> call;
    Request request;  // method, body and headers of the next hop
    // Stays as it was through all hops: sensitive headers are kept or dropped by comparison with
    // this origin.
    url::Url first;
    url::Url current;
    // The addresses visited so far, the first one included, for the redirect policy to judge the
    // next.
    std::vector<std::string> chain;
    // One limit for the whole exchange; a hop gets what the earlier ones left.
    Clock::time_point deadline;

    CURL* easy = nullptr;
    // libcurl keeps pointers to both lists without copying them, so they must live as long as a
    // transfer uses them. The header list is rebuilt for each hop, the resolve list is made once.
    curl_slist* header_list = nullptr;
    curl_slist* resolve_list = nullptr;
    char error_text[CURL_ERROR_SIZE] = {};

    // Per hop.
    long status = 0;
    std::vector<Header> response_headers;
    std::optional<std::uint64_t> announced_length;
    std::string body;
    // Bytes of a redirect's body, which are counted against the cap but not stored.
    std::size_t discarded = 0;
    bool too_large = false;
    // Set when a socket is refused, so that the caller gets this reason instead of libcurl's
    // general connection error.
    std::optional<std::string> refusal;
    bool via_proxy = false;  // every connection of the hop goes to the proxy

    ~Exchange() {
        // The handle goes before the lists it points to. It must have left the multi handle by
        // then, which end_active sees to.
        if (easy != nullptr) curl_easy_cleanup(easy);
        curl_slist_free_all(header_list);
        curl_slist_free_all(resolve_list);
    }

    bool follows_redirect() const {
        // A redirect status without a Location header is an ordinary answer. The header, body and
        // end-of-hop steps all ask here, so they agree on whether a body is kept.
        return is_redirect_status(status) &&
               std::any_of(response_headers.begin(), response_headers.end(),
                           [](const Header& h) { return h.name == "location"; });
    }
};

struct HttpClient::Impl {
    ClientOptions options;
    CURLM* multi = nullptr;
    NamedThread thread;
    std::atomic<std::uint64_t> next_id{1};

    // Lock order: `mutex` is never held while a call's own mutex is taken. It also guards
    // `multi` itself, which the client's thread replaces to close idle connections while
    // other threads may be waking it.
    std::mutex mutex;
    std::vector<std::unique_ptr<Exchange>> incoming;
    std::vector<std::uint64_t> cancels;
    bool stopping = false;

    // The client's thread only.
    std::unordered_map<std::uint64_t, std::unique_ptr<Exchange>> active;
    // Set once a transfer has been added, cleared when the pool is replaced.
    bool pool_in_use = false;  // connections may be open
    Clock::time_point idle_since;

    ~Impl() {
        if (multi != nullptr) curl_multi_cleanup(multi);
    }

    void submit(std::unique_ptr<Exchange> exchange) {
        {
            std::lock_guard lock(mutex);
            if (!stopping) {
                incoming.push_back(std::move(exchange));
                exchange = nullptr;
                // Sent under the lock because the client's thread may be replacing the multi
                // handle.
                curl_multi_wakeup(multi);
            }
        }
        // Still set only if the client is stopping. The call is ended here, outside the lock,
        // because ending it takes the call's own mutex and runs callbacks.
        if (exchange) finish(*exchange, make_error(std::string(kClientStopped)));
    }

    void request_cancel(std::uint64_t id) {
        std::lock_guard lock(mutex);
        // An id whose exchange has already ended does no harm: it is not found in the table.
        cancels.push_back(id);
        curl_multi_wakeup(multi);
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
            curl_multi_wakeup(multi);
        }
        // After the join the thread has given every exchange in its table a result.
        if (thread.joinable()) thread.join();
    }

    // The library only drops a stale connection when it looks for one to reuse; a fresh pool
    // closes idle ones on time.
    void close_idle_connections() {
        // The new pool is made first, so a failure leaves the old one in place. Called only with
        // no exchange active, so no transfer is attached to the handle that is cleaned up.
        CURLM* fresh = new_multi();
        if (fresh == nullptr) return;
        std::lock_guard lock(mutex);
        curl_multi_cleanup(multi);
        multi = fresh;
        pool_in_use = false;
    }

    static CURLM* new_multi() {
        CURLM* created = curl_multi_init();
        if (created != nullptr) curl_multi_setopt(created, CURLMOPT_MAXCONNECTS, 16L);
        return created;
    }

    // How long the loop may sleep when nothing wakes it.
    int poll_timeout_ms() {
        // With transfers under way the library shortens the wait to its own next timer, so a
        // held long poll costs no wake-ups of its own.
        if (!active.empty()) return 60 * 1000;
        // With no connection to close there is nothing to time; a new request, a cancel or a stop
        // wakes the thread.
        if (!pool_in_use) return 24 * 3600 * 1000;
        const auto idle_for = Clock::now() - idle_since;
        if (idle_for >= options.idle_connection_limit) {
            close_idle_connections();
            return 0;  // a wake-up sent to the old pool is lost: look at the queue once more
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(options.idle_connection_limit - idle_for);
        // At least 1 ms: with 0.4 ms left the cast gives 0, and the loop would spin until the
        // limit is reached.
        return int(std::max<std::int64_t>(left.count(), 1));
    }

    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Exchange>> arrived;
            std::vector<std::uint64_t> cancelled;
            bool stop_now = false;
            {
                // The lists are swapped out so that the lock is not held while exchanges start or
                // end, which can take a call's mutex.
                std::lock_guard lock(mutex);
                arrived.swap(incoming);
                cancelled.swap(cancels);
                stop_now = stopping;
            }
            // Starts come before cancels. A request sent and cancelled within one round is then
            // already in the table when its cancel is looked up; the other way round the cancel
            // would be lost.
            for (auto& exchange : arrived) begin(std::move(exchange));
            for (const auto id : cancelled) end_active(id, make_error(std::string(kCancelled)));
            if (stop_now) break;

            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                Exchange* exchange = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&exchange));
                // Read before the handle is removed, as libcurl's message is not valid after that.
                const CURLcode code = message->data.result;
                // The handle has to leave the multi handle first: a redirect resets it and adds it
                // again for the next hop.
                curl_multi_remove_handle(multi, message->easy_handle);
                hop_done(exchange->call->id, code);
            }
            curl_multi_poll(multi, nullptr, 0, poll_timeout_ms(), nullptr);
        }
        std::vector<std::uint64_t> ids;
        // The ids are copied because end_active erases from the table, which would upset a loop
        // over it.
        for (const auto& [id, exchange] : active) ids.push_back(id);
        for (const auto id : ids) end_active(id, make_error(std::string(kClientStopped)));
        std::vector<std::unique_ptr<Exchange>> left;
        {
            std::lock_guard lock(mutex);
            left.swap(incoming);
        }
        for (auto& exchange : left) finish(*exchange, make_error(std::string(kClientStopped)));
    }

    void begin(std::unique_ptr<Exchange> exchange) {
        const auto id = exchange->call->id;
        exchange->client = this;
        exchange->easy = curl_easy_init();
        Exchange& ref = *exchange;
        // Entered into the table before anything can fail, so a failed start ends the same way as
        // any other exchange. The reference stays good, since only the pointer moves.
        active.emplace(id, std::move(exchange));
        if (ref.easy == nullptr) {
            end_active(id, make_error("could not start a transfer"));
            return;
        }
        if (auto started = start_hop(ref); !started.ok()) end_active(id, std::move(started).take_error());
    }

    void end_active(std::uint64_t id, Result<Response> result) {
        auto found = active.find(id);
        if (found == active.end()) return;
        // Taken out of the table but kept alive here until the call has its result; leaving the
        // function then frees the handle and the lists.
        std::unique_ptr<Exchange> exchange = std::move(found->second);
        active.erase(found);
        curl_multi_remove_handle(multi, exchange->easy);
        // The idle limit counts from the end of the last exchange, not from the last use of each
        // connection.
        if (active.empty()) idle_since = Clock::now();
        finish(*exchange, std::move(result));
    }

    static void finish(Exchange& exchange, Result<Response> result) {
        std::vector<std::function<void()>> callbacks;
        {
            std::lock_guard lock(exchange.call->mutex);
            // The first result stands and a later one is dropped.
            if (exchange.call->result) return;
            exchange.call->result.emplace(std::move(result));
            callbacks.swap(exchange.call->callbacks);
        }
        // Waiting threads are told before the callbacks run, so a slow callback does not hold them
        // up. The callbacks run without the lock, so they may ask this same call for its result.
        exchange.call->ended.notify_all();
        for (auto& callback : callbacks) {
            try {
                callback();
            } catch (...) {
                // A caller's callback must not end the client's thread.
            }
        }
    }

    Status check_test_host(const url::Url& url) const {
        if (!options.test_access) return {};
        const auto& host = url.host_record();
        if (!host) return make_error(std::string(kTestLoopbackOnly));
        const std::string name = host->serialize();
        if (name == "localhost" || name == "127.0.0.1" || name == "[::1]") return {};
        for (const auto& entry : options.test_access->resolve) {
            if (std::string_view(entry).substr(0, entry.find(':')) == name) return {};
        }
        return make_error(std::string(kTestLoopbackOnly));
    }

    // Why a connection to `address` is refused, if it is.
    std::optional<std::string> refusal_for(const IpAddress& address) const {
        const bool testing = options.test_access.has_value();
        // Has to come before the general check, so that a test can reach its own server on
        // loopback. After that check a test is refused every other address too, while outside
        // tests an unrestricted one passes.
        if (testing && is_test_loopback(address)) return std::nullopt;
        if (is_restricted_ip(address)) return std::string(kRestrictedAddress) + ": " + to_string(address);
        if (testing) return std::string(kTestLoopbackOnly) + ": " + to_string(address);
        return std::nullopt;
    }

    // The addresses a test maps the name to (no name service is asked in tests).
    std::vector<IpAddress> test_addresses(const std::string& name, std::uint16_t port) const {
        std::vector<IpAddress> out;
        if (name == "localhost") out.push_back(IpAddress::v4(0x7F000001));
        const std::string prefix = name + ":" + std::to_string(port) + ":";
        for (const auto& entry : options.test_access->resolve) {
            if (!entry.starts_with(prefix)) continue;
            std::string_view list = std::string_view(entry).substr(prefix.size());
            while (!list.empty()) {
                const std::size_t comma = std::min(list.find(','), list.size());
                if (auto address = parse_ip_address(list.substr(0, comma))) out.push_back(*address);
                list.remove_prefix(std::min(comma + 1, list.size()));
            }
        }
        return out;
    }

    static Result<std::vector<IpAddress>> resolve_name(const std::string& name) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        // One socket type, so that an address is not listed once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
            return make_error("could not resolve host: " + name);
        }
        std::vector<IpAddress> out;
        for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
            // An entry that does not convert to an IP address is passed over.
            if (auto address = from_sockaddr(at->ai_addr)) out.push_back(*address);
        }
        freeaddrinfo(found);
        return out;
    }

    // Before a hop through the proxy: every address of the target must be one the client would
    // connect to itself, since the proxy may pick any of them.
    Status judge_proxied_target(const url::Url& target) const {
        const auto& host = target.host_record();
        if (!host) return make_error(std::string(kDisallowedRedirect));
        std::vector<IpAddress> addresses;
        // A literal address is judged as it stands, without a lookup.
        if (host->kind == url::HostKind::ipv4) {
            addresses.push_back(IpAddress::v4(host->ipv4));
        } else if (host->kind == url::HostKind::ipv6) {
            addresses.push_back(IpAddress::v6(host->ipv6));
        } else if (options.test_access) {
            addresses = test_addresses(host->serialize(), target.effective_port().value_or(443));
        } else {
            auto resolved = resolve_name(host->serialize());
            if (!resolved.ok()) return std::move(resolved).take_error();
            addresses = std::move(*resolved);
        }
        // Without this an empty list would run through the loop below and count as approved.
        if (addresses.empty()) return make_error("could not resolve host: " + host->serialize());
        for (const auto& address : addresses) {
            // One refused address is enough to refuse the hop, even if the others would pass.
            if (auto refusal = refusal_for(address)) return make_error(std::move(*refusal));
        }
        return {};
    }

    Status start_hop(Exchange& ex) {
        // Drops the options of the last hop, among them the pointer to the header list, which can
        // then be freed. Live connections survive a reset and can be used again.
        curl_easy_reset(ex.easy);
        curl_slist_free_all(ex.header_list);
        ex.header_list = nullptr;
        // Each hop starts blank; otherwise an earlier answer's status, headers or refusal could be
        // taken for this one's.
        ex.status = 0;
        ex.response_headers.clear();
        ex.announced_length.reset();
        ex.body.clear();
        ex.discarded = 0;
        ex.too_large = false;
        ex.refusal.reset();
        ex.error_text[0] = '\0';

        if (auto allowed = check_test_host(ex.current); !allowed.ok()) return allowed;
        const ProxySettings& proxy = options.proxy;
        ex.via_proxy = !proxy.url.empty() && ex.current.host_record() &&
                       !bypasses_proxy(ex.current.host_record()->serialize(), proxy.no_proxy);
        if (ex.via_proxy) {
            if (auto judged = judge_proxied_target(ex.current); !judged.ok()) return judged;
        }
        // Measured after the proxy check, whose name lookup takes time from the same deadline.
        // With a 15 s time-out and 6 s gone, this hop gets 9000 ms.
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(ex.deadline - Clock::now());
        // Zero must not get through: libcurl takes a time-out of 0 as no limit at all.
        if (remaining.count() <= 0) return make_error("request timed out");

        const std::string href = ex.current.href();
        CURL* easy = ex.easy;
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &ex);
        curl_easy_setopt(easy, CURLOPT_URL, href.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
        // Redirects come back as finished hops, so that the policy and the header rules can be
        // applied before the next request.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        // The bypass was decided above; libcurl must not decide it again from the environment.
        curl_easy_setopt(easy, CURLOPT_PROXY, ex.via_proxy ? proxy.url.c_str() : "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
        // Keeps libcurl from using signals for its time-outs, which does not go with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, std::string(kUserAgent).c_str());
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(options.connect_timeout.count()));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(remaining.count()));
        // libcurl wants whole seconds: 90000 ms gives 90, and 500 ms is raised from 0 to 1.
        curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, std::max(1L, long(options.idle_connection_limit.count() / 1000)));
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ex.error_text);
        // libcurl asks this function for each socket and passes the address it is about to use, so
        // the check applies to the real destination and not to an earlier lookup.
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &ex);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &ex);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &ex);
        if (options.test_access) {
            curl_easy_setopt(easy, CURLOPT_CAINFO, options.test_access->ca_file.c_str());
            // Unsets the default certificate directory, so a test does not draw on it beside its
            // own file.
            curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<char*>(nullptr));
            // Kept from one hop to the next: the reset drops the option, not the list.
            if (ex.resolve_list == nullptr) {
                for (const auto& entry : options.test_access->resolve) {
                    ex.resolve_list = curl_slist_append(ex.resolve_list, entry.c_str());
                }
            }
            curl_easy_setopt(easy, CURLOPT_RESOLVE, ex.resolve_list);
        }

        const std::string& method = ex.request.method;
        if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else {
            // This changes only the method's name; the POST option below makes libcurl send a
            // body, so PUT, PATCH and DELETE go out the same way.
            if (method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            const std::string& body = ex.request.body ? *ex.request.body : ex.body;  // ex.body is empty here
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
            // libcurl keeps this pointer and makes no copy, so the request's body must stay
            // unchanged until the hop ends. The size is set separately, which lets a body contain
            // NUL bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
        }

        // A name with nothing after the colon removes the header. libcurl would otherwise add it
        // to some uploads and wait for the server's go-ahead.
        ex.header_list = curl_slist_append(ex.header_list, "Expect:");
        for (const auto& header : ex.request.headers) {
            // libcurl sends an empty header only when written as "name;"; with a colon and no
            // value it would leave the header out.
            const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
            ex.header_list = curl_slist_append(ex.header_list, line.c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, ex.header_list);

        if (curl_multi_add_handle(multi, easy) != CURLM_OK) return make_error("could not start a transfer");
        pool_in_use = true;
        return {};
    }

    void hop_done(std::uint64_t id, CURLcode code) {
        auto found = active.find(id);
        if (found == active.end()) return;
        Exchange& ex = *found->second;

        // Both flags are read before the code, because they explain the plain failure libcurl
        // reports for a callback that stopped it. end_active destroys the exchange, so `ex` must
        // not be used after it and each branch returns.
        if (ex.refusal) return end_active(id, make_error(*ex.refusal));
        if (ex.too_large) return end_active(id, make_error(std::string(kBodyTooLarge)));
        if (code != CURLE_OK) {
            // The buffer was emptied at the start of the hop, so any text in it belongs to this
            // failure and says more than the general wording.
            std::string text = ex.error_text[0] != '\0' ? std::string(ex.error_text) : curl_easy_strerror(code);
            return end_active(id, make_error(std::move(text)));
        }
        curl_easy_getinfo(ex.easy, CURLINFO_RESPONSE_CODE, &ex.status);

        if (ex.follows_redirect()) {
            auto next = follow(ex);
            if (!next.ok()) return end_active(id, std::move(next).take_error());
            // The same exchange goes on in the table under the same id, so a cancel still finds it
            // between hops.
            if (auto started = start_hop(ex); !started.ok()) return end_active(id, std::move(started).take_error());
            return;
        }

        Response response;
        response.status = int(ex.status);
        response.headers = std::move(ex.response_headers);
        response.body = std::move(ex.body);
        // The address that answered, which after a redirect is not the one asked for.
        response.url = ex.current.href();
        end_active(id, std::move(response));
    }

    // Prepares the next hop of a redirect, or says why there is none.
    static Status follow(Exchange& ex) {
        std::string_view location;
        for (const auto& h : ex.response_headers) {
            if (h.name == "location") {
                location = h.value;
                break;
            }
        }
        // Location may be relative, so it is read against the hop that sent it, not against the
        // first address.
        auto target = url::parse(location, ex.current);
        if (!target.ok()) return make_error(std::string(kDisallowedRedirect));
        // The chain does not hold the target yet; it is added only once the hop is allowed.
        if (auto allowed = redirect_policy(ex.chain, *target); !allowed.ok()) return allowed;

        // 303 turns everything but HEAD into GET, while 301 and 302 do so only for POST. A PUT
        // answered with 302 stays a PUT, and 307 and 308 keep method and body.
        const bool becomes_get = (ex.status == 303 && ex.request.method != "HEAD") ||
                                 ((ex.status == 301 || ex.status == 302) && ex.request.method == "POST");
        if (becomes_get) {
            ex.request.method = "GET";
            ex.request.body.reset();
            // These describe the body that was just dropped. Names were put in lower case when the
            // request was started, so a plain comparison finds them.
            std::erase_if(ex.request.headers, [](const Header& h) {
                return h.name == "content-type" || h.name == "content-length";
            });
        }
        if (!same_origin(*target, ex.first)) {
            // The headers are erased for good: if A leads to B and B back to A, the last hop goes
            // without them.
            std::erase_if(ex.request.headers, [](const Header& h) { return h.sensitive; });
        }
        ex.current = std::move(*target);
        ex.chain.push_back(ex.current.href());
        return {};
    }

    static curl_socket_t open_socket(void* data, curlsocktype purpose, curl_sockaddr* address) {
        auto& ex = *static_cast<Exchange*>(data);
        // Returning a bad socket makes libcurl give up this address; it may go on to another one
        // of the same name.
        if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
        const auto ip = from_sockaddr(&address->addr);
        const bool testing = ex.client->options.test_access.has_value();
        // An exception must not pass through libcurl's C code, so the callbacks turn one into a
        // failure of the transfer.
        try {
            if (!ip) {
                ex.refusal = "refused to connect to an unknown kind of address";
                return CURL_SOCKET_BAD;
            }
            // Through a proxy the socket goes to the proxy the person chose, often on their own
            // network or machine; the target was judged before the hop. Tests reach loopback only.
            if (ex.via_proxy && testing && !is_test_loopback(*ip)) {
                ex.refusal = std::string(kTestLoopbackOnly) + ": " + to_string(*ip);
                return CURL_SOCKET_BAD;
            }
            if (!ex.via_proxy) {
                if (auto refusal = ex.client->refusal_for(*ip)) {
                    ex.refusal = std::move(*refusal);
                    return CURL_SOCKET_BAD;
                }
            }
        } catch (...) {
            return CURL_SOCKET_BAD;
        }
        // A later address of the same name may still connect; then the refusal is forgotten.
        const curl_socket_t socket_fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket_fd != CURL_SOCKET_BAD) ex.refusal.reset();
        return socket_fd;
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& ex = *static_cast<Exchange*>(user);
        const std::size_t length = size * count;
        try {
            const std::string_view line(data, length);
            // One hop can bring several header blocks, such as an interim 1xx or a proxy's reply
            // to CONNECT. Each status line starts afresh, so only the last block's headers remain.
            if (line.starts_with("HTTP/")) {
                ex.response_headers.clear();
                ex.announced_length.reset();
                const auto space = line.find(' ');
                long status = 0;
                if (space != std::string_view::npos) {
                    // In "HTTP/1.1 302 Found" the space is at 8, so reading starts at 9 and stops
                    // after 302. Without a number the status stays 0.
                    std::from_chars(line.data() + space + 1, line.data() + line.size(), status);
                }
                ex.status = status;
                return length;
            }
            if (trim(line).empty()) {
                // End of a header block: refuse an announced body over the cap before any of it.
                const bool final_answer = ex.status >= 200;
                // A redirect's body is not kept, and the length in an answer to HEAD announces a
                // body that will not come, so neither is refused here.
                if (final_answer && !ex.follows_redirect() && ex.request.method != "HEAD" && ex.announced_length &&
                    *ex.announced_length > ex.request.max_body_bytes) {
                    ex.too_large = true;
                    // Any count other than the length given makes libcurl break off the transfer;
                    // the flag tells the end of the hop why.
                    return 0;
                }
                return length;
            }
            const auto colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0) return length;
            // Split at the first colon, so the colons in a URL stay in the value. The lower-case
            // name is what the searches for "location" rely on.
            Header header{lower(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))), false};
            if (header.name == "content-length") {
                std::uint64_t announced = 0;
                const auto* end = header.value.data() + header.value.size();
                // The number must fill the whole value: "12, 12" leaves the length unknown, and
                // the cap is then enforced as the body arrives.
                if (std::from_chars(header.value.data(), end, announced).ptr == end) ex.announced_length = announced;
            }
            ex.response_headers.push_back(std::move(header));
            return length;
        } catch (...) {
            return 0;
        }
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& ex = *static_cast<Exchange*>(user);
        const std::size_t length = size * count;
        try {
            if (ex.follows_redirect()) {
                // Redirect bodies answer to the same cap, so an endless one cannot hold the
                // exchange until its deadline.
                ex.discarded += length;
                if (ex.discarded > ex.request.max_body_bytes) {
                    ex.too_large = true;
                    return 0;
                }
                return length;
            }
            // Checked before the piece is added: with a cap of 100 and 90 bytes held, 10 more fit
            // and 11 end the transfer.
            if (ex.body.size() + length > ex.request.max_body_bytes) {
                ex.too_large = true;
                return 0;
            }
            ex.body.append(data, length);
            // Runs on the client's thread, so a slow handler delays the other transfers. If it
            // throws, the transfer fails.
            if (ex.request.on_body_piece) ex.request.on_body_piece(length, ex.announced_length);
            return length;
        } catch (...) {
            return 0;
        }
    }
};

HttpClient::HttpClient(std::shared_ptr<Impl> impl) : impl(std::move(impl)) {}

Result<std::unique_ptr<HttpClient>> HttpClient::create(ClientOptions options) {
    ensure_curl_initialised();
    auto impl = std::make_shared<Impl>();
    impl->options = std::move(options);
    impl->multi = Impl::new_multi();
    if (impl->multi == nullptr) return make_error("http client");
    // Started last, when the options and the multi handle the loop uses are in place. The raw
    // pointer holds because the client's destructor joins the thread before letting go of the
    // object.
    impl->thread = spawn_named_thread("tumbleby-http", [raw = impl.get()] { raw->run(); });
    return std::unique_ptr<HttpClient>(new HttpClient(std::move(impl)));
}

HttpClient::~HttpClient() { impl->stop(); }

Call HttpClient::start(Request request) {
    auto state = std::make_shared<Call::State>();
    state->id = impl->next_id.fetch_add(1);
    state->client = impl;
    auto exchange = std::make_unique<Exchange>();
    exchange->call = state;

    // A request that fails its checks still yields a call, one that already has its error, so
    // callers find failures in one place. The client's thread is not involved.
    auto refuse = [&](std::string text) {
        Impl::finish(*exchange, make_error(std::move(text)));
        return Call(state);
    };
    if (std::find(std::begin(kMethods), std::end(kMethods), request.method) == std::end(kMethods)) {
        return refuse("unsupported method " + request.method);
    }
    for (auto& header : request.headers) {
        if (auto valid = check_header(header); !valid.ok()) return refuse(valid.error());
        header.name = lower(header.name);
        // However it was added, the token is what must not leave its origin.
        if (header.name == "authorization") header.sensitive = true;
    }
    auto url = url::parse(request.url);
    if (!url.ok()) return refuse("invalid URL: " + url.error());
    if (url->scheme() != "https") return refuse(std::string(kNotHttps));

    // Counted from here, so time spent in the queue is part of the time-out.
    exchange->deadline = Clock::now() + request.timeout;
    exchange->first = *url;
    exchange->current = *url;
    exchange->chain.push_back(url->href());
    // Moved last, after the address and the time-out have been read from it.
    exchange->request = std::move(request);
    impl->submit(std::move(exchange));
    return Call(state);
}

Result<Response> HttpClient::send(Request request) { return start(std::move(request)).wait(); }

Result<Response> Call::wait() const {
    std::unique_lock lock(state->mutex);
    state->ended.wait(lock, [&] { return state->result.has_value(); });
    // A copy, so the call can be waited on again and by several threads.
    return *state->result;
}

std::optional<Result<Response>> Call::wait_for(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state->mutex);
    // Running out of time says only that there is no result yet; the request goes on.
    if (!state->ended.wait_for(lock, limit, [&] { return state->result.has_value(); })) return std::nullopt;
    return *state->result;
}

bool Call::done() const {
    std::lock_guard lock(state->mutex);
    return state->result.has_value();
}

void Call::cancel() const {
    // Only asks. The result follows from the client's thread, and if the request ended first, its
    // own result stands.
    if (auto client = state->client.lock()) client->request_cancel(state->id);
}

void Call::on_done(std::function<void()> callback) const {
    {
        std::lock_guard lock(state->mutex);
        // Tested under the lock that ending the call also takes, so a callback is either queued in
        // time or run below, and is not lost in between.
        if (!state->result) {
            state->callbacks.push_back(std::move(callback));
            return;
        }
    }
    // The result was already there, so this runs on the caller's own thread, with the lock
    // released.
    callback();
}

}  // namespace tumbleby::net
