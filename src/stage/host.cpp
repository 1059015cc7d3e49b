/*
 * Keeps one transparent window per stage in step with the core state and runs three loops: one
 * follows the pointer, one the desktop's windows, one does the timed housekeeping. sync_stages
 * creates, moves and destroys the windows and then rebuilds the runtime table, which the loops
 * read; the registry remembers what each window was last asked for. Locks nest in one order: core
 * state, tables, runtime_mutex, registry_mutex. Window calls and page events are made after these
 * are released, from values copied out under them. The pages report back through stage_ready,
 * set_hit_rects and set_drag_state.
 */
#include "stage/host.h"

#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>
#include <thread>

#include "base/log.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "core/library_window.h"
#include "stage/character_use.h"
#include "stage/displays.h"
#include "stage/platforms.h"
#include "stage/weather.h"

namespace tumbleby::stage {

namespace {

constexpr const char* kStagePage = "/stage.html";

platform::Rect to_rect(const PhysRect& r) { return {double(r.x), double(r.y), double(r.w), double(r.h)}; }

// Coordinates go out only for a report of kind point; another kind reaches the page as null.
std::string cursor_payload(const CursorReport& report) {
    if (report.kind != CursorReport::Kind::point) return "null";
    return "{\"x\":" + std::to_string(report.x) + ",\"y\":" + std::to_string(report.y) + "}";
}

}  // namespace

// The debug log is switched on by the variable being set at all, even to an empty value. The time
// since the last cursor event and the first hour both count from construction.
StageHost::StageHost(App& app, platform::Awareness desktop)
    : app(app),
      desktop(desktop),
      debug_log(std::getenv("TUMBLEBY_DEBUG_LOG") != nullptr),
      own_pid(static_cast<std::int32_t>(getpid())),
      last_cursor_event(app.clock().monotonic_now()),
      hourly(app.clock().monotonic_now()) {}

bool StageHost::weather_active(const CoreState& state) const {
    const LocalTime today = app.clock().time_zone().to_local(app.clock().wall_now());
    return weather_season_active(weather_kind(state), today);
}

// ---- reconciliation

bool StageHost::check_compositing() {
    // With nothing to ask, a manager is taken to be running, so the stages are still shown.
    const bool running = desktop.compositing == nullptr || desktop.compositing->compositing_manager_running();
    bool changed = false;
    {
        auto state = core_state(app).lock_state();
        // The stored flag should be the opposite of running, so the two being equal means it is
        // out of date: missing = false with running = false is a manager that has just gone away.
        changed = state->compositor_missing == running;
        state->compositor_missing = !running;
    }
    if (changed && !running) log("no compositing manager: no stage window is shown until one runs (it could not be transparent)");
    if (changed && running) log("compositing manager running: the stage windows are shown");
    return changed;
}

// Reads what is wanted and what exists under the locks, releases them, then acts on the windows
// and writes the tables back in short steps. The stage sync lock is held throughout, so two runs
// cannot both find a stage absent and create it twice. A stage whose window could not be created
// stays out of the table, so the next run tries it again.
void StageHost::sync_stages() {
    Core& core = core_state(app);
    auto sync = core.lock_stage_sync();
    // Comes first because the flag decides below whether any stage is wanted: while it is set the
    // wanted list stays empty and the existing stages are destroyed.
    check_compositing();
    std::vector<DesiredStage> desired;
    std::map<std::string, StageWindow> existing;
    bool hidden = false;
    std::optional<std::string> reaching;
    {
        auto state = core.lock_state();
        const bool weather = weather_active(*state);
        const BirthdayCelebration& party = state->celebration;
        std::optional<std::string> party_display;
        if (party.ends_at && app.clock().monotonic_now() < *party.ends_at) party_display = party.own_display;
        // Without a compositing manager a stage would be an opaque black sheet over the desktop.
        std::vector<StageKey> wanted;
        if (!state->compositor_missing) wanted = wanted_stages(state->overlays.overlays, weather, party_display);
        std::lock_guard lock(tables);
        desired = desired_stages(wanted, state->displays, index);
        existing = stages;
        reaching = drag_stage;
        hidden = state->manual_hidden || state->auto_hidden;
    }
    platform::Windows& windows = *app.desktop().windows;
    for (const auto& [label, stage] : existing) {
        if (std::ranges::find(desired, label, &DesiredStage::label) != desired.end()) continue;
        windows.destroy(label);
        {
            auto state = core.lock_state();
            std::lock_guard lock(tables);
            stages.erase(label);
            // Recovery drops the label and the failure flag is worked out again, so that a stage
            // that is gone does not keep the flag set.
            recovery.forget(label);
            state->stage_pages_failed = recovery.any_gave_up();
        }
        {
            std::lock_guard lock(runtime_mutex);
            runtime.erase(label);
        }
        {
            std::lock_guard lock(registry_mutex);
            registry.erase(label);
        }
        log("stage {} destroyed", label);
    }
    for (const auto& stage : desired) {
        auto found = existing.find(stage.label);
        if (found != existing.end()) {
            if (found->second.rect != stage.rect) {
                // A window that reaches over every display for a drag goes back at its end.
                if (reaching != stage.label) set_stage_frame(stage.label, stage.rect);
                {
                    // The table takes the new rectangle even during a drag; end_drag_reach reads
                    // it from there to put the window back in the right place.
                    auto state = core.lock_state();
                    std::lock_guard lock(tables);
                    if (auto entry = stages.find(stage.label); entry != stages.end()) entry->second.rect = stage.rect;
                }
                log("stage {} moved to {}", stage.label, debug_text(stage.rect));
            }
            // Hiding changes only visibility and keeps the window. Calling this on each run is
            // cheap, because a request equal to the last one goes no further than the registry.
            show_stage_window(stage.label, !hidden);
            continue;
        }
        if (!create_stage(stage, hidden)) continue;
        auto state = core.lock_state();
        std::lock_guard lock(tables);
        stages[stage.label] = {stage.label, stage.display_id, stage.layer, stage.rect};
    }
    auto state = core.lock_state();
    const bool weather = weather_active(*state);
    std::lock_guard lock(tables);
    std::lock_guard runtime_lock(runtime_mutex);
    // The runtime table is rebuilt last, from the finished stages table, with all three locks
    // held, so the loops see either the old table or the whole new one.
    rebuild_runtime(runtime, stages, state->overlays.overlays, state->displays, weather);
}

// Tries up to six times with 150 ms between attempts, so lasting failure holds the caller for
// about 750 ms plus the attempts themselves. True means the registry has an entry that matches the
// new window; entering the stage into the stages table is left to sync_stages.
bool StageHost::create_stage(const DesiredStage& stage, bool hidden) {
    platform::WindowSpec spec;
    spec.label = stage.label;
    spec.page = kStagePage;
    spec.title = "Tumbleby Stage";
    // Turns desktop sizes into the page's points: a scale of 2 makes a width of 1920 into 960. The
    // lower limit of 0.5 also keeps a scale of zero from dividing by zero.
    const double s = std::max(stage.scale, 0.5);
    spec.frame = platform::Rect{stage.rect.x / s, stage.rect.y / s, stage.rect.w / s, stage.rect.h / s};
    spec.size = {stage.rect.w / s, stage.rect.h / s};
    spec.decorations = false;
    spec.resizable = false;
    spec.transparent = true;
    spec.keep_above = stage.layer == kTopLayer;
    spec.sticky = true;
    spec.skip_taskbar = true;
    spec.focusable = false;
    spec.visible = true;
    // Clicks pass through the whole window until the cursor loop sends a first shape.
    spec.input = platform::InputShape::nowhere();
    spec.shared_web_process = true;
    std::string last_error;
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (attempt > 0) pause(std::chrono::milliseconds(150));
        auto created = app.desktop().windows->create(spec);
        if (created) {
            {
                std::lock_guard lock(registry_mutex);
                Registry& entry = registry[stage.label];
                // Starts afresh, so the native id of an earlier window with this label is not used
                // again. The values repeat what the spec asked for: later calls skip a request
                // equal to the entry, so a wrong value here would hold back a request that is
                // needed.
                entry = {};
                entry.frame = stage.rect;
                entry.input = platform::InputShape::nowhere();
                entry.visible = true;
                entry.raised = spec.keep_above;
            }
            log("stage {} created on {} at {} (scale {})", stage.label, stage.display_id, debug_text(stage.rect),
                stage.scale);
            // The window was created visible and its entry says so, which is why this request gets
            // through.
            if (hidden) show_stage_window(stage.label, false);
            return true;
        }
        last_error = created.error();
    }
    log("could not create stage {}: {}", stage.label, last_error);
    return false;
}

