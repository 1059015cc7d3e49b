/*
 * Decides, for one stage and one pointer reading, whether the window ignores the mouse, which area
 * takes input and whether a cursor report is due, and picks how long the loop waits. These
 * functions leave the stage unchanged: the decision from decide_stage feeds due_report, and the
 * caller must keep last_cursor and last_cursor_at up to date for the next comparison.
 */
#include "stage/cursor_rules.h"

#include <algorithm>

namespace tumbleby::stage {

namespace {

bool contains(const HitRect& rect, double x, double y) {
    return rect.x <= x && x <= rect.x + rect.width && rect.y <= y && y <= rect.y + rect.height;
}

bool is_ui(const HitRect& rect) { return rect.id.starts_with("ui:"); }

// A scale of 0 or less becomes 1, which keeps the divisions in decide_stage valid.
double scale_of(const StageRuntime& stage) { return stage.scale > 0 ? stage.scale : 1.0; }

}  // namespace

StageDecision decide_stage(const StageRuntime& stage, const PointerInput& input) {
    StageDecision decision;
    const double s = scale_of(stage);
    bool inside = false;
    double lx = 0;
    double ly = 0;
    if (input.position) {
        const auto [px, py] = *input.position;
        const std::int64_t x = px, y = py;
        inside = stage.rect.x <= x && x < std::int64_t(stage.rect.x) + stage.rect.w && stage.rect.y <= y &&
                 y < std::int64_t(stage.rect.y) + stage.rect.h;
        // Hit rects are in unscaled units relative to the stage: at scale 2, a pointer 200 to the
        // right of the stage's left edge gives 100.
        lx = double(x - stage.rect.x) / s;
        ly = double(y - stage.rect.y) / s;
    }
    auto over = [&](bool ui) {
        if (!inside) return false;
        return std::ranges::any_of(stage.hit_rects, [&](const HitRect& rect) {
            return is_ui(rect) == ui && !stage.click_through_ids.contains(rect.id) && contains(rect, lx, ly);
        });
    };
    const bool over_ui = stage.ui_shown && over(true);
    // Input held while the stage already takes the mouse lets it keep the mouse after the pointer
    // leaves the rects; outside edit mode this applies only while ui_shown.
    const bool keeps = !stage.ignoring_mouse && input.held;
    if (input.hidden) {
        decision.ignore = true;
    } else if (over_ui) {
        decision.ignore = false;
    } else if (!input.edit) {
        decision.ignore = !(stage.ui_shown && keeps);
    } else if (over(false)) {
        decision.ignore = false;
    } else {
        decision.ignore = !keeps;
    }
    decision.wants_cursor = !input.hidden && (stage.has_pet || stage.weather_top);
    if (inside) decision.local = std::pair{round_to_i64(lx), round_to_i64(ly)};
    return decision;
}

platform::InputShape input_shape_for(const StageRuntime& stage, const PointerInput& input, bool ignore) {
    if (input.hidden) return platform::InputShape::nowhere();
    if (!ignore && input.held) return platform::InputShape::everywhere();
    const double s = scale_of(stage);
    std::vector<platform::Rect> rects;
    for (const auto& rect : stage.hit_rects) {
        if (stage.click_through_ids.contains(rect.id)) continue;
        if (is_ui(rect) ? !stage.ui_shown : !input.edit) continue;
        // Reverses the division in decide_stage: x 100 at scale 2 becomes 200.
        rects.push_back({rect.x * s, rect.y * s, rect.width * s, rect.height * s});
    }
    return platform::InputShape::only(std::move(rects));
}

std::optional<CursorReport> due_report(const StageRuntime& stage, const StageDecision& decision, MonoTime now) {
    if (!decision.wants_cursor) return std::nullopt;
    CursorReport current;
    if (decision.local) {
        current = {CursorReport::Kind::point, decision.local->first, decision.local->second};
    } else {
        current.kind = CursorReport::Kind::null;
    }
    const bool spaced = !stage.last_cursor_at || now - *stage.last_cursor_at >= std::chrono::milliseconds(50);
    if (!spaced) return std::nullopt;
    // Compares with the last report sent, so a move held back by the 50 ms spacing can still be
    // returned by a later call.
    if (stage.last_cursor.kind != CursorReport::Kind::nothing_sent && stage.last_cursor == current) return std::nullopt;
    return current;
}

Wait choose_wait(bool hidden, bool table_empty, bool edit, const LoopNotes& notes, MonoTime now, MonoTime last_event) {
    using std::chrono::milliseconds;
    if (hidden || table_empty) return {milliseconds(1000), true};
    if (edit || notes.any_ui_shown) return {milliseconds(33), false};
    if (notes.any_pet_wanting) return {milliseconds(50), false};
    // Whole seconds are compared, so the 50 ms pace lasts until 2 full seconds after the last
    // event; then 150 ms applies.
    if (notes.any_wanting && std::chrono::duration_cast<std::chrono::seconds>(now - last_event).count() < 2) {
        return {milliseconds(50), false};
    }
    if (notes.any_wanting) return {milliseconds(150), false};
    return {milliseconds(300), true};
}

}  // namespace tumbleby::stage
