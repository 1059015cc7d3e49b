/*
 * Connects the desktop's callbacks to the program and then brings the program up in a fixed order.
 * The window and command hooks turn calls away until set-up has given App its Core, so they can be
 * installed first. Set-up loads the stores into Core, attaches the stage, pals, wallpaper and
 * announcement parts to it, and only then builds the tray and handles links. Slow work goes to
 * threads and the blocking pool, and what must be kept until exit goes back to the caller in
 * Running.
 */
#include "app/setup.h"

#include "analytics/upload.h"
#include "features/flags.h"

#include "analytics/startup_network.h"
#include "announcements/announcements.h"
#include "app/dispatch.h"
#include "app/entry.h"
#include "assets/cache_prune.h"
#include "assets/catalog.h"
#include "base/log.h"
#include "birthdays/wiring.h"
#include "core/analytics.h"
#include "core/deep_links.h"
#include "core/input_hooks.h"
#include "store/loading.h"
#include "core/library_files.h"
#include "core/library_window.h"
#include "core/lost_saves.h"
#include "core/run_events.h"
#include "core/settings.h"
#include "pals/inbox.h"
#include "pals/wiring.h"
#include "reminders/stage_wiring.h"
#include "menus/menu_actions.h"
#include "menus/shown_tray.h"
#include "menus/tray_menu.h"
#include "store/save_worker.h"
#include "updater/updates.h"
#include "wallpaper/cycle.h"
#include "wallpaper/scenes.h"

#include <future>

