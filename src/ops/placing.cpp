/*
 * Places, copies, replaces, moves and removes characters in the shared state, and starts the tips
 * after a first placement. An operation does its work on the list under the state lock, copies out
 * what it needs, and reports and syncs once the lock is gone. `added_at` runs beside the list: an
 * entry is written when a character is placed or gets a new source, and taken out when that ends,
 * which gives the age the removal events carry.
 */
#include <cmath>

#include "base/log.h"
#include "base/time_format.h"
#include "base/uuid.h"
#include "core/analytics.h"
#include "core/hub.h"
#include "ops/operations.h"
#include "stage/geometry.h"
#include "stage/host.h"
#include "stage/stage_table.h"

namespace tumbleby::ops {

namespace {

constexpr double kMargin = 24;
constexpr int kMaxMoves = 60;

bool flag_on(const FeatureFlags& flags, const std::string& name) {
    auto found = flags.find(name);
    // A flag the map does not name counts as on.
    return found == flags.end() || found->second;
}

bool contains(const DisplayInfo& display, const Point& point) {
    // The left and top edges belong to a display, the right and bottom ones do not, so neighbours
    // never share a point. With two displays 1920 wide side by side, x = 1920 lies on the second.
    return display.x <= point.x && point.x < display.x + display.width && display.y <= point.y &&
           point.y < display.y + display.height;
}

const DisplayInfo* display_under(const std::vector<DisplayInfo>& displays, const Point& point) {
    for (const auto& display : displays) {
        if (contains(display, point)) return &display;
    }
    return nullptr;
}

// Tries the wanted display, then the one under the pointer, then the primary, then the first; an
// unknown wanted id just falls through. The result is null only for an empty list. It points into
// `displays`, so use it only while that list stays unchanged, as under the state lock.
const DisplayInfo* choose_display(const std::vector<DisplayInfo>& displays, const std::optional<std::string>& wanted,
                                  const std::optional<Point>& cursor) {
    if (wanted) {
        auto found = std::ranges::find(displays, *wanted, &DisplayInfo::id);
        if (found != displays.end()) return &*found;
    }
    if (cursor) {
        if (const DisplayInfo* under = display_under(displays, *cursor)) return under;
    }
    auto primary = std::ranges::find_if(displays, &DisplayInfo::primary);
    if (primary != displays.end()) return &*primary;
    return displays.empty() ? nullptr : &displays.front();
}

double clamped_size(std::optional<double> size) {
    // No size means the default, but a size that is not finite means the minimum. Rounding after
    // the clamp cannot leave the range, since both bounds are whole numbers.
    if (!size) return 180;
    if (!std::isfinite(*size)) return 24;
    return std::round(std::clamp(*size, 24.0, 2000.0));
}

std::string now_text(App& app) { return format_rfc3339_utc_millis(app.clock().wall_now()); }

std::uint64_t millis_since(MonoTime then, MonoTime now) {
    // A negative difference would turn into a huge number in the unsigned result.
    if (now <= then) return 0;
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count());
}

// The age of a character's entry, removed; 0 without one.
std::uint64_t take_age(CoreState& state, const std::string& id, MonoTime now) {
    auto entry = state.added_at.find(id);
    if (entry == state.added_at.end()) return 0;
    const std::uint64_t age = millis_since(entry->second.at, now);
    // The age is read first because erasing invalidates the iterator.
    state.added_at.erase(entry);
    return age;
}

// Where a new character goes when no point is given: its start corner, then along the row
// and up, away from the characters already on that display.
Point free_place(const std::vector<OverlayInstance>& placed, const std::string& display_id, Point start, double step,
                 stage::BoxSize box, double room_width) {
    // Two characters collide when their corners are less than half a box apart in both directions,
    // so some overlap is accepted. The new character's box is the measure for both: at 180 by 180,
    // corners 80 apart on each axis collide and 100 apart do not.
    auto collides = [&](const Point& at) {
        return std::ranges::any_of(placed, [&](const OverlayInstance& other) {
            return other.display_id == display_id && std::abs(other.x - at.x) < box.width / 2 &&
                   std::abs(other.y - at.y) < box.height / 2;
        });
    };
    Point at = start;
    for (int moves = 0; collides(at); ++moves) {
        // Ends the search on a crowded display: after 60 moves the spot reached is used, occupied
        // or not.
        if (moves == kMaxMoves) return at;
        // A move is longer than half a box, so one is enough to get clear of a character at the
        // old spot. A box 180 wide moves 156.
        at.x += step * (0.8 * box.width + 12);
        // The row is used up, so the search goes back to the start column one row higher. With a
        // room 1280 wide and a box of 180, a row from the right runs from 1076 down to 140; the
        // next step would be -16.
        if (at.x < 0 || at.x + box.width > room_width) {
            at.y -= 0.8 * box.height + 12;
            at.x = start.x;
            // Rows only go up. When none is left above, the new character goes to its start corner
            // on top of what is there, which for a top corner happens after one row.
            if (at.y < 0) return start;
        }
    }
    return at;
}

struct Placement {
    Point start;
    double step = 0;  // -1 to the left, +1 to the right, 0 for a given point
};

Placement placement(const std::optional<PositionInput>& position, stage::BoxSize box, double dw, double dh) {
    // Both are the far corners less the margin: 1920 wide with a box of 180 gives 1716. They turn
    // negative when the box does not fit, and the caller's clamp to the display comes after.
    const double right = dw - box.width - kMargin;
    const double bottom = dh - box.height - kMargin;
    if (position) {
        if (const auto* point = std::get_if<Point>(&*position)) return {*point, 0};
        const auto& name = std::get<std::string>(*position);
        if (name == "center") return {{(dw - box.width) / 2, (dh - box.height) / 2}, 1};
        if (name == "top-left") return {{kMargin, kMargin}, 1};
        if (name == "top-right") return {{right, kMargin}, -1};
        if (name == "bottom-left") return {{kMargin, bottom}, 1};
    }
    // Reached without a position, for "bottom-right" and for any name not listed above.
    return {{right, bottom}, -1};
}

void maybe_start_tips(App& app, const std::string& id) {
    Core& core = core_state(app);
    bool english = false;
    {
        auto state = core.lock_state();
        // Goes on only if the tips were never shown and either onboarding is unfinished or this is
        // the first run. The test and the mark below share one lock, so two placements at once
        // cannot both start the tips.
        if (state->install.tips_shown || (state->settings.onboarding_done && !state->first_run)) return;
        state->install.tips_shown = true;
    }
    core.request_save(store::StoreKey::install);
    english = core.lock_state()->settings.locale == "en";
    show_first_run_tips(app, id, english);
}

}  // namespace

