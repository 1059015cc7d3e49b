/*
 * Runs the Node fake service, and on request its proxy, as child processes and drives the service
 * over HTTPS. Starting makes a temporary folder and certificates first, then launches the server,
 * reads its ports from the first line of its output and builds a client from them. The control
 * calls all pass through one helper, which aborts the process on failure, while startup reports
 * errors as a Result. The destructor undoes whatever startup achieved, so it must cope with a
 * half-built object.
 */
#include "support/fake_service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tumbleby::test_support {
namespace {

using namespace std::chrono_literals;

// Runs `argv` with stdout on `stdout_fd` (or inherited); the child dies with its parent.
pid_t spawn(const std::vector<std::string>& argv, int stdout_fd) {
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which the caller keeps alive until fork has
    // copied them.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // The kernel ties this signal to the thread that forked, so that thread has to live as
        // long as the child is needed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // id reveals that case.
        if (getppid() != parent) _exit(127);
        // The pipe ends are close-on-exec, but the copy dup2 makes is not, so only standard output
        // survives into the program.
        if (stdout_fd >= 0) dup2(stdout_fd, STDOUT_FILENO);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    return child;
}

// The first line a child writes to `fd` within 20 s (the fd is closed).
std::string first_line(int fd) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (line.find('\n') == std::string::npos) {
        // Recomputed on each pass, so output arriving in small pieces cannot stretch the total
        // wait past the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // End of file or an error returns what has arrived so far, possibly nothing, so callers
        // must check the words they get.
        if (n <= 0) break;
        line.append(buffer, std::size_t(n));
    }
    close(fd);
    return line;
}

// Abort runs no destructors, so the temporary folder stays behind and the children end through
// their parent-death signal.
[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "fake service: %s\n", text.c_str());
    std::abort();
}

}  // namespace

Result<std::unique_ptr<FakeService>> FakeService::start(int listeners) {
    // The constructor is private, hence new instead of make_unique. From here every early return
    // destroys the object, which cleans up what exists so far.
    std::unique_ptr<FakeService> service(new FakeService());
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tumbleby-fake-service-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return make_error("no temporary folder");
    service->dir = pattern;

    const std::string tools = std::string(TUMBLEBY_SOURCE_DIR) + "/tools/fake-service/";
    const pid_t maker = spawn({"bash", tools + "make-test-ca.sh", service->dir}, -1);
    int status = 0;
    // Waits for the script to finish, since the server needs its files. A bash that could not be
    // run exits with 127 and fails here as well.
    if (maker < 0 || waitpid(maker, &status, 0) != maker || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return make_error("could not make the test certificates");
    }

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return make_error("no pipe");
    service->pid = spawn({"node", tools + "server.js", "--cert", service->dir + "/server.pem", "--key",
                          service->dir + "/server-key.pem", "--listeners", std::to_string(listeners)},
                         out[1]);
    // With the parent's write end still open, a server that died early would never give end of
    // file, and first_line would wait its full 20 s.
    close(out[1]);
    const std::string line = first_line(out[0]);
    std::istringstream words(line);
    std::string word;
    // The second read overwrites the first, leaving "listening" to check. With two listeners,
    // "fake-service listening 4001 4002" then yields ports 4001 and 4002.
    words >> word >> word;  // "fake-service listening"
    if (word != "listening") return make_error("the fake service did not start: " + line);
    int port = 0;
    while (words >> port) service->ports.push_back(std::uint16_t(port));
    if (service->ports.size() != std::size_t(listeners)) return make_error("the fake service did not start: " + line);

    service->access.ca_file = service->dir + "/ca.pem";
    for (const auto p : service->ports) {
        const std::string suffix = ".tumbleby.test:" + std::to_string(p) + ":";
        for (const char* name : {"api", "files", "other"}) service->access.resolve.push_back(name + suffix + "127.0.0.1");
        service->access.resolve.push_back("intranet" + suffix + "127.0.0.2");
        service->access.resolve.push_back("mapped" + suffix + "[::ffff:127.0.0.2]");
        service->access.resolve.push_back("mixed" + suffix + "127.0.0.2,127.0.0.1");
    }
    auto client = net::HttpClient::create({.test_access = service->access});
    if (!client.ok()) return make_error(client.error());
    service->client = std::move(*client);
    return service;
}

