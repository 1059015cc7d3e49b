// The stage windows at work: reconciliation with the displays and layers in use, the payloads,
// the cursor and click-through loop, the window tracker, the one-second housekeeping loop and
// automatic hiding, over the program's windows and the desktop-awareness readers.
//
// Locks, in the order they nest: Core's stage_sync, Core's state, `tables` (stage windows,
// stage indexes, auto-hide detail, last environment), `runtime` (the per-stage records the
// loops read), `registry` (what was last asked of each window). Events are emitted, windows
// changed and the change hub called with none of them held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/named_thread.h"
#include "core/app.h"
#include "platform/awareness.h"
#include "platform/window.h"
#include "stage/autohide.h"
#include "stage/cursor_rules.h"
#include "stage/page_recovery.h"
#include "stage/stage_table.h"
#include "stage/tick_rules.h"

namespace tumbleby::stage {

// Periodic work of other areas that the housekeeping loop calls once they provide it. The jobs
// that wait on the web service run on the blocking pool: on the small task pool a held request
// would keep the commands waiting behind it.
struct TickJobs {
    std::function<void(App&)> reminders_tick;           // every pass
    std::function<void(App&)> day_and_birthdays;        // every pass: day change, celebrations, own birthday
    std::function<void(App&)> friend_birthdays;         // every pass: friends' birthday list and prompt
    std::function<void(App&)> handle_pal_visit;         // every second pass
    std::function<void(App&)> flush_analytics;          // every 30th pass, on the blocking pool
    std::function<void(App&)> refresh_flags;            // hourly, on the blocking pool
    std::function<void(App&)> refresh_announcements;    // every 10,800th pass, on the blocking pool
    std::function<void(App&)> announcement_bubble;      // every 60th pass once the session is 120 s old
    std::function<void(App&)> background_update_check;  // 20th and every 21,600th pass while autoUpdate
};

class StageHost {
public:
    StageHost(App& app, platform::Awareness desktop);

    // The change hub's steps: reconcile the windows, then send every stage its payload.
    void sync_stages();
    void push_stage_update();

    // "stage-" + the display's stage index + "-" + layer; may hand out a new index.
    std::string stage_label(const std::string& display_id, std::string_view layer);
    // Whether another program is fullscreen now, the program's own windows left out.
    bool fullscreen_now();

    // Re-reads the monitors into the state (locked by the caller); true when the list changed.
    bool refresh_displays(CoreState& state);

    // Automatic hiding.
    void apply_autohide(bool force);
    void detect_meeting_and_mirroring();
    void show_for_now();

    // What the stage pages report (through the stage commands).
    void stage_ready(std::string_view label);
    void set_hit_rects(std::string_view label, std::vector<HitRect> rects, bool ui_shown);
    // A drag that begins on a stage widens its window over every display for the drag, so the
    // character stays drawn under the pointer wherever it goes; the answer is where the window
    // then reaches, in the page's points from the stage's own top-left corner (none: it stays).
    // The end of the drag puts the window back on its own work area.
    std::optional<platform::Rect> set_drag_state(std::string_view label, bool dragging);
    // A stage window's page started loading anew or lost its web process (on the main thread):
    // what the old page reported is void, and a page whose process ended is loaded again,
    // within PageRecovery's limit.
    void on_window_event(const platform::WindowEvent& event);

    // The stage commands' native side (stage_commands.cpp): the `StageInfo` reply of a page
    // that (re)started, a page's new hit-rect list, and the pointer for character placement.
    Result<std::string> stage_info(std::string_view label);
    void receive_hit_rects(std::string_view label, std::vector<HitRect> rects);
    std::optional<Point> read_cursor();

    // One pass of each loop, and the thread bodies around them.
    Wait cursor_pass();
    std::chrono::milliseconds tracker_pass();
    void tick_pass();
    void cursor_loop();
    void window_tracker_loop();
    void tick_loop();
    void wake_cursor_loop();
    // The program is ending: the three loops end now, not after their current pause, which
    // the exit would otherwise wait out (up to a second).
    void stop_loops();

    TickJobs jobs;

    // For tests and diagnostics.
    StageRuntimeTable runtime_copy();
    std::map<std::string, StageWindow> stages_copy();
    std::optional<EnvReading> last_env();
    AutoHideDetail autohide_copy();
    std::uint64_t tick_count() const { return passes; }

private:
    struct Registry {
        std::optional<PhysRect> frame;
        std::optional<platform::InputShape> input;
        std::optional<bool> visible;
        bool raised = false;
        std::optional<std::uint64_t> native_id;
    };

    bool create_stage(const DesiredStage& stage, bool hidden);
    void set_stage_frame(const std::string& label, const PhysRect& rect);
    void apply_input(const std::string& label, const platform::InputShape& shape);
    void show_stage_window(const std::string& label, bool visible);
    void raise_stage_window(const std::string& label);
    std::set<std::uint64_t> own_window_ids();
    bool weather_active(const CoreState& state) const;
    // Reads whether a compositing manager runs into the state; true when that changed.
    bool check_compositing();
    // What a page reported is void once it is gone; its clickable regions too unless a new
    // page is starting (which reports its own at once).
    void forget_page(const std::string& label, bool regions);
    // Puts a stage's window back on its own work area once its drag is over.
    void end_drag_reach(const std::string& label);
    void park(std::chrono::milliseconds timeout);
    // Waits out `timeout` unless the loops are stopped first; false when they are.
    bool rest(std::chrono::milliseconds timeout);
    void pause(std::chrono::milliseconds duration);

    App& app;
    platform::Awareness desktop;
    bool debug_log;
    std::int32_t own_pid;

    std::mutex tables;
    StageIndex index;
    std::map<std::string, StageWindow> stages;
    AutoHideDetail autohide;
    std::optional<EnvReading> env;
    std::optional<std::string> drag_stage;
    PageRecovery recovery;

    std::mutex runtime_mutex;
    StageRuntimeTable runtime;

    std::mutex registry_mutex;
    std::map<std::string, Registry> registry;

    std::mutex wake_mutex;
    std::condition_variable wake_signal;
    bool woken = false;
    std::atomic<bool> loops_stopped{false};  // set under wake_mutex

    // What the window tracker's last full pass saw; the same again needs no new lists.
    struct TrackerInputs {
        std::vector<platform::DesktopWindow> windows;
        std::set<std::uint64_t> own;
        std::set<std::uint64_t> own_ordinary;
        std::vector<PhysRect> work_areas;
        std::vector<std::string> stages;  // label, rect, scale, flags and the last texts of each
        bool operator==(const TrackerInputs&) const = default;
    };
    TrackerInputs last_tracked;

    MonoTime last_cursor_event;
    std::uint64_t passes = 0;
    MonoTime hourly;
    BatteryCache battery;
};

// Makes the host, hands its steps to the change hub (reconciliation, payloads, automatic
// hiding) and its wake-up to Core.
std::shared_ptr<StageHost> install_stage_host(App& app, platform::Awareness desktop);

// Starts "tumbleby-cursor", "tumbleby-platforms" and "tumbleby-housekeeping", in that order.
std::vector<NamedThread> start_stage_threads(const std::shared_ptr<StageHost>& host);

}  // namespace tumbleby::stage