bool supports_behaviors(const OverlaySource& source) {
    // A decor slug qualifies without a behaviour list.
    if (stage::is_decor_slug(source)) return true;
    const json::Value* behaviors = stage::behaviors_of(source);
    if (behaviors == nullptr) return false;
    // One entry that is not switched off is enough. Only an explicit false switches an entry off:
    // a missing or non-boolean "enabled" counts as on, and so does an entry that is not an object.
    // An empty list gives false.
    return std::ranges::any_of(*behaviors, [](const json::Value& entry) {
        if (!entry.is_object()) return true;
        auto enabled = entry.find("enabled");
        return enabled == entry.end() || !enabled->is_boolean() || enabled->get<bool>();
    });
}

Result<OverlayInstance> add_overlay_body(App& app, const AddOverlayInput& input) {
    Core& core = core_state(app);
    OverlayInstance placed;
    {
        auto state = core.lock_state();
        // With no displays known yet, the host is asked for them now, under the lock already held,
        // so that there is one to choose from.
        if (state->displays.empty() && app.stage_host) app.stage_host->refresh_displays(*state);
        std::optional<Point> cursor;
        if (app.stage_host) cursor = app.stage_host->read_cursor();
        const DisplayInfo* display = choose_display(state->displays, input.display_id, cursor);
        if (display == nullptr) return make_error("No display found");

        OverlayInstance overlay;
        overlay.id = new_uuid_v4();
        overlay.source = input.source;
        overlay.display_id = display->id;
        overlay.size = clamped_size(input.size);
        overlay.opacity = 1.0;
        overlay.speed = 1.0;
        overlay.always_on_top = true;
        // The caller's choice goes before the feature flag, and a source without behaviours
        // overrules both.
        overlay.pet_mode =
            supports_behaviors(input.source) && input.pet_mode.value_or(flag_on(state->flags, "pet_behaviors_enabled"));
        overlay.created_at = now_text(app);

        const stage::BoxSize box = stage::character_box(stage::base_size(input.source), overlay.size);
        const Placement start = placement(input.position, box, display->work_width, display->work_height);
        Point at = start.start;
        // A point given by the caller has step 0 and is used even on top of another character.
        // Only the named places and the default look for free room.
        if (start.step != 0 && !state->overlays.overlays.empty()) {
            at = free_place(state->overlays.overlays, display->id, start.start, start.step, box, display->work_width);
        }
        overlay.x = at.x;
        overlay.y = at.y;
        // The overlay is moved into the list on the next line, after which its own id can no
        // longer be relied on.
        const std::string id = overlay.id;
        state->overlays.overlays.push_back(std::move(overlay));
        stage::clamp_to_display(state->overlays.overlays, state->displays, id);
        state->added_at[id] = {app.clock().monotonic_now(), false};
        // Copied after the clamp, so the caller receives the position actually stored and not the
        // one asked for.
        placed = state->overlays.overlays.back();
    }
    track_analytics_event(app, "character_added", placed.source.asset_id,
                          json::Value{{"source", input.via.value_or("library")}});
    log("overlay added: {} ({}) on {}", placed.source.slug, placed.id, placed.display_id);
    sync_all(app, true);
    maybe_start_tips(app, placed.id);
    return placed;
}