// Each page gets the payload for its own display and layer. All are built under one hold of the
// state lock, so the stages agree with each other, and they are sent once the locks are released.
void StageHost::push_stage_update() {
    std::vector<std::pair<std::string, std::string>> payloads;
    {
        auto state = core_state(app).lock_state();
        const std::string kind = weather_kind(*state);
        std::lock_guard lock(tables);
        for (const auto& [label, stage] : stages) {
            payloads.emplace_back(label, build_stage_payload(*state, stage.display_id, stage.layer, kind));
        }
    }
    for (auto& [label, payload] : payloads) app.emit(label, "tumbleby://stage-update", std::move(payload));
}

std::string StageHost::stage_label(const std::string& display_id, std::string_view layer) {
    std::lock_guard lock(tables);
    return index.label(display_id, layer);
}

// The stages' own window ids go along, so that the check can tell them from other programs'
// windows.
bool StageHost::fullscreen_now() {
    return desktop.fullscreen != nullptr && desktop.fullscreen->fullscreen_app_active(own_window_ids());
}

// The caller holds the state lock. A failed reading keeps the old list, and so does an empty one,
// which apply_display_list refuses. True means that the stages have to be laid out again.
bool StageHost::refresh_displays(CoreState& state) {
    if (desktop.displays == nullptr) return false;
    auto monitors = desktop.displays->monitors();
    if (!monitors) return false;
    return apply_display_list(state, displays_from_monitors(*monitors));
}

// ---- native control: each asks the window only for what differs from the last request

