/*
 * Decides whether this process is the first launch for an app id, and passes a later launch's
 * arguments and working directory to the first. make_single_instance picks the mechanism by trying
 * to open a session bus connection. On the bus GApplication does the carrying; on the socket a
 * lock file settles who is first, and the message goes through encode_second_launch, a Unix socket
 * and decode_second_launch. The socket side reads on a thread of its own and crosses to the main
 * context in deliver_on_main before the handler runs.
 */
#include "platform/linux/single_instance.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "base/log.h"
#include "platform/linux/glib_util.h"

namespace tumbleby::platform::linux_desktop {

namespace fs = std::filesystem;

namespace {

// Messages of exactly 1 MiB (1048576 bytes) still pass in read_message; one byte more is refused.
constexpr size_t kMaxMessage = 1 << 20;
// Longest wait for the next bytes, not for a whole message: read_message starts it anew before
// each chunk.
constexpr int kAnswerTimeoutMs = 5000;
constexpr int kConnectAttempts = 20;
constexpr int kConnectRetryMs = 100;

// Lowest byte first, whatever the machine's own order: 258 is appended as 02 01 00 00. read_u32 is
// the inverse.
void append_u32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

bool read_u32(std::string_view& in, uint32_t& value) {
    if (in.size() < 4) return false;
    value = 0;
    // The step through unsigned char keeps a byte such as 0xFF from being sign-extended and
    // setting all the higher bits.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    in.remove_prefix(4);
    return true;
}

// Takes a length and that many bytes off the front of the view. On failure the length may already
// be consumed, so a caller has to give up on the whole message, as decode_second_launch does.
bool read_text(std::string_view& in, std::string& text) {
    uint32_t length = 0;
    if (!read_u32(in, length) || in.size() < length) return false;
    text.assign(in.substr(0, length));
    in.remove_prefix(length);
    return true;
}

// Runs the handler on the default main context, where GTK's loop runs.
void deliver_on_main(const SecondLaunchHandler& handler, SecondLaunch launch) {
    struct Delivery {
        SecondLaunchHandler handler;
        SecondLaunch launch;
    };
    // On the heap because the call may run after this function has returned; the destroy notify
    // below frees it once GLib is done with it.
    auto* delivery = new Delivery{handler, std::move(launch)};
    // GLib runs the function right here if the calling thread can acquire the context. It is the
    // running main loop, as the context's owner, that makes the call move from the listener thread
    // to the main one.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* d = static_cast<Delivery*>(data);
            // The caller is GLib's C code, which an exception must not unwind through.
            try {
                if (d->handler) d->handler(d->launch);
            } catch (const std::exception& e) {
                log("second launch: {}", e.what());
            }
            return G_SOURCE_REMOVE;
        },
        delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
}

// ---- Session bus -------------------------------------------------------------------------

class BusInstance final : public SingleInstance {
public:
    explicit BusInstance(std::string app_id) : app_id(std::move(app_id)) {}

    ~BusInstance() override {
        if (app != nullptr) g_object_unref(app);
    }

    Result<InstanceRole> claim(const SecondLaunch& launch, SecondLaunchHandler new_handler) override {
        if (!g_application_id_is_valid(app_id.c_str())) return make_error("not an application id: " + app_id);
        // Handler and signal are in place before the registration, so that no forwarded command
        // line can find this object without them.
        handler = std::move(new_handler);
        // The flag makes GApplication send a later launch's command line to the primary, where it
        // arrives as the "command-line" signal.
        app = g_application_new(app_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
        g_signal_connect(app, "command-line", G_CALLBACK(on_command_line), this);
        GError* error = nullptr;
        if (!g_application_register(app, nullptr, &error)) {
            return make_error(take_error_text(error, "the session bus refused the application id"));
        }
        // The primary returns without g_application_run: its command lines come in through the
        // default main context, which the program's own loop drives.
        if (!g_application_get_is_remote(app)) return InstanceRole::primary;
        // Hands the command line (and this process's working directory) to the running
        // instance and waits for it to take it.
        std::vector<std::string> args = launch.args;
        // The first entry of an argument vector is the program name; the app id stands in when the
        // launch brought no arguments.
        if (args.empty()) args.push_back(app_id);
        std::vector<char*> argv;
        // The pointers refer into the local copy, so args must not change from here until
        // g_application_run returns.
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        g_application_run(app, static_cast<int>(args.size()), argv.data());
        return InstanceRole::forwarded;
    }

private:
    // Runs in the primary, on the main context, for a command line that GApplication delivers.
    static int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
        auto* self = static_cast<BusInstance*>(data);
        SecondLaunch launch;
        int argc = 0;
        gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
        for (int i = 0; i < argc; ++i) launch.args.emplace_back(argv[i]);
        g_strfreev(argv);
        if (const gchar* cwd = g_application_command_line_get_cwd(command_line)) launch.cwd = cwd;
        try {
            if (self->handler) self->handler(launch);
        } catch (const std::exception& e) {
            log("second launch: {}", e.what());
        }
        // GApplication hands this value to the forwarding process as its exit status.
        return 0;
    }