Result<OverlayInstance> duplicate_overlay_body(App& app, const std::string& id) {
    OverlayInstance copy;
    {
        auto state = core_state(app).lock_state();
        const OverlayInstance* original = stage::find_overlay(state->overlays.overlays, id);
        if (original == nullptr) return make_error(std::string(kOverlayNotFound));
        copy = *original;
        copy.id = new_uuid_v4();
        // Shifted right and up so the copy does not hide the original. Everything else, hat and
        // countdown included, is carried over except the id and the creation time.
        copy.x += 32;
        copy.y -= 24;
        copy.created_at = now_text(app);
        // This can reallocate the list, so `original` must not be used from here on.
        state->overlays.overlays.push_back(copy);
        stage::clamp_to_display(state->overlays.overlays, state->displays, copy.id);
        state->added_at[copy.id] = {app.clock().monotonic_now(), false};
        copy = state->overlays.overlays.back();
    }
    track_analytics_event(app, "character_added", copy.source.asset_id, json::Value{{"source", "duplicate"}});
    sync_all(app, true);
    return copy;
}

Result<OverlayInstance> replace_overlay_source_body(App& app, const std::string& id, OverlaySource source) {
    OverlayInstance changed;
    std::string old_asset;
    std::uint64_t age = 0;
    {
        auto state = core_state(app).lock_state();
        const bool flag = flag_on(state->flags, "pet_behaviors_enabled");
        OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, id);
        if (overlay == nullptr) return make_error(std::string(kOverlayNotFound));
        // The event for the outgoing character needs its asset id, which is gone once the source
        // is replaced.
        old_asset = overlay->source.asset_id;
        // Has to come before the next line, which moves `source` away. Pet mode is decided afresh
        // for the new source, whatever it was set to before.
        overlay->pet_mode = supports_behaviors(source) && flag;
        overlay->source = std::move(source);
        stage::clamp_to_display(state->overlays.overlays, state->displays, id);
        const MonoTime now = app.clock().monotonic_now();
        // The old age must be taken before the new entry is written, or it would come out as 0.
        // Both use the same `now`, so the old stay ends exactly where the new one starts.
        age = take_age(*state, id, now);
        state->added_at[id] = {now, false};
        changed = *stage::find_overlay(state->overlays.overlays, id);
    }
    // A replacement is reported as one removal and one addition, while the character keeps its id
    // and place in the list.
    track_analytics_event(app, "character_removed", old_asset, json::Value{{"durationMs", age}});
    track_analytics_event(app, "character_added", changed.source.asset_id, json::Value{{"source", "replace"}});
    sync_all(app, true);
    return changed;
}

