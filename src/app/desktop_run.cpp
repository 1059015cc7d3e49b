// `run` on the real desktop: the configuration, the data directory, the Linux platform and its
// services, one instance per user, the setup hook and the event loop.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "app/setup.h"
#include "base/log.h"
#include "base/runtime.h"
#include "config/app_config.h"
#include "core/deep_links.h"
#include "net/http_client.h"
#include "platform/linux/awareness.h"
#include "platform/linux/desktop.h"
#include "platform/linux/desktop_services.h"
#include "store/data_dir.h"

namespace tumbleby {

namespace {

constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;

// The configuration is built on a thread of its own with an 8 MiB stack.
Result<config::AppConfig> build_config_on_big_stack() {
    struct Job {
        std::optional<Result<config::AppConfig>> result;
    } job;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kConfigStackBytes);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* raw) -> void* {
            static_cast<Job*>(raw)->result = config::build_app_config();
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) return make_error("could not start the configuration thread");
    pthread_join(thread, nullptr);
    return std::move(*job.result);
}

// SIGTERM (a desktop logout) and SIGINT (Ctrl+C) end the program the way the tray's Quit
// does. The handler only writes the signal's number into a pipe, which one thread reads; the
// signal mask stays as it was, so programs started from here (the web processes, a browser
// for a link) get the usual signals. The write end is the one value a signal handler can reach.
int stop_pipe_write_end = -1;

extern "C" void on_stop_signal(int signal_number) {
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

}  // namespace

int run(std::span<const char* const> raw_args) {
    std::vector<std::string> args;
    for (const char* arg : raw_args) args.emplace_back(arg != nullptr ? arg : "");

    auto config = build_config_on_big_stack();
    if (!config) {
        log("configuration: {}", config.error());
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
    auto app = std::make_unique<App>(desktop_of(**desktop, *services), runtime);
    auto http = net::HttpClient::create();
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
    platform::linux_desktop::LinuxAwareness awareness;
    Running running = setup_app(*app, {*data_dir,
                                       format_app_version(identity.version_major, identity.version_minor,
                                                          identity.version_patch),
                                       args, awareness.awareness()});
    const int code = (*desktop)->loop().run();
    slot->store(nullptr);
    running.stop_stage_threads();
    runtime.shutdown();
    app.reset();  // Core goes, its save channel closes and the save worker ends
    return code;
}

}  // namespace tumbleby