    std::string app_id;
    SecondLaunchHandler handler;
    GApplication* app = nullptr;
};

// ---- Socket ------------------------------------------------------------------------------

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd(fd) {}
    Fd(Fd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd = std::exchange(other.fd, -1);
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

private:
    int fd = -1;
};

// Reads errno itself, so call it directly after the failed system call, before anything else can
// change the value.
std::string errno_text(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder only this user can enter: created 0700, refused when it is a link, another
// user's, or open to others.
Status ensure_private_dir(const fs::path& dir) {
    // Creates one level only, so the parent must exist. An existing entry is no error yet; the
    // checks below judge it.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error(errno_text("cannot create " + dir.string()));
    struct stat info {};
    // lstat looks at the entry itself: a link to a folder counts as a link and fails the S_ISDIR
    // test.
    if (::lstat(dir.c_str(), &info) != 0) return make_error(errno_text("cannot inspect " + dir.string()));
    // The mask 077 covers the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0
    // and passes.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        return make_error(dir.string() + " is not a private folder of this user");
    }
    return {};
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Reads until the peer shuts its side down, within the time limit and the size limit.
std::optional<std::string> read_message(int fd) {
    std::string bytes;
    char buffer[4096];
    while (bytes.size() <= kMaxMessage) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, kAnswerTimeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // Zero bytes mean the peer closed its sending side, which is the only end mark a message
        // has. A peer that sends nothing yields an empty string, not nullopt.
        if (got == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(got));
    }
    return std::nullopt;
}

Result<sockaddr_un> socket_address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit too: with Linux's 108-byte sun_path, a path of 107 bytes
    // passes and one of 108 is refused.
    if (text.size() >= sizeof address.sun_path) return make_error("socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

class SocketInstance final : public SingleInstance {
public:
    SocketInstance(std::string app_id, fs::path runtime_dir)
        : dir(std::move(runtime_dir) / std::move(app_id)) {}

    // The thread is stopped before the members it uses go away. The lock is a member and is
    // released only after this body, so the socket file is removed while no other launch can yet
    // have become primary and bound its own.
    ~SocketInstance() override {
        if (listener.joinable()) {
            const char wake = 'q';
            [[maybe_unused]] const ssize_t ignored = ::write(wake_write.get(), &wake, 1);
            listener.join();
        }
        // Only the instance that bound the socket removes it; a forwarded launch must leave the
        // running instance's file alone.
        if (listening) ::unlink((dir / "instance.socket").c_str());
    }

    Result<InstanceRole> claim(const SecondLaunch& launch, SecondLaunchHandler new_handler) override {
        // The parent comes first because ensure_private_dir makes a single level, and both levels
        // have to pass its checks.
        if (auto made = ensure_private_dir(dir.parent_path()); !made) return std::move(made).take_error();
        if (auto made = ensure_private_dir(dir); !made) return std::move(made).take_error();
        const fs::path lock_path = dir / "instance.lock";
        // The kernel drops the lock when the descriptor closes, also after a crash, so a leftover
        // file does no harm. O_CLOEXEC keeps started programs from inheriting the descriptor and
        // holding the lock beyond this process.
        lock = Fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!lock) return make_error(errno_text("cannot open " + lock_path.string()));
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
            if (auto listening_now = listen_for_launches(std::move(new_handler)); !listening_now) {
                return std::move(listening_now).take_error();
            }
            return InstanceRole::primary;
        }
        // EWOULDBLOCK is the one answer that means another instance holds the lock; other errors
        // say nothing about who is first.
        if (errno != EWOULDBLOCK) return make_error(errno_text("cannot lock " + lock_path.string()));
        lock.reset();
        if (auto sent = forward(launch); !sent) return std::move(sent).take_error();
        return InstanceRole::forwarded;
    }

private:
    Status listen_for_launches(SecondLaunchHandler new_handler) {
        // Set before the thread starts and not changed afterwards, which is why serve reads it
        // without a mutex.
        handler = std::move(new_handler);
        const fs::path socket_path = dir / "instance.socket";
        auto address = socket_address(socket_path);
        if (!address) return std::move(address).take_error();
        // A socket left by an instance that crashed; the lock says no one else uses it.
        ::unlink(socket_path.c_str());
        server = Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!server) return make_error(errno_text("cannot create a socket"));
        if (::bind(server.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
            return make_error(errno_text("cannot bind " + socket_path.string()));
        }
        // bind has created the file, so from here on the destructor must remove it, even when a
        // later step fails.
        listening = true;
        if (::listen(server.get(), 8) != 0) return make_error(errno_text("cannot listen on " + socket_path.string()));
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return make_error(errno_text("cannot create a pipe"));
        wake_read = Fd(pipe_fds[0]);
        wake_write = Fd(pipe_fds[1]);
        // Last step, because serve uses the server socket and the pipe at once.
        listener = std::thread([this] { serve(); });
        return {};
    }