void StageHost::set_stage_frame(const std::string& label, const PhysRect& rect) {
    {
        std::lock_guard lock(registry_mutex);
        auto& entry = registry[label];
        // This is the frame last asked for, which during a drag is the wide reach, while the
        // stages table keeps the stage's own rectangle. Comparing with the table instead would
        // skip the way back after a drag.
        if (entry.frame == rect) return;
        entry.frame = rect;
    }
    app.desktop().windows->set_frame(label, to_rect(rect));
}

void StageHost::apply_input(const std::string& label, const platform::InputShape& shape) {
    {
        std::lock_guard lock(registry_mutex);
        auto& entry = registry[label];
        if (entry.input == shape) return;
        entry.input = shape;
    }
    app.desktop().windows->set_input_shape(label, shape);
}

void StageHost::show_stage_window(const std::string& label, bool visible) {
    {
        std::lock_guard lock(registry_mutex);
        auto& entry = registry[label];
        if (entry.visible == visible) return;
        entry.visible = visible;
    }
    if (visible) {
        app.desktop().windows->show(label);
    } else {
        app.desktop().windows->hide(label);
    }
}

void StageHost::raise_stage_window(const std::string& label) {
    {
        std::lock_guard lock(registry_mutex);
        auto& entry = registry[label];
        // An entry made for a window created with keep_above starts as raised, so the request goes
        // out only for one recorded without it.
        if (entry.raised) return;
        entry.raised = true;
    }
    app.desktop().windows->set_keep_above(label, true);
}

// Asks for an id only where none is cached, and does so without the registry lock. The second walk
// goes over the registry as it is by then, so a stage destroyed in between is not entered again. A
// window that has no id yet is left out until a later call finds one.
std::set<std::uint64_t> StageHost::own_window_ids() {
    std::vector<std::string> labels;
    {
        std::lock_guard lock(registry_mutex);
        for (const auto& [label, entry] : registry) {
            if (!entry.native_id) labels.push_back(label);
        }
    }
    std::map<std::string, std::uint64_t> found;
    for (const auto& label : labels) {
        if (auto id = app.desktop().windows->native_id(label)) found[label] = *id;
    }
    std::set<std::uint64_t> ids;
    std::lock_guard lock(registry_mutex);
    for (auto& [label, entry] : registry) {
        if (auto it = found.find(label); it != found.end()) entry.native_id = it->second;
        if (entry.native_id) ids.insert(*entry.native_id);
    }
    return ids;
}

// ---- the stage pages' reports

void StageHost::stage_ready(std::string_view label) {
    // The clickable regions are kept: on_window_event dropped the old page's when the load began,
    // and the new page may already have reported its own.
    forget_page(std::string(label), false);
    bool back = false;
    {
        std::lock_guard lock(tables);
        back = recovery.page_back(std::string(label));
    }
    if (back) log("stage {}: its page is back", label);
}

void StageHost::forget_page(const std::string& label, bool regions) {
    // A page that (re)loaded asks for the running celebration again before it may receive it.
    core_state(app).lock_state()->celebration.listening.erase(label);
    {
        std::lock_guard lock(runtime_mutex);
        if (auto entry = runtime.find(label); entry != runtime.end()) {
            // Empty texts and a blank report mean "nothing sent yet" to the tracker and the cursor
            // loop, which otherwise hold back a value the page was already given.
            entry->second.last_platforms_json.clear();
            entry->second.last_window_rects_json.clear();
            entry->second.last_cursor = {};
            if (regions) {
                entry->second.hit_rects.clear();
                entry->second.ui_shown = false;
            }
        }
    }
    bool ended = false;
    {
        // A page that reloaded in the middle of a drag never reports its end: the drag is over.
        std::lock_guard lock(tables);
        if (drag_stage == label) {
            drag_stage.reset();
            core_state(app).dragging.exchange(false);
            ended = true;
        }
    }
    // Called after tables is released, because it takes that lock itself. drag_stage has to be
    // cleared first, or it would return without moving the window.
    if (ended) end_drag_reach(label);
    // Without the old page's regions the cursor loop lets every click through the empty window.
    if (regions) wake_cursor_loop();
}

// A starting load only drops what the old page had reported and been sent. A web process that
// ended also needs the page loaded again, as long as recovery allows it. Events of windows that
// are not in the stages table are ignored.
void StageHost::on_window_event(const platform::WindowEvent& event) {
    using Kind = platform::WindowEventKind;
    if (event.kind != Kind::load_started && event.kind != Kind::web_process_ended) return;
    bool known = false;
    {
        std::lock_guard lock(tables);
        known = stages.contains(event.label);
    }
    if (!known) return;
    forget_page(event.label, true);
    if (event.kind != Kind::web_process_ended) return;
    bool reload = false;
    bool failed_now = false;
    {
        auto state = core_state(app).lock_state();
        std::lock_guard lock(tables);
        const bool gave_up_before = recovery.gave_up(event.label);
        reload = recovery.allow_reload(event.label, app.clock().monotonic_now());
        // False when recovery had given up before this event, so the log line and the tray refresh
        // are not repeated.
        failed_now = !reload && !gave_up_before;
        state->stage_pages_failed = recovery.any_gave_up();
    }
    if (reload) {
        log("stage {}: its web process ended, loading the page again", event.label);
        app.desktop().windows->reload(event.label);
        return;
    }
    if (!failed_now) return;
    log("stage {}: its web process ended {} times within a minute; the characters could not be shown and the page is not "
        "loaded again",
        event.label, kPageReloadsPerMinute + 1);
    if (app.neighbours.refresh_tray) app.neighbours.refresh_tray(app);
}