Status remove_overlay_body(App& app, const std::string& id) {
    std::string asset;
    std::uint64_t age = 0;
    {
        auto state = core_state(app).lock_state();
        auto& list = state->overlays.overlays;
        auto found = std::ranges::find(list, id, &OverlayInstance::id);
        if (found == list.end()) return make_error(std::string(kOverlayNotFound));
        // The asset id and the slug are read before the erase, which invalidates `found`.
        asset = found->source.asset_id;
        log("overlay removed: {} ({})", found->source.slug, id);
        list.erase(found);
        age = take_age(*state, id, app.clock().monotonic_now());
    }
    track_analytics_event(app, "character_removed", asset, json::Value{{"durationMs", age}});
    sync_all(app, true);
    return {};
}

void remove_all_overlays_body(App& app) {
    std::vector<std::pair<std::string, std::uint64_t>> removed;
    {
        auto state = core_state(app).lock_state();
        // The list is emptied in one step and the ages are gathered under the same lock, so a
        // character placed meanwhile is neither lost nor counted. The events wait in `removed`
        // until the lock is gone.
        const auto taken = std::exchange(state->overlays.overlays, {});
        const MonoTime now = app.clock().monotonic_now();
        for (const auto& overlay : taken) removed.emplace_back(overlay.source.asset_id, take_age(*state, overlay.id, now));
        // Drops leftover entries that belong to no character in the list.
        state->added_at.clear();
    }
    for (const auto& [asset, age] : removed) {
        track_analytics_event(app, "character_removed", asset, json::Value{{"durationMs", age}});
    }
    sync_all(app, true);
}

Status stage_transfer_body(App& app, const std::string& id, std::optional<Point> drawn_at) {
    Core& core = core_state(app);
    bool moved = false;
    {
        auto state = core.lock_state();
        std::optional<Point> cursor;
        if (app.stage_host) cursor = app.stage_host->read_cursor();
        // No pointer position, or one outside every display, is not an error: the call succeeds
        // and the character stays where it was.
        if (!cursor) return {};
        const DisplayInfo* display = display_under(state->displays, *cursor);
        if (display == nullptr) return {};
        OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, id);
        if (overlay == nullptr) return make_error(std::string(kOverlayNotFound));
        // A drop outside the stage window lands on the display under the pointer, whichever
        // that is: on its own display too (over a panel, say), or the page would keep the
        // character off its stage. Where its stage drew it, when the page says so; else on
        // the pointer.
        const auto scale_of = [](const DisplayInfo& d) { return d.scale_factor > 0 ? d.scale_factor : 1.0; };
        const auto from = std::ranges::find(state->displays, overlay->display_id, &DisplayInfo::id);
        // A scale that is not positive counts as 1, which keeps the divisions below defined.
        const double scale = scale_of(*display);
        if (drawn_at && from != state->displays.end()) {
            // The stage's points become desktop coordinates with the old display's scale, then
            // points of the new display with its own. Drawn at 1000 on a display at 0 with scale 2
            // is 2000 on the desktop; on a display whose work area starts at 1920 with scale 1
            // that is 80.
            const double x = from->work_x + drawn_at->x * scale_of(*from);
            const double y = from->work_y + drawn_at->y * scale_of(*from);
            overlay->x = (x - display->work_x) / scale;
            overlay->y = (y - display->work_y) / scale;
        } else {
            // Half the box is taken off because x and y are the top-left corner. A pointer 180
            // points into the display with a box 180 wide gives x = 90.
            const stage::BoxSize box = stage::character_box(stage::base_size(overlay->source), overlay->size);
            overlay->x = (cursor->x - display->work_x) / scale - box.width / 2;
            overlay->y = (cursor->y - display->work_y) / scale - box.height / 2;
        }
        // Must be compared before the next line overwrites the old display id.
        moved = overlay->display_id != display->id;
        overlay->display_id = display->id;
        // Runs with the new display id set, so the limits are those of the display it was dropped
        // on.
        stage::clamp_to_display(state->overlays.overlays, state->displays, id);
    }
    if (moved) log("overlay {} transferred to another display", id);
    core.dragging.exchange(false);
    sync_all(app, true);
    return {};
}