FakeService::~FakeService() {
    // The client goes before the server it talks to; after a failed start it is still null.
    client.reset();
    for (const pid_t child : {proxy_pid, pid}) {
        // The pids start at -1, and kill with -1 would signal every process the user may signal.
        if (child > 0) {
            kill(child, SIGTERM);
            // Reaps the child, so it is gone before the folder it uses is removed.
            waitpid(child, nullptr, 0);
        }
    }
    std::error_code ignored;
    if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
}

std::string FakeService::origin(std::string_view name, std::size_t listener) const {
    return "https://" + std::string(name) + ".tumbleby.test:" + std::to_string(port(listener));
}

std::string FakeService::url(std::string_view path, std::string_view name, std::size_t listener) const {
    return origin(name, listener) + std::string(path);
}

// Sends one control request and returns its JSON. The query is appended unescaped and must bring
// its own "?". A transport error, a status other than 200 or a body that is not JSON ends the
// process.
nlohmann::json FakeService::control(std::string method, std::string_view name, std::string query, std::string body) {
    net::Request request;
    request.method = std::move(method);
    request.url = "https://127.0.0.1:" + std::to_string(port()) + "/__fake/" + std::string(name) + query;
    // Longer than the default 10 s wait, so the service answers first; a wait_for timeout has to
    // stay below this.
    request.timeout = 30s;
    request.max_body_bytes = 256 * 1024 * 1024;
    if (!body.empty()) request.json_body(std::move(body));
    auto response = client->send(std::move(request));
    if (!response.ok()) fail(std::string(name) + ": " + response.error());
    // With exceptions off, bad JSON gives a discarded value, so the message below can show the
    // body.
    auto value = nlohmann::json::parse(response->body, nullptr, false);
    if (response->status != 200 || value.is_discarded()) fail(std::string(name) + ": " + response->body);
    return value;
}

std::string FakeService::start_proxy() {
    // A second start would overwrite proxy_pid, and the first proxy would never be stopped by the
    // destructor.
    if (proxy_pid > 0) fail("the proxy runs already");
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) fail("no pipe");
    const std::string tools = std::string(TUMBLEBY_SOURCE_DIR) + "/tools/fake-service/";
    proxy_pid = spawn({"node", tools + "proxy.js", "--log", dir + "/proxy.log"}, out[1]);
    close(out[1]);
    const std::string line = first_line(out[0]);
    std::istringstream words(line);
    std::string word;
    int port = 0;
    words >> word >> word >> port;  // "fake-proxy listening PORT"
    if (word != "listening" || port <= 0) fail("the proxy did not start: " + line);
    return "http://127.0.0.1:" + std::to_string(port);
}

std::vector<std::string> FakeService::proxy_connects() const {
    std::vector<std::string> out;
    // Without a log file the loop reads nothing and the list is empty.
    std::ifstream log(dir + "/proxy.log");
    for (std::string line; std::getline(log, line);) out.push_back(line);
    return out;
}

void FakeService::add_route(const nlohmann::json& route) { control("POST", "routes", {}, route.dump()); }

void FakeService::reset() { control("POST", "reset"); }

nlohmann::json FakeService::requests(std::string_view path) {
    return control("GET", "requests", path.empty() ? "" : "?path=" + std::string(path));
}

nlohmann::json FakeService::stats() { return control("GET", "stats"); }

void FakeService::release(std::string_view path) {
    control("POST", "release", path.empty() ? "" : "?path=" + std::string(path));
}

void FakeService::queue_inbox(const nlohmann::json& replies) { control("POST", "inbox", {}, replies.dump()); }

int FakeService::wait_for(std::string_view path, int count, bool aborted, int timeout_ms) {
    // Waiting for 2 aborted requests to /a within 500 ms sends
    // "?path=/a&count=2&aborted=1&timeoutMs=500".
    std::string query = "?path=" + std::string(path) + "&count=" + std::to_string(count);
    if (aborted) query += "&aborted=1";
    if (timeout_ms != 10000) query += "&timeoutMs=" + std::to_string(timeout_ms);
    return control("GET", "wait", query)["count"].get<int>();
}

int FakeService::wait_for_closed_connections(int count) {
    return control("GET", "wait", "?closed=" + std::to_string(count))["count"].get<int>();
}

}  // namespace tumbleby::test_support