namespace tumbleby {

// The hooks hold App by reference, so App must outlive the desktop objects that keep them. Menus
// may be missing on a desktop; the windows, transport and loop are used unchecked and must be
// there.
void install_hooks(App& app) {
    const Desktop& desktop = app.desktop();
    if (desktop.menus != nullptr) desktop.menus->set_event_hook([&app](const std::string& id) { on_menu_event(app, id); });
    desktop.windows->set_event_handler([&app](const platform::WindowEvent& event) {
        // Without Core there is no state to act on, so an early event is dropped.
        if (!app.has_core()) return;
        on_library_window_event(app, event);
        if (app.neighbours.stage_window_event) app.neighbours.stage_window_event(app, event);
    });
    desktop.transport->set_command_handler([&app](platform::Invocation&& invocation) {
        // False leaves the invocation with the transport, which then answers as for an unknown
        // command.
        if (!app.has_core()) return false;
        // The open-dialog command is taken out here, before the dispatcher looks up the name.
        if (invocation.command == kOpenDialogCommand) return handle_library_file_call(app, std::move(invocation));
        return invoke_handler(app, std::move(invocation));
    });
    desktop.loop->set_run_event_handler([&app](platform::RunEvent& event) { on_run_event(app, event); });
}

// The loops are told to stop before the threads are cleared, because clearing waits for them to
// end. The host is null when set-up got no awareness.
void Running::stop_stage_threads() {
    if (stage_host) stage_host->stop_loops();
    stage_threads.clear();
}

// For example 1, 4, 0 with "beta.2" and "77" gives "1.4.0-beta.2+77"; an empty part drops its
// separator too.
std::string format_app_version(int major, int minor, int patch, std::string_view pre, std::string_view build) {
    std::string text = fmt::format("{}.{}.{}", major, minor, patch);
    if (!pre.empty()) text += fmt::format("-{}", pre);
    if (!build.empty()) text += fmt::format("+{}", build);
    return text;
}

namespace {

// No failure here stops the start: each one is logged and the program goes on without a tray.
void build_tray(App& app) {
    if (app.desktop().tray_host == nullptr) {
        log("tray: {}", "no tray host on this desktop");
        return;
    }
    auto menu = menus::build_tray_menu(app);
    if (!menu) {
        log("tray: {}", menu.error());
        return;
    }
    platform::TrayOptions options;
    options.id = "tumbleby-tray";
    options.tooltip = "Tumbleby";
    options.menu = std::move(menu).value();
    options.on_click = [&app](const platform::TrayClick& click) { on_tray_icon_event(app, click); };
    // Copied now because the options are moved into the host below, while ShownTray needs the menu
    // and tooltip that were shown.
    platform::Menu shown_menu = options.menu;
    std::string shown_tooltip = options.tooltip;
    auto tray = app.desktop().tray_host->create_tray(std::move(options));
    if (!tray) {
        log("tray: {}", tray.error());
        return;
    }
    app.tray = std::make_unique<menus::ShownTray>(std::move(tray).value(), std::move(shown_menu), std::move(shown_tooltip));
}

}  // namespace

Running setup_app(App& app, const SetupFacts& facts) {
    Running running;
    // The built-in catalogue is unpacked and read while the stores load and the tray and the
    // shortcuts are set up: the start-up task needs it before it makes the first stage.
    std::shared_future<std::optional<json::Value>> catalog = app.runtime().spawn_blocking(assets::load_seed_catalog).share();
    store::LoadedState loaded =
        store::init_storage(facts.data_dir, facts.app_version, app.clock(), app.desktop().credentials);
    // The list of saves and the receiver are taken out before `loaded` is moved into Core.
    const std::vector<store::StoreKey> saves = loaded.saves_after_start;
    auto receiver = loaded.save_channel.receiver;
    app.manage(std::make_shared<Core>(std::move(loaded), app.clock().monotonic_now()));
    Core& core = core_state(app);
    tell_lost_saves(app);
    move_kept_token_when_a_store_answers(app);
    for (const auto key : saves) core.request_save(key);
    log("data dir {}", facts.data_dir.string());

    // The worker holds Core weakly: it ends only with Core, so a strong hold of its own would keep
    // both alive for good.
    running.threads.push_back(
        store::start_save_worker(app.runtime(), receiver, [weak = app.core_handle()](store::StoreKey key) {
            if (auto core = weak.lock()) core->save_store(key);
        }));

    menus::install_tray_menu(app);
    menus::install_menu_actions(app);
    // Without awareness the host stays null, and the pals and announcements below are connected
    // with that null host.
    if (facts.awareness) {
        running.stage_host = stage::install_stage_host(app, *facts.awareness);
        connect_reminders(running.stage_host);
        birthdays::connect_birthdays(running.stage_host);
        // The jobs are filled in before the stage threads start, so no loop runs with one of them
        // unset.
        running.stage_host->jobs.flush_analytics = analytics::flush_analytics;
        running.stage_host->jobs.refresh_flags = features::refresh_flags;
        running.stage_host->jobs.background_update_check = updater::background_update_check;
        // The temporary lock lasts to the end of the statement, so the state stays locked for the
        // whole call.
        running.stage_host->refresh_displays(*core.lock_state());
        if (facts.stage_threads) running.stage_threads = stage::start_stage_threads(running.stage_host);
    }
    pals::connect_pals(app, running.stage_host);
    // Wallpapers the caller put in place are kept. They must exist by now, since the pruner takes
    // a pointer into them.
    if (!app.wallpapers) app.wallpapers = std::make_shared<wallpaper::Wallpapers>(app.desktop().desktop_picture);
    announcements::connect_announcements(app, running.stage_host);
    // The pruner borrows the run time and the desktop picture, which must outlive its thread; Core
    // it holds only weakly.
    running.threads.push_back(spawn_named_thread(
        "tumbleby-cache-prune", [&runtime = app.runtime(), weak = app.core_handle(), desktop = &app.wallpapers->desktop()] {
            assets::prune_cache(runtime, weak, desktop);
        }));
    wallpaper::start_wallpaper_cycle(app);
    pals::start_pals_inbox_loop(app);

    log("distribution: {}", kDistributionFlavor);

    bool login_item = false;
    // A failed query counts as off. The desktop's answer replaces the loaded setting in memory,
    // and no save is requested for it here.
    if (app.desktop().autostart != nullptr) login_item = app.desktop().autostart->is_enabled().value_or(false);
    core.lock_state()->settings.launch_at_startup = login_item;

    apply_theme(app);
    build_tray(app);
    register_shortcuts(app);

    bool opened_by_link = false;
    if (auto links = filter_deep_link_args(facts.args); !links.empty()) {
        handle_deep_links(app, std::move(links));
        opened_by_link = true;
    }

    const json::Value properties{{"distribution", std::string(kDistributionFlavor)}};
    // The lock is released once the condition has been read, before the tracking call. On a first
    // run the install event therefore precedes the open event.
    if (core.lock_state()->first_run) track_analytics_event(app, "app_installed", std::nullopt, properties);
    track_analytics_event(app, "app_opened", std::nullopt, properties);
    track_analytics_event(app, "session_start");

    const bool autostarted = std::ranges::find(facts.args, std::string("--autostart")) != facts.args.end();
    // Waits on the pool for the catalogue, then refreshes the characters before the start-up task,
    // so the first stage is made from current definitions.
    app.spawn_blocking([&app, opened_by_link, autostarted, catalog] {
        assets::refresh_builtin_characters(app, catalog.get());
        if (app.neighbours.startup_task) app.neighbours.startup_task(app, opened_by_link, autostarted);
    });
    analytics::start_network_tasks(app);
    return running;
}

}  // namespace tumbleby
