// The application handle: the desktop facilities, the run time and the shared `Core`, handed
// to every hook, command and task. Nothing of it is global; the program makes one at start.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/runtime.h"
#include "core/core.h"
#include "net/http_client.h"
#include "platform/desktop_services.h"
#include "platform/platform.h"
#include "platform/autostart.h"
#include "platform/credentials.h"
#include "platform/event_loop.h"
#include "platform/menu.h"
#include "platform/opener.h"
#include "platform/shortcuts.h"
#include "platform/transport.h"
#include "platform/tray.h"
#include "platform/window.h"
#include "types/overlay_args.h"

namespace tumbleby {

class App;

namespace stage {
class StageHost;
}
namespace updater {
class Updates;
}
namespace wallpaper {
class Wallpapers;
}

// What the shell takes from the desktop. The first three are always there; any other may be
// missing (a desktop without a tray host, say), and the shell then goes on without it.
struct Desktop {
    platform::EventLoop* loop = nullptr;
    platform::Windows* windows = nullptr;
    platform::Transport* transport = nullptr;
    platform::TrayHost* tray_host = nullptr;
    platform::Menus* menus = nullptr;
    platform::GlobalShortcuts* shortcuts = nullptr;
    platform::Opener* opener = nullptr;
    platform::Autostart* autostart = nullptr;
    platform::CredentialStore* credentials = nullptr;
    platform::Notifier* notifier = nullptr;
    platform::DesktopPicture* desktop_picture = nullptr;
    platform::FileDialog* file_dialog = nullptr;
    platform::Appearance* appearance = nullptr;
    // Files dropped on a window's web view (DesktopServices::watch_file_drops).
    std::function<Status(const std::string& window_label, platform::FileDropHandler)> watch_file_drops;
};

// The facilities of a platform and its desktop services (a fake one, in tests).
Desktop desktop_of(platform::Platform& platform, platform::DesktopServices& services);

// One stage window as the other areas address it.
struct StageName {
    std::string label;
    std::string display_id;
    std::string layer;
};

// Work that the shell's core, or an area below the one that does it, calls at fixed points (areas
// above the stage windows call the stage host itself, App::stage_host). The area that owns each
// installs it at set-up; where it was not installed (a test without that area) the caller goes
// on without it. Only the start-up rule is the shell's own (neighbours.cpp).
struct Neighbours {
    // The stage host's (stage/host.cpp): the change hub's steps, reconciling the stage windows and
    // sending every stage its payload, and automatic hiding after a settings change.
    std::function<void(App&)> sync_stages;
    std::function<void(App&)> push_stage_update;
    std::function<void(App&, bool force)> apply_autohide;
    // The tray menu's (menus/tray_menu.cpp): the menu and tooltip rebuilt from the state.
    std::function<void(App&)> refresh_tray;
    // The menu actions' (menus/menu_actions.cpp; birthdays/wiring.cpp adds the birthday items).
    std::function<void(App&, const std::string& id)> handle_menu_action;
    // The shell's own: whether the library window opens once the first reconciliation ran.
    std::function<void(App&, bool opened_by_link, bool autostarted)> startup_task;
    // The stage host's readings of the desktop and its stage windows, asked through
    // stage/host_queries.h; the tests of the reminders and the social features hand in their own.
    // The caller of fullscreen_app_reported holds the state lock, that of stage_windows may.
    std::function<std::uint64_t(App&)> idle_millis;
    std::function<bool(App&, const CoreState&)> fullscreen_app_reported;
    std::function<std::vector<StageName>(App&)> stage_windows;
    // The analytics area's (analytics/startup_network.cpp): one upload attempt, abandoned when
    // `limit` passes first (the exit's upload).
    std::function<void(App&, std::chrono::milliseconds limit)> upload_analytics;
    // The announcements area's: the fetch of the start-up network task.
    std::function<void(App&)> fetch_announcements;
    // The social area's (pals/wiring.cpp): the user accepted the birthday prompt of the friend
    // with this id.
    std::function<void(App&, const std::string& friend_id)> wish_friend;
    // The stage host's "Show for now", for the shortcut.
    std::function<void(App&)> show_for_now;
    // The stage host's: a window's page started loading or lost its web process (main thread).
    std::function<void(App&, const platform::WindowEvent&)> stage_window_event;
};

Neighbours shell_neighbours();

// The social inbox loop's wake-up: a signal given while nobody waits is kept for the next
// wait; several signals before it count as one.
class WakeSignal {
public:
    void signal();
    // True when a signal ended the wait (real time; the loop that waits supplies the clock).
    bool wait_for(std::chrono::milliseconds timeout);
    bool pending() const;
    // Consumes a stored signal; true when there was one.
    bool take();
    // Called after every signal, outside the lock (how a sleep on the run time learns of it).
    void set_listener(std::function<void()> listener);

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool signalled = false;
    std::function<void()> on_signal;
};

// The deep links handled in the last two seconds.
class RecentLinks {
public:
    // True when `key` was entered less than 2 s before `now`; otherwise enters it.
    bool seen_recently(const std::string& key, MonoTime now);

private:
    std::mutex mutex;
    std::deque<std::pair<std::string, MonoTime>> entries;
};

class App {
public:
    App(Desktop desktop, Runtime& runtime);