// A report for a label without a runtime entry is dropped. The wake lets a parked cursor loop fit
// the input shape to the new regions without waiting out its time.
void StageHost::set_hit_rects(std::string_view label, std::vector<HitRect> rects, bool ui_shown) {
    {
        std::lock_guard lock(runtime_mutex);
        if (auto entry = runtime.find(std::string(label)); entry != runtime.end()) {
            entry->second.hit_rects = std::move(rects);
            entry->second.ui_shown = ui_shown;
        }
    }
    wake_cursor_loop();
}

// Widens the dragged stage's window over the work areas and answers where the wide frame lies,
// measured from the stage's own corner in page points. A stage at x = 1920 whose reach begins at 0
// gets x = -1920 at scale 1. The answer is empty when a drag ends, when the reach is the stage's
// own rectangle and when the label has no stage.
std::optional<platform::Rect> StageHost::set_drag_state(std::string_view label, bool dragging) {
    std::vector<DisplayInfo> displays;
    // Copied before tables is taken, because the state lock comes first in the lock order.
    if (dragging) displays = core_state(app).lock_state()->displays;
    std::optional<std::string> ended;
    std::optional<PhysRect> reach;
    std::optional<platform::Rect> answer;
    {
        std::lock_guard lock(tables);
        const std::optional<std::string> before = drag_stage;
        // A drag that begins on another stage takes over, and the earlier stage becomes the one to
        // put back. An end clears drag_stage only when it comes from the stage that holds it.
        if (dragging) {
            drag_stage = std::string(label);
        } else if (drag_stage == label) {
            drag_stage.reset();
        }
        if (before && before != drag_stage) ended = before;
        if (auto stage = stages.find(std::string(label)); dragging && stage != stages.end()) {
            const PhysRect own = stage->second.rect;
            reach = drag_reach(displays, own);
            const auto display = std::ranges::find(displays, stage->second.display_id, &DisplayInfo::id);
            const double s = display != displays.end() && display->scale_factor > 0 ? display->scale_factor : 1.0;
            if (reach) answer = platform::Rect{(reach->x - own.x) / s, (reach->y - own.y) / s, reach->w / s, reach->h / s};
        }
    }
    if (ended) end_drag_reach(*ended);
    if (reach) set_stage_frame(std::string(label), *reach);
    if (debug_log && dragging) log("{}: drag begins, window reaches {}", label, reach ? debug_text(*reach) : "nowhere further");
    core_state(app).dragging.exchange(dragging);
    wake_cursor_loop();
    return answer;
}

void StageHost::end_drag_reach(const std::string& label) {
    std::optional<PhysRect> own;
    {
        std::lock_guard lock(tables);
        // A new drag on this stage may have begun since the caller released the lock; its wide
        // frame has to stay.
        if (drag_stage == label) return;
        if (auto stage = stages.find(label); stage != stages.end()) own = stage->second.rect;
    }
    if (own) set_stage_frame(label, *own);
}

// ---- cursor and click-through

Wait StageHost::cursor_pass() {
    // A pass has two halves. Under runtime_mutex each stage's click-through, input shape and due
    // report are decided and noted; after that the windows and pages are told. The notes and the
    // time of the last report then set how long the loop waits.
    Core& core = core_state(app);
    PointerInput input;
    input.edit = core.edit.load();
    input.hidden = core.hidden.load();
    bool button = false;
    if (desktop.pointer != nullptr) {
        if (auto pointer = desktop.pointer->read_pointer()) {
            // Floored, not rounded: 10.7 gives 10 and -0.2 gives -1, so points on both sides of
            // the origin fall into cells of equal size. Without a reading the position stays
            // empty.
            input.position = std::pair{floor_to_i32(pointer->x), floor_to_i32(pointer->y)};
            button = pointer->left_button;
        }
    }
    // Either sign is enough, so a drag counts as held even when the pointer could not be read.
    input.held = button || core.dragging.load();
    const MonoTime now = app.clock().monotonic_now();

    struct Change {
        std::string label;
        platform::InputShape shape;
        std::optional<bool> ignore;  // set when the click-through state switched
    };
    std::vector<Change> changes;
    std::vector<std::pair<std::string, CursorReport>> reports;
    LoopNotes notes;
    bool empty = false;
    {
        std::lock_guard lock(runtime_mutex);
        empty = runtime.empty();
        for (auto& [label, stage] : runtime) {
            const StageDecision decision = decide_stage(stage, input);
            const platform::InputShape shape = input_shape_for(stage, input, decision.ignore);
            std::optional<bool> switched;
            if (decision.ignore != stage.ignoring_mouse) switched = decision.ignore;
            bool differs = switched.has_value();
            if (!differs) {
                // The shape can change while click-through stays as it was, for instance when a
                // page reports new regions, so it is compared with the last request too.
                // runtime_mutex is held here; code that holds registry_mutex must not go on to
                // take runtime_mutex, or the two could block each other.
                std::lock_guard registry_lock(registry_mutex);
                auto& entry = registry[label];
                differs = entry.input != shape;
            }
            if (differs) {
                stage.ignoring_mouse = decision.ignore;
                changes.push_back({label, shape, switched});
            }
            if (!decision.wants_cursor) {
                // Blanked so that the first report after the stage wants the cursor again does not
                // count as a repeat, even if the pointer has not moved.
                stage.last_cursor = {};
                continue;
            }
            notes.any_wanting = true;
            if (stage.has_pet) notes.any_pet_wanting = true;
            if (auto report = due_report(stage, decision, now)) {
                stage.last_cursor = *report;
                // due_report measures its 50 ms spacing from this time, which is kept for each
                // stage on its own.
                stage.last_cursor_at = now;
                reports.emplace_back(label, *report);
            }
        }
        // A loop of its own, because the one above leaves early for stages that do not want the
        // cursor, and their shown UI counts as well.
        for (const auto& [label, stage] : runtime) notes.any_ui_shown = notes.any_ui_shown || stage.ui_shown;
    }
    for (const auto& change : changes) {
        apply_input(change.label, change.shape);
        if (debug_log && change.ignore) log("{}: ignore_cursor_events={}", change.label, *change.ignore ? "true" : "false");
    }
    // Stays as it was when nothing was sent, so choose_wait can tell how long there has been no
    // report.
    if (!reports.empty()) last_cursor_event = now;
    for (const auto& [label, report] : reports) app.emit(label, "tumbleby://cursor", cursor_payload(report));
    return choose_wait(input.hidden, empty, input.edit, notes, now, last_cursor_event);
}