    // Handles one client at a time, until a byte arrives in the wake pipe. A client that is
    // dropped gets no "ok", and its forward reports an error.
    void serve() {
        while (true) {
            pollfd waiting[2] = {{server.get(), POLLIN, 0}, {wake_read.get(), POLLIN, 0}};
            const int ready = ::poll(waiting, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            // Checked before accepting, so a stop wins over a connection that is waiting at the
            // same moment.
            if (ready < 0 || (waiting[1].revents & POLLIN) != 0) return;
            Fd client(::accept4(server.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!client) continue;
            ucred peer{};
            socklen_t size = sizeof peer;
            // The kernel supplies the peer's uid, so it does not depend on anything the client
            // sends.
            if (::getsockopt(client.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
                continue;
            }
            const auto bytes = read_message(client.get());
            if (!bytes) continue;
            auto launch = decode_second_launch(*bytes);
            if (!launch) continue;
            // Confirms that the message was understood, not that the handler ran; the second
            // launch need not wait for the main loop. The answer ends when client closes at the
            // end of this pass.
            write_all(client.get(), "ok");
            deliver_on_main(handler, std::move(*launch));
        }
    }

    Status forward(const SecondLaunch& launch) {
        const fs::path socket_path = dir / "instance.socket";
        auto address = socket_address(socket_path);
        if (!address) return std::move(address).take_error();
        // The first instance holds the lock a moment before its socket listens.
        for (int attempt = 0;; ++attempt) {
            Fd client(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            if (!client) return make_error(errno_text("cannot create a socket"));
            if (::connect(client.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
                // The shutdown marks the end of the message. Without it the server would keep
                // reading until its time limit, and no answer would come.
                if (!write_all(client.get(), encode_second_launch(launch)) || ::shutdown(client.get(), SHUT_WR) != 0) {
                    return make_error(errno_text("cannot reach the running instance"));
                }
                const auto answer = read_message(client.get());
                // Covers a missing answer as well: nullopt and an empty string both differ from
                // "ok".
                if (answer != "ok") return make_error("the running instance did not answer");
                return {};
            }
            if (attempt + 1 == kConnectAttempts) return make_error(errno_text("cannot reach the running instance"));
            ::poll(nullptr, 0, kConnectRetryMs);
        }
    }

    fs::path dir;
    Fd lock;
    Fd server;
    Fd wake_read;
    Fd wake_write;
    bool listening = false;
    SecondLaunchHandler handler;
    std::thread listener;
};

fs::path default_runtime_dir() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative value is ignored, since the folder would then depend on the working directory.
    if (runtime != nullptr && runtime[0] == '/') return runtime;
    return fs::path("/tmp") / ("tumbleby-runtime-" + std::to_string(::getuid()));
}

bool session_bus_reachable() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        g_clear_error(&error);
        return false;
    }
    // Drops only the reference taken here; GLib shares the session connection within the process.
    g_object_unref(bus);
    return true;
}

}  // namespace

// Layout: the mark, the argument count, each argument as length and bytes, then the folder in the
// same form. One argument "a" with cwd "/" gives 4 + 4 + 5 + 5 = 18 bytes.
std::string encode_second_launch(const SecondLaunch& launch) {
    std::string out = "TBY1";
    append_u32(out, static_cast<uint32_t>(launch.args.size()));
    for (const std::string& arg : launch.args) {
        append_u32(out, static_cast<uint32_t>(arg.size()));
        out += arg;
    }
    append_u32(out, static_cast<uint32_t>(launch.cwd.size()));
    out += launch.cwd;
    return out;
}

std::optional<SecondLaunch> decode_second_launch(std::string_view bytes) {
    if (bytes.substr(0, 4) != "TBY1") return std::nullopt;
    bytes.remove_prefix(4);
    uint32_t count = 0;
    // Each argument needs at least its 4 length bytes, so 10 remaining bytes allow a count of 2 at
    // most. This bounds the resize below before a false count can ask for a huge allocation.
    if (!read_u32(bytes, count) || count > bytes.size() / 4) return std::nullopt;
    SecondLaunch launch;
    launch.args.resize(count);
    for (std::string& arg : launch.args) {
        if (!read_text(bytes, arg)) return std::nullopt;
    }
    // Bytes left over after the folder make the message invalid, just as missing ones do.
    if (!read_text(bytes, launch.cwd) || !bytes.empty()) return std::nullopt;
    return launch;
}

std::unique_ptr<SingleInstance> make_single_instance(std::string app_id, fs::path runtime_dir) {
    if (session_bus_reachable()) return std::make_unique<BusInstance>(std::move(app_id));
    if (runtime_dir.empty()) runtime_dir = default_runtime_dir();
    return make_socket_single_instance(std::move(app_id), std::move(runtime_dir));
}

std::unique_ptr<SingleInstance> make_socket_single_instance(std::string app_id, fs::path runtime_dir) {
    return std::make_unique<SocketInstance>(std::move(app_id), std::move(runtime_dir));
}

}  // namespace tumbleby::platform::linux_desktop
