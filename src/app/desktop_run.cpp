// `run` on the real desktop: the configuration, the data directory, the Linux platform and its
// services, one instance per user, the setup hook and the event loop.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "app/setup.h"
#include "base/log.h"
#include "base/named_thread.h"
#include "base/runtime.h"
#include "config/app_config.h"
#include "core/deep_links.h"
#include "net/http_client.h"
#include "net/service_config.h"
#include "platform/linux/awareness.h"
#include "platform/linux/desktop.h"
#include "platform/linux/desktop_services.h"
#include "store/data_dir.h"
#include "updater/direct_updater.h"
#include "updater/updates.h"
#ifdef TUMBLEBY_TEST_HOOKS
#include "app/test_hooks.h"
#endif

namespace tumbleby {

namespace {

constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;

// The configuration is built on a thread of its own with an 8 MiB stack.
Result<config::AppConfig> build_config_on_big_stack() {
    std::optional<Result<config::AppConfig>> result;
    if (auto ran = run_on_thread_with_stack(kConfigStackBytes, [&result] { result = config::build_app_config(); }); !ran) {
        return make_error(ran.error());
    }
    return std::move(*result);
}

// SIGTERM (a desktop logout) and SIGINT (Ctrl+C) end the program the way the tray's Quit
// does. The handler only writes the signal's number into a pipe, which one thread reads; the
// signal mask stays as it was, so programs started from here (the web processes, a browser
// for a link) get the usual signals. The write end and the flag are the values a signal
// handler can reach; the flag also stops the restart of an update installed meanwhile.
int stop_pipe_write_end = -1;
std::atomic<bool> stop_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void on_stop_signal(int signal_number) {
    stop_signalled.store(true);
    const unsigned char number = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] const ssize_t written = ::write(stop_pipe_write_end, &number, 1);
}

// The watcher outlives `run`; it reaches the loop through a slot that run empties before the
// loop is destroyed.
using LoopSlot = std::shared_ptr<std::atomic<platform::EventLoop*>>;

void watch_stop_signals(LoopSlot slot) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    stop_pipe_write_end = ends[1];
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::thread([slot, read_end = ends[0]] {
        unsigned char number = 0;
        while (::read(read_end, &number, 1) == 1) {
            log("signal {}: quitting", number == SIGTERM ? "SIGTERM" : "SIGINT");
            if (platform::EventLoop* loop = slot->load()) loop->request_exit(0);
        }
    }).detach();
}

// Set by an installed update: the program that replaces this process once the exit
// sequence has run and everything is shut down.
struct RestartRequest {
    std::mutex mutex;
    std::optional<std::filesystem::path> program;
};

void exec_restart(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    log("restarting as {}", program.string());
    ::execv(program.c_str(), argv.data());
    log("restart failed: {}", std::strerror(errno));
}

}  // namespace

int run(std::span<const char* const> raw_args) {
    std::vector<std::string> args;
    for (const char* arg : raw_args) args.emplace_back(arg != nullptr ? arg : "");

    auto config = build_config_on_big_stack();
    if (!config) {
        log("{}", config.error());
        return 1;
    }
    auto data_dir = store::data_directory(store::process_environment());
    if (!data_dir) {
        log("app data dir");
        return 1;
    }

    platform::PageSettings settings;
    settings.app_scheme = config->app_scheme;
    settings.asset_scheme = config->asset_scheme;
    settings.content_policy = config::build_policy(*config);
    settings.page_policies = config::page_policies(*config);
    settings.grants = config->grants;
    settings.asset_scope = platform::AssetScope(config::file_scope_folders(*config, *data_dir));
    settings.website_data_dir = *data_dir / "webview";
    settings.website_cache_dir = *data_dir / "webview-cache";
    auto desktop = platform::linux_desktop::DesktopPlatform::create(std::move(settings));
    if (!desktop) {
        log("error while building Tumbleby: {}", desktop.error());
        return 1;
    }
    platform::linux_desktop::DesktopServicesOptions options;
    options.app_id = config->identifier;
    options.app_name = config->identity.name;
    auto services = platform::linux_desktop::make_desktop_services(**desktop, options);

    SystemClock clock;
    Runtime runtime(clock);
    Desktop facilities = desktop_of(**desktop, *services);
#ifdef TUMBLEBY_TEST_HOOKS
    test_hooks::RecordingTransport recording(*facilities.transport);
    facilities.transport = &recording;
    auto http = net::HttpClient::create(test_hooks::client_options());
#else
    net::ClientOptions client_options;
    client_options.proxy = net::proxy_from_environment();
    auto http = net::HttpClient::create(std::move(client_options));
#endif
    auto app = std::make_unique<App>(facilities, runtime);
    if (!http) {
        log("http client");
        return 1;
    }
    app->http = std::move(http).value();

    char cwd[4096] = {};
    const platform::SecondLaunch own{args, getcwd(cwd, sizeof cwd) != nullptr ? cwd : ""};
    auto role = services->single_instance().claim(own, [shell = app.get()](const platform::SecondLaunch& launch) {
        if (shell->has_core()) on_second_instance(*shell, launch.args);
    });
    if (role && *role == platform::InstanceRole::forwarded) return 0;

    auto slot = std::make_shared<std::atomic<platform::EventLoop*>>(&(*desktop)->loop());
    watch_stop_signals(slot);
    install_hooks(*app);
    const auto& identity = config->identity;
    std::string version = format_app_version(identity.version_major, identity.version_minor, identity.version_patch);
    updater::DirectUpdaterOptions updater_options;
    updater_options.public_key = config->updater.pubkey;
    std::string update_base(net::built_in_api_base());
    updater_options.executable = updater::running_executable();
#ifdef TUMBLEBY_TEST_HOOKS
    version = test_hooks::version_override(updater_options.executable).value_or(version);
    update_base = test_hooks::env("TUMBLEBY_TEST_UPDATE_BASE").value_or(update_base);
    updater_options.public_key = test_hooks::env("TUMBLEBY_TEST_UPDATER_PUBKEY").value_or(updater_options.public_key);
#endif
    auto restart = std::make_shared<RestartRequest>();
    updater_options.http = app->http.get();
    updater_options.running_version = version;
    updater_options.arch = updater::machine_arch();
    updater_options.restart = [restart, shell = app.get()](const std::filesystem::path& program) {
        {
            std::lock_guard lock(restart->mutex);
            restart->program = program;
        }
        shell->exit_app(0);
    };
    app->updates = std::make_shared<updater::Updates>(updater::make_direct_updater(std::move(updater_options)),
                                                      std::move(update_base));

    platform::linux_desktop::LinuxAwareness awareness;
    Running running = setup_app(*app, {*data_dir, version, args, awareness.awareness()});
#ifdef TUMBLEBY_TEST_HOOKS
    (*desktop)->loop().post_main([&recording] { recording.invoke_from_environment(); });
#endif
    const int code = (*desktop)->loop().run();
    slot->store(nullptr);
    running.stop_stage_threads();
    runtime.shutdown();
    app.reset();  // Core goes, its save channel closes and the save worker ends
    std::optional<std::filesystem::path> program;
    {
        std::lock_guard lock(restart->mutex);
        program = restart->program;
    }
    // A stop asked for by a signal (a logout) is honoured even while an update installs or
    // waits for its restart: the new version is in place and starts next time.
    if (program && stop_signalled.load()) {
        log("update installed; not restarting, the program was asked to stop");
        program.reset();
    }
    if (program) {
        services.reset();
        desktop->reset();
        exec_restart(*program, args);
        return 1;
    }
    return code;
}

}  // namespace tumbleby