// The flag outlasts the notification: a wake that comes while the loop is working or sleeping
// makes its next park return at once.
void StageHost::wake_cursor_loop() {
    {
        std::lock_guard lock(wake_mutex);
        woken = true;
    }
    wake_signal.notify_all();
}

// The flag is set under wake_mutex so that a loop about to wait cannot miss it between its test
// and its sleep. wake_sleepers is for the housekeeping loop, which sleeps in the run time and not
// on wake_signal.
void StageHost::stop_loops() {
    {
        std::lock_guard lock(wake_mutex);
        loops_stopped = true;
    }
    wake_signal.notify_all();
    app.runtime().wake_sleepers();
}

void StageHost::park(std::chrono::milliseconds timeout) {
    std::unique_lock lock(wake_mutex);
    wake_signal.wait_for(lock, timeout, [&] { return woken || loops_stopped.load(); });
    // Uses up the wake; several that came before this point count as one.
    woken = false;
}

// True when the whole time passed, false when the loops were stopped, which is what ends
// window_tracker_loop. The test leaves out woken, so a wake does not shorten this wait.
bool StageHost::rest(std::chrono::milliseconds timeout) {
    std::unique_lock lock(wake_mutex);
    return !wake_signal.wait_for(lock, timeout, [&] { return loops_stopped.load(); });
}

void StageHost::pause(std::chrono::milliseconds duration) { app.runtime().sleep_for(duration); }

void StageHost::cursor_loop() {
    Core& core = core_state(app);
    while (!core.quitting.load() && !loops_stopped.load()) {
        const Wait wait = cursor_pass();
        if (wait.parked) {
            park(wait.duration);
        } else {
            rest(wait.duration);
        }
    }
}

// ---- window tracker

