// `run` on the real desktop: the configuration, the data directory, the Linux platform and its
// services, one instance per user, the setup hook and the event loop.
#include <pthread.h>
#include <signal.h>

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
// does. They are blocked in every thread (the mask is inherited by threads started later) and
// taken by one thread that waits for them.
sigset_t stop_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

// The watcher outlives `run`; it reaches the loop through a slot that run empties before the
// loop is destroyed.
using LoopSlot = std::shared_ptr<std::atomic<platform::EventLoop*>>;

void watch_stop_signals(LoopSlot slot) {
    std::thread([slot] {
        const sigset_t set = stop_signals();
        int signal_number = 0;
        while (sigwait(&set, &signal_number) == 0) {
            log("signal {}: quitting", signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
            if (platform::EventLoop* loop = slot->load()) loop->request_exit(0);
        }
    }).detach();
}

}  // namespace

int run(std::span<const char* const> raw_args) {
    const sigset_t signals = stop_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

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
    auto services = platform::linux_desktop::make_desktop_services((*desktop)->loop(), options);

    SystemClock clock;
    Runtime runtime(clock);
    auto app = std::make_unique<App>(desktop_of(**desktop, *services), runtime);

    char cwd[4096] = {};
    const platform::SecondLaunch own{args, getcwd(cwd, sizeof cwd) != nullptr ? cwd : ""};
    auto role = services->single_instance().claim(own, [shell = app.get()](const platform::SecondLaunch& launch) {
        if (shell->has_core()) on_second_instance(*shell, launch.args);
    });
    if (role && *role == platform::InstanceRole::forwarded) return 0;

    install_hooks(*app);
    const auto& identity = config->identity;
    Running running = setup_app(*app, {*data_dir, format_app_version(identity.version_major, identity.version_minor,
                                                                     identity.version_patch), args});
    auto slot = std::make_shared<std::atomic<platform::EventLoop*>>(&(*desktop)->loop());
    watch_stop_signals(slot);
    const int code = (*desktop)->loop().run();
    slot->store(nullptr);
    runtime.shutdown();
    app.reset();  // Core goes, its save channel closes and the save worker ends
    return code;
}

}  // namespace tumbleby
