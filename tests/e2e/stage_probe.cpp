// The program's set-up on the real desktop with the stage windows at work, for the
// end-to-end checks: every event sent to a stage window is also printed as
//   EMIT <label> <event> <payload>
// and `--hit-rect LABEL:ID:X,Y,W,H` stands in for a page that reports a clickable region.
// `--time-queries 1` prints, once the stages are up, what the desktop readers cost:
//   BENCH windows=<count> scan_us=<first read> cached_us=<an unchanged read> pointer_us=<one read>
//   stage_probe --data DIR [--hit-rect ...] [--time-queries 1]
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "app/setup.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/runtime.h"
#include "config/app_config.h"
#include "core/hub.h"
#include "platform/linux/awareness.h"
#include "platform/linux/desktop.h"
#include "platform/linux/desktop_services.h"
#include "stage/host.h"

namespace {

using namespace tumbleby;

// Wraps another transport: outgoing messages are printed and then passed on unchanged. It keeps
// just a reference, so the wrapped transport must outlive it.
class PrintingTransport final : public platform::Transport {
public:
    explicit PrintingTransport(platform::Transport& inner) : inner(inner) {}
    // Handed straight to the inner transport, so calls coming from pages do not pass through here
    // and are not printed.
    void set_command_handler(platform::CommandHandler handler) override { inner.set_command_handler(std::move(handler)); }
    void emit(std::string_view label, std::string_view name, platform::JsonText payload) override {
        {
            // The lock covers printing and flushing alone, which keeps lines from different
            // threads whole. It is released before the inner call, so a slow send does not hold up
            // other threads; in return, two threads may reach the inner transport in another order
            // than their lines show.
            std::lock_guard lock(mutex);
            // A string_view need not end in a zero byte, so its length is given to printf. The
            // payload is printed here because it is moved away below.
            std::printf("EMIT %.*s %.*s %s\n", int(label.size()), label.data(), int(name.size()), name.data(),
                        payload.c_str());
            std::fflush(stdout);
        }
        inner.emit(label, name, std::move(payload));
    }
    // The line is printed before the delivery is tried, so an EMIT line does not prove that the
    // message arrived. The inner status, including a timeout, goes back to the caller as it is.
    Status deliver(std::string_view label, std::string_view name, platform::JsonText payload,
                   std::chrono::milliseconds timeout) override {
        {
            std::lock_guard lock(mutex);
            std::printf("EMIT %.*s %.*s %s\n", int(label.size()), label.data(), int(name.size()), name.data(),
                        payload.c_str());
            std::fflush(stdout);
        }
        return inner.deliver(label, name, std::move(payload), timeout);
    }

private:
    platform::Transport& inner;
    std::mutex mutex;
};

struct HitRectArg {
    std::string label;
    HitRect rect;
};

// Reads "main:body:10,20,30,40" as label "main", id "body" and the rectangle 10,20 with size 30 by
// 40. The first two colons are the separators, so neither label nor id can contain one.
std::optional<HitRectArg> parse_hit_rect(const std::string& text) {
    const auto first = text.find(':');
    // If there is no first colon, npos + 1 wraps round to 0 and this search simply starts at the
    // beginning; the test below then refuses the text.
    const auto second = text.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) return std::nullopt;
    HitRectArg arg;
    arg.label = text.substr(0, first);
    arg.rect.id = text.substr(first + 1, second - first - 1);
    // sscanf returns how many numbers it read, so fewer than four are refused, while text after
    // the fourth is ignored.
    if (std::sscanf(text.c_str() + second + 1, "%lf,%lf,%lf,%lf", &arg.rect.x, &arg.rect.y, &arg.rect.width,
                    &arg.rect.height) != 4) {
        return std::nullopt;
    }
    return arg;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data_dir;
    std::vector<HitRectArg> hit_rects;
    bool time_queries = false;
    // Arguments are read in pairs of flag and value, which is why --time-queries needs its "1". A
    // lone flag at the end and unknown pairs are skipped silently, as is a hit rectangle that does
    // not parse.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--data") data_dir = argv[i + 1];
        if (flag == "--time-queries") time_queries = std::string(argv[i + 1]) == "1";
        if (flag == "--hit-rect") {
            if (auto arg = parse_hit_rect(argv[i + 1])) hit_rects.push_back(*arg);
        }
    }
    if (data_dir.empty()) {
        std::fprintf(stderr, "usage: stage_probe --data DIR [--hit-rect LABEL:ID:X,Y,W,H]\n");
        return 2;
    }
    auto config = config::build_app_config();
    if (!config) return 1;
    platform::PageSettings settings;
    settings.app_scheme = config->app_scheme;
    settings.asset_scheme = config->asset_scheme;
    settings.content_policy = config::build_policy(*config);
    settings.page_policies = config::page_policies(*config);
    settings.grants = config->grants;
    // The folders depend on the data directory, which is already known here, so the scope can go
    // into the settings before the platform is created.
    settings.asset_scope = platform::AssetScope(config::file_scope_folders(*config, data_dir));
    settings.website_data_dir = std::filesystem::path(data_dir) / "webview";
    settings.website_cache_dir = std::filesystem::path(data_dir) / "webview-cache";
    auto desktop = platform::linux_desktop::DesktopPlatform::create(std::move(settings));
    if (!desktop) {
        std::fprintf(stderr, "%s\n", desktop.error().c_str());
        return 1;
    }
    platform::linux_desktop::DesktopServicesOptions options;
    options.app_id = config->identifier;
    options.app_name = config->identity.name;
    auto services = platform::linux_desktop::make_desktop_services((*desktop)->loop(), options);
    // Declared after desktop and before app, so it is destroyed after the app that uses it and
    // before the transport it refers to.
    PrintingTransport transport((*desktop)->transport());

    SystemClock clock;
    Runtime runtime(clock);
    Desktop facilities = desktop_of(**desktop, *services);
    // Swapped in before the app is built from these facilities, so that what the app sends goes
    // through the printer from the start.
    facilities.transport = &transport;
    App app(facilities, runtime);
    install_hooks(app);
    Running running = setup_app(app, {data_dir, "0.0.0", {"stage_probe"}, std::nullopt});

    platform::linux_desktop::LinuxAwareness awareness;
    auto host = stage::install_stage_host(app, awareness.awareness());
    {
        // The lock lasts for this block alone and is free again before the worker and the stage
        // threads start.
        auto state = core_state(app).lock_state();
        host->refresh_displays(*state);
    }
    // The readers of the probe's own: the loops keep theirs to themselves.
    platform::linux_desktop::LinuxAwareness timing;
    // The worker runs beside the main loop started below. It holds app and timing by reference, so
    // both must live until it has finished; the host is held by copy. The hit rectangles are set
    // after sync_all, once the stages exist to receive them.
    app.spawn_blocking([&app, host, hit_rects, time_queries, &timing] {
        sync_all(app, true);
        for (const auto& arg : hit_rects) host->set_hit_rects(arg.label, {arg.rect}, false);
        if (time_queries) {
            using clock = std::chrono::steady_clock;
            auto desktop = timing.awareness();
            auto micros = [](clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
            auto start = clock::now();
            // The first read is timed alone, since later ones may be answered from what it stored.
            const auto count = desktop.windows->windows().size();
            const double scan = micros(clock::now() - start);
            constexpr int kReads = 1000;
            start = clock::now();
            // One cached read is too short to time well, so 1000 are timed together and divided:
            // 2500 µs in all gives 2.5 µs per read.
            for (int i = 0; i < kReads; ++i) (void)desktop.windows->windows();
            const double cached = micros(clock::now() - start) / kReads;
            start = clock::now();
            for (int i = 0; i < kReads; ++i) (void)desktop.pointer->read_pointer();
            const double pointer = micros(clock::now() - start) / kReads;
            std::printf("BENCH windows=%zu scan_us=%.1f cached_us=%.2f pointer_us=%.1f\n", count, scan, cached, pointer);
        }
        // Printed last, so whoever waits for this line knows that the hit rectangles are set and
        // the measurements are done.
        std::printf("READY\n");
        std::fflush(stdout);
    });
    auto threads = stage::start_stage_threads(host);
    const int code = (*desktop)->loop().run();
    // The flag is raised before the cursor loop is woken; woken first, the loop could find nothing
    // changed and go back to waiting. The threads are let go next, and the runtime is shut down
    // last.
    core_state(app).quitting.exchange(true);
    host->wake_cursor_loop();
    threads.clear();
    runtime.shutdown();
    return code;
}