std::chrono::milliseconds StageHost::tracker_pass() {
    // Works on copies of the runtime entries and takes the lock again to store what was sent and
    // to read it back. The answer is the time to rest: 300 ms while some stage needs the windows,
    // 1000 ms while the stages are hidden or none needs them.
    Core& core = core_state(app);
    bool walking = false;
    std::vector<PhysRect> work_areas;
    {
        auto state = core.lock_state();
        walking = state->settings.window_walking;
        for (const auto& display : state->displays) work_areas.push_back(work_area_rect(display));
    }
    const bool hidden = core.hidden.load();
    struct Copy {
        std::string label;
        PhysRect rect;
        double scale;
        std::string platforms_text;
        std::string rects_text;
        bool needs_platforms;
        bool weather_top;
    };
    std::vector<Copy> copies;
    {
        std::lock_guard lock(runtime_mutex);
        for (const auto& [label, stage] : runtime) {
            // weather_top is enough by itself to need the platforms; a walker needs them only
            // while window walking is turned on in the settings.
            copies.push_back({label, stage.rect, stage.scale, stage.last_platforms_json, stage.last_window_rects_json,
                              stage.weather_top || (walking && stage.has_walker), stage.weather_top});
        }
    }
    auto store = [&](const std::string& label, const std::string& text, bool platforms) {
        std::lock_guard lock(runtime_mutex);
        // A stage destroyed since the copy was made has no entry and must not get a new one, hence
        // find and not the index operator.
        if (auto entry = runtime.find(label); entry != runtime.end()) {
            (platforms ? entry->second.last_platforms_json : entry->second.last_window_rects_json) = text;
        }
    };
    const bool any_needs = std::ranges::any_of(copies, &Copy::needs_platforms);
    if (hidden || !any_needs) {
        for (const auto& copy : copies) {
            // A page that was given something gets one empty list, and the stored "[]" keeps later
            // passes from sending it again. A page that was told nothing is left alone.
            if (!copy.platforms_text.empty() && copy.platforms_text != "[]") {
                app.emit(copy.label, "tumbleby://platforms", "[]");
                store(copy.label, "[]", true);
            }
            if (!copy.rects_text.empty() && copy.rects_text != "[]") {
                app.emit(copy.label, "tumbleby://window-rects", "[]");
                store(copy.label, "[]", false);
            }
        }
        return std::chrono::milliseconds(1000);
    }
    // Packs what a stage's output depends on into one text, including what its page was last sent.
    // When forget_page clears those texts the key changes too, although no window moved.
    auto stage_key = [](const Copy& copy, const std::string& platforms_text, const std::string& rects_text) {
        return fmt::format("{} {} {} {} {} {}\n{}\n{}", copy.label, debug_text(copy.rect), copy.scale,
                           copy.needs_platforms, copy.weather_top, platforms_text.empty(), platforms_text, rects_text);
    };
    TrackerInputs inputs;
    inputs.own = own_window_ids();
    // The library window belongs to this program but is handed over apart from the stage windows,
    // among the ordinary ones.
    if (auto library = app.desktop().windows->native_id(kLibraryLabel)) inputs.own_ordinary.insert(*library);
    if (desktop.windows != nullptr) inputs.windows = desktop.windows->windows();
    inputs.work_areas = work_areas;
    for (const auto& copy : copies) inputs.stages.push_back(stage_key(copy, copy.platforms_text, copy.rects_text));
    // Windows, work areas and stages are as the last full pass left them, so the lists would come
    // out the same and the cutting is skipped.
    if (inputs == last_tracked) return std::chrono::milliseconds(300);
    const TrackedWindows tracked = track_windows(inputs.windows, inputs.own, inputs.own_ordinary, own_pid, work_areas);
    const std::vector<Platform> platforms = cut_platforms(tracked.obstacles);
    static const std::vector<Box> kNoRects;
    for (const auto& copy : copies) {
        // Without weather_top the list is empty, which also clears rectangles sent while the stage
        // had it. An empty list is held back from a page that was sent no rectangles; platforms
        // differ, as their first text goes out even when it is "[]".
        const std::string rects = window_rects_json(copy.weather_top ? tracked.ordinary : kNoRects, copy.rect, copy.scale);
        if (rects != copy.rects_text && (!copy.rects_text.empty() || rects != "[]")) {
            app.emit(copy.label, "tumbleby://window-rects", rects);
            store(copy.label, rects, false);
        }
        if (!copy.needs_platforms) continue;
        const std::string text = platforms_json(platforms, copy.rect, copy.scale);
        if (text != copy.platforms_text) {
            app.emit(copy.label, "tumbleby://platforms", text);
            store(copy.label, text, true);
        }
    }
    // The texts just stored are part of the next pass's inputs: take them as they are now.
    inputs.stages.clear();
    {
        std::lock_guard lock(runtime_mutex);
        for (const auto& copy : copies) {
            auto entry = runtime.find(copy.label);
            if (entry == runtime.end()) continue;
            inputs.stages.push_back(
                stage_key(copy, entry->second.last_platforms_json, entry->second.last_window_rects_json));
        }
    }
    last_tracked = std::move(inputs);
    return std::chrono::milliseconds(300);
}

void StageHost::window_tracker_loop() {
    Core& core = core_state(app);
    // The condition does all the work: one pass, then a rest of the length it answered, until a
    // stop cuts the rest short.
    while (!core.quitting.load() && rest(tracker_pass())) {
    }
}

// ---- housekeeping