namespace {

// The pause counts from the tip before, not from the start: the three appear after about 1.5, 6
// and 10.5 seconds.
struct Tip {
    std::chrono::milliseconds pause;
    std::string_view en;
    std::string_view tr;
};

constexpr Tip kTips[] = {
    {std::chrono::milliseconds(1500), "Drag me anywhere.", "Beni istediğin yere sürükle."},
    {std::chrono::milliseconds(4500), "Right-click me for size, speed & more.", "Boyut, hız ve fazlası için bana sağ tıkla."},
    {std::chrono::milliseconds(4500), "Ctrl+Alt+L → Play Mode: clicks go right through me.",
     "Ctrl+Alt+L → Oyun Modu: tıklamalar arkaya geçer."},
};

// One tip after its pause, then the next one; each step is short, so the run time's timers
// carry the pauses and no thread waits through them.
void schedule_tip(App& app, std::string overlay_id, bool english, size_t index) {
    // Past the last tip the chain simply ends.
    if (index >= std::size(kTips)) return;
    // The callback refers to `app`, which therefore has to outlive the timer. It is mutable so
    // that the id can be moved on to the next step.
    app.runtime().after(kTips[index].pause, [&app, overlay_id = std::move(overlay_id), english, index]() mutable {
        std::string label;
        {
            auto state = core_state(app).lock_state();
            const OverlayInstance* overlay = stage::find_overlay(state->overlays.overlays, overlay_id);
            // Returning here schedules nothing more, so a removed character or any mode but "edit"
            // ends the tips for good, even if the mode is switched back later.
            if (overlay == nullptr || state->overlays.mode != "edit") return;
            if (app.stage_host) label = app.stage_host->stage_label(overlay->display_id, stage::layer_of(*overlay));
        }
        const Tip& tip = kTips[index];
        // Without a stage to show it on, this tip is skipped but the following ones still get
        // their turn.
        if (!label.empty()) {
            const json::Value payload{{"overlayId", overlay_id}, {"text", english ? tip.en : tip.tr}};
            app.emit(label, "tumbleby://tip", payload.dump());
        }
        // The id is moved only now, after the payload has used it.
        schedule_tip(app, std::move(overlay_id), english, index + 1);
    });
}

}  // namespace

void show_first_run_tips(App& app, const std::string& overlay_id, bool english) {
    schedule_tip(app, overlay_id, english, 0);
}

void set_all_paused_body(App& app, bool paused) {
    // The lock is a temporary that ends with this statement, so it is already released when the
    // sync starts.
    core_state(app).lock_state()->overlays.all_paused = paused;
    sync_all(app, true);
}

}  // namespace tumbleby::ops