    const Desktop& desktop() const { return facilities; }
    Runtime& runtime() { return run_time; }
    const Clock& clock() const { return run_time.clock(); }

    // Hands over Core for the life of the process; a second one is dropped.
    void manage(std::shared_ptr<Core> core);
    bool has_core() const { return shared != nullptr; }
    Core& core() const { return *shared; }
    // For threads that may outlive this handle (the save worker).
    std::weak_ptr<Core> core_handle() const { return shared; }

    // Starts `work` on the blocking pool and returns at once.
    void spawn_blocking(std::function<void()> work);
    // Starts `work` on the task pool and returns at once.
    void spawn_task(std::function<void()> work);

    // Waits (at most `timeout`) until no task started through this handle is still running:
    // how a scripted run knows that a step's work has ended.
    bool wait_idle(std::chrono::milliseconds timeout);

    // Asks the event loop to end with `code`; the exit sequence runs once as it ends.
    void exit_app(int code);

    // Sends an event to one window by label; a window that is gone is skipped.
    void emit(std::string_view label, std::string_view event, std::string payload);
    // As `emit`, and waits (bounded) until the page took the event: an error when it did not.
    // Not from the main thread.
    Status deliver(std::string_view label, std::string_view event, std::string payload);

    Neighbours neighbours = shell_neighbours();
    WakeSignal pals_wake;
    RecentLinks recent_links;
    // Held from the look-up of the library window until it was shown or created.
    std::mutex library_open_lock;
    // The tray icon, once built; touched on the main thread only.
    std::unique_ptr<platform::Tray> tray;
    // The program's one HTTP client, set before set-up and kept to the end; none where nothing
    // may reach a network (the scripted harness, most tests), and then nothing is sent.
    std::unique_ptr<net::HttpClient> http;
    // The updater with its pending update, set before set-up where the program can update
    // itself; none in the harness and most tests, where every check fails.
    std::shared_ptr<updater::Updates> updates;
    // The stage windows' host, made by set-up where the desktop can be watched; the areas above
    // the stage windows call it directly. None in the harness without a desktop and most tests.
    std::shared_ptr<stage::StageHost> stage_host;
    // The wallpaper scenes' lock and bookkeeping, made by set-up (wallpaper/scenes.h).
    std::shared_ptr<wallpaper::Wallpapers> wallpapers;

private:
    void begin_work();
    void end_work();

    Desktop facilities;
    std::mutex work_mutex;
    std::condition_variable work_done;
    size_t running_work = 0;
    Runtime& run_time;
    std::shared_ptr<Core> shared;
};

// The shared Core; calling it before set-up handed Core over is a program error.
inline Core& core_state(const App& app) { return app.core(); }

}  // namespace tumbleby