void StageHost::tick_pass() {
    // Runs about once a second. plan_pass chooses from the pass number, the presence of stages and
    // the session's age which of the rarer jobs fall on this pass; numbers start at one above the
    // stored count.
    Core& core = core_state(app);
    const std::uint64_t n = passes;
    const std::uint64_t k = n + 1;
    const MonoTime now = app.clock().monotonic_now();
    std::size_t stage_count = 0;
    {
        std::lock_guard lock(runtime_mutex);
        stage_count = runtime.size();
    }
    const auto session_age = std::chrono::duration_cast<std::chrono::seconds>(now - core.session_start());
    const TickPlan plan = plan_pass(k, stage_count > 0, session_age);

    if (plan.environment) {
        const bool hidden = core.hidden.load();
        // Raising the top stages would cover a character's context menu while it is open.
        bool menu_recent = false;
        {
            const auto opened = core.lock_state()->context_menu_opened;
            // Whole seconds are compared: 59.9 s after the menu opened still counts as recent, 60
            // s does not.
            menu_recent = opened && std::chrono::duration_cast<std::chrono::seconds>(now - *opened).count() < 60;
        }
        struct Copy {
            std::string label;
            bool is_top;
        };
        std::vector<Copy> copies;
        {
            std::lock_guard lock(runtime_mutex);
            for (const auto& [label, stage] : runtime) copies.push_back({label, stage.is_top});
        }
        // A window manager drops states on its own (and some programs drop them for it): ask
        // again for what each stage no longer has.
        for (const auto& copy : copies) {
            app.desktop().windows->reassert_states(copy.label);
            if (copy.is_top && !hidden && !menu_recent) raise_stage_window(copy.label);
        }
        EnvReading reading;
        if (desktop.power != nullptr) {
            const auto power = battery.get(now, [&] { return desktop.power->read_power(); });
            reading.on_battery = power.on_battery;
            reading.battery = power.level;
        }
        if (desktop.fullscreen != nullptr) reading.fullscreen_app = desktop.fullscreen->fullscreen_app_active(own_window_ids());
        if (desktop.idle != nullptr) reading.idle_ms = to_idle_ms(double(desktop.idle->since_last_input().count()));
        bool fullscreen_changed = false;
        std::vector<std::string> labels;
        {
            auto state = core.lock_state();
            std::lock_guard lock(tables);
            // The first reading counts as a change, since there is no earlier one to compare it
            // with.
            fullscreen_changed = !env || env->fullscreen_app != reading.fullscreen_app;
            // apply_autohide decides from this flag. It is called further down, after the locks
            // here are released, because it takes the same ones.
            autohide.fullscreen_detected = reading.fullscreen_app;
            env = reading;
            for (const auto& [label, stage] : stages) labels.push_back(label);
        }
        const std::string payload = env_payload_json(reading);
        for (const auto& label : labels) app.emit(label, "tumbleby://env", payload);
        if (fullscreen_changed) log("fullscreen app: {}", reading.fullscreen_app ? "true" : "false");
        apply_autohide(false);
    }
    if (plan.detection) {
        detect_meeting_and_mirroring();
        // A change has to be acted on at once: the check has already stored the new flag, so the
        // next pass would see no difference.
        if (check_compositing()) sync_all(app, false);
        bool changed = false;
        {
            auto state = core.lock_state();
            // With no stages and a known list the monitors are not read. An empty list is tried
            // again even without stages, because no stage can be placed until a display is known.
            if (stage_count > 0 || state->displays.empty()) changed = refresh_displays(*state);
        }
        if (changed) {
            log("display layout changed, re-laying out stages");
            sync_all(app, true);
        }
    }
    report_character_use(app, now);
    // The jobs are optional, so each is tested before use. Those given to spawn_blocking hold a
    // plain pointer to the host, which has to outlive them.
    if (plan.flush_analytics && jobs.flush_analytics) app.spawn_blocking([this] { jobs.flush_analytics(app); });
    if (whole_seconds(hourly, now) >= 3600) {
        // The next hour counts from this pass, so a delay moves the later runs along: one at 3605
        // s puts the next at 7205 s, not 7200 s.
        hourly = now;
        if (jobs.refresh_flags) app.spawn_blocking([this] { jobs.refresh_flags(app); });
    }
    if (jobs.reminders_tick) jobs.reminders_tick(app);
    if (jobs.day_and_birthdays) jobs.day_and_birthdays(app);
    if (jobs.friend_birthdays) jobs.friend_birthdays(app);
    if (plan.pal_visit && jobs.handle_pal_visit) jobs.handle_pal_visit(app);
    if (plan.announcements_fetch && jobs.refresh_announcements) {
        app.spawn_blocking([this] { jobs.refresh_announcements(app); });
    }
    if (plan.announcement_bubble && jobs.announcement_bubble) jobs.announcement_bubble(app);
    // The setting stands last in the condition, so the state is locked only when a check is
    // planned and can be run.
    if (plan.update_check && jobs.background_update_check && core.lock_state()->settings.auto_update) {
        app.spawn_blocking([this] { jobs.background_update_check(app); });
    }
    passes = k;
}

void StageHost::tick_loop() {
    Core& core = core_state(app);
    hourly = app.clock().monotonic_now();
    // A run time that is shutting down, or the loops' stop, cuts the pause short.
    while (app.runtime().sleep_until(std::chrono::seconds(1), [this] { return loops_stopped.load(); })) {
        // Tested again so that a stop or a quit during the pause does not start another pass.
        if (core.quitting.load() || loops_stopped.load()) return;
        tick_pass();
    }
}

// ---- automatic hiding

void StageHost::apply_autohide(bool force) {
    // Stores the decision in the state on every call, but logs it and lays out the stages again
    // only when it changed or force is set. state->auto_hidden is what sync_stages reads to show
    // or hide the windows, so it has to be written before sync_all.
    Core& core = core_state(app);
    AutoHideOutcome outcome;
    {
        auto state = core.lock_state();
        std::lock_guard lock(tables);
        outcome = decide_autohide(autohide, state->settings, app.clock().monotonic_now(), force);
        state->auto_hidden = outcome.auto_hidden;
        state->auto_hide = as_shell_state(autohide);
    }
    // Capture exclusion has no X11 counterpart: the stage windows stay in screen captures.
    if (!outcome.changed && !force) return;
    if (outcome.reason) {
        log("auto-hide: overlays hidden ({})", reason_text(*outcome.reason));
    } else {
        log("auto-hide: overlays shown");
    }
    // Kept apart from the reason: a forced call can repeat the log line, while the event is sent
    // only when decide_autohide names something to announce.
    if (outcome.announce) {
        track_analytics_event(app, "auto_hidden", std::nullopt, json::Value{{"reason", reason_text(*outcome.announce)}});
    }
    sync_all(app, false);
}

// Asks the desktop about recorders and outputs with no lock held, then hands the findings to
// apply_detection under the locks. A setting that is off skips its question and leaves the finding
// empty, the same as when no meeting app or mirroring was found.
void StageHost::detect_meeting_and_mirroring() {
    Core& core = core_state(app);
    bool meetings = false;
    bool projecting = false;
    {
        auto state = core.lock_state();
        meetings = state->settings.hide_in_meetings;
        projecting = state->settings.hide_when_projecting;
    }
    std::optional<std::string> found;
    if (meetings && desktop.microphone != nullptr) found = find_meeting_app(desktop.microphone->recorders(), own_pid);
    std::optional<std::string> signature;
    if (projecting && desktop.mirroring != nullptr) signature = mirror_signature(desktop.mirroring->outputs());
    std::vector<std::string> lines;
    {
        auto state = core.lock_state();
        std::lock_guard lock(tables);
        lines = apply_detection(autohide, state->settings.mirror_ok, signature, found, app.clock().monotonic_now());
    }
    for (const auto& line : lines) log("{}", line);
    apply_autohide(false);
}

void StageHost::show_for_now() {
    Core& core = core_state(app);
    ShowForNowOutcome outcome;
    {
        auto state = core.lock_state();
        state->manual_hidden = false;
        std::lock_guard lock(tables);
        // The stage:: prefix picks the free function; without it the name would mean this method.
        outcome = stage::show_for_now(autohide, state->settings.mirror_ok);
    }
    if (outcome.settings_save) {
        core.request_save(store::StoreKey::settings);
        log("auto-hide: this mirror setup is remembered as allowed");
    }
    if (outcome.overrides_added) log("auto-hide: shown anyway until the condition ends");
    // Forced, because clearing manual_hidden may leave the automatic decision as it was, and
    // without a change the windows would stay hidden.
    apply_autohide(true);
}

// ---- reading

StageRuntimeTable StageHost::runtime_copy() {
    // Like the readers below, this answers with a copy, so the caller can go through it without
    // the lock while the loops carry on.
    std::lock_guard lock(runtime_mutex);
    return runtime;
}

std::map<std::string, StageWindow> StageHost::stages_copy() {
    std::lock_guard lock(tables);
    return stages;
}

std::optional<EnvReading> StageHost::last_env() {
    std::lock_guard lock(tables);
    return env;
}

AutoHideDetail StageHost::autohide_copy() {
    std::lock_guard lock(tables);
    return autohide;
}

// ---- installation

std::shared_ptr<StageHost> install_stage_host(App& app, platform::Awareness desktop) {
    auto host = std::make_shared<StageHost>(app, desktop);
    // The hooks are stored in the app, so they hold the host weakly and do not keep it alive. Once
    // it is gone the ones that go through it do nothing, or answer with an empty list or false.
    std::weak_ptr<StageHost> weak = host;
    app.neighbours.sync_stages = [weak](App&) {
        if (auto h = weak.lock()) h->sync_stages();
    };
    app.neighbours.push_stage_update = [weak](App&) {
        if (auto h = weak.lock()) h->push_stage_update();
    };
    app.neighbours.stage_window_event = [weak](App&, const platform::WindowEvent& event) {
        if (auto h = weak.lock()) h->on_window_event(event);
    };
    app.neighbours.apply_autohide = [weak](App&, bool force) {
        if (auto h = weak.lock()) h->apply_autohide(force);
    };
    app.neighbours.stage_windows = [weak](App&) {
        std::vector<StageName> names;
        if (auto h = weak.lock()) {
            for (auto& [label, stage] : h->stages_copy()) names.push_back({label, stage.display_id, stage.layer});
        }
        return names;
    };
    // Reads the idle source directly and not through the host, so that source has to outlive the
    // hook. Without a source, or with a negative time, the answer is 0.
    app.neighbours.idle_millis = [idle = desktop.idle](App&) -> std::uint64_t {
        if (idle == nullptr) return 0;
        const auto since = idle->since_last_input().count();
        return since < 0 ? 0 : static_cast<std::uint64_t>(since);
    };
    app.neighbours.fullscreen_app_reported = [weak](App&, const CoreState&) {
        auto h = weak.lock();
        if (!h) return false;
        // last_env takes only tables, which fits the lock order even if the caller holds the state
        // it passes in.
        const auto env = h->last_env();
        return env && env->fullscreen_app;
    };
    app.neighbours.show_for_now = [weak](App&) {
        if (auto h = weak.lock()) h->show_for_now();
    };
    core_state(app).set_cursor_wake([weak] {
        if (auto h = weak.lock()) h->wake_cursor_loop();
    });
    app.stage_host = host;
    return host;
}

// Each thread holds the host strongly, so it lives at least until the three loops have returned.
// They end after stop_loops or once the core is quitting.
std::vector<NamedThread> start_stage_threads(const std::shared_ptr<StageHost>& host) {
    std::vector<NamedThread> threads;
    threads.push_back(spawn_named_thread("tumbleby-cursor", [host] { host->cursor_loop(); }));
    threads.push_back(spawn_named_thread("tumbleby-platforms", [host] { host->window_tracker_loop(); }));
    threads.push_back(spawn_named_thread("tumbleby-housekeeping", [host] { host->tick_loop(); }));
    return threads;
}

}  // namespace tumbleby::stage
