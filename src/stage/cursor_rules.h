// The cursor loop's decisions, one stage at a time: whether the stage window lets clicks
// through, where it takes them, which pointer report it is due, and how long the loop waits.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "base/clock.h"
#include "platform/window.h"
#include "stage/stage_table.h"

namespace tumbleby::stage {

struct PointerInput {
    std::optional<std::pair<std::int32_t, std::int32_t>> position;  // floored desktop points
    bool held = false;  // left button down, or a drag in progress
    bool edit = false;
    bool hidden = false;
};

struct StageDecision {
    bool ignore = true;
    bool wants_cursor = false;
    // The pointer in stage points (rounded), or none when outside or unknown.
    std::optional<std::pair<std::int64_t, std::int64_t>> local;
};

StageDecision decide_stage(const StageRuntime& stage, const PointerInput& input);

// Where the window takes the mouse: the regions the page reported as clickable in this mode,
// in window points, wherever the pointer is. The X server tests a press against them when it
// comes, so a click sent the moment the pointer arrives lands even though the loop has not
// seen the pointer there yet. While a press that began on one lasts, the whole window.
platform::InputShape input_shape_for(const StageRuntime& stage, const PointerInput& input, bool ignore);

// The report due to a stage that wants cursor events, or none when none is due: at most one
// every 50 ms, and only when it differs from the last one (or nothing was sent since a reset).
std::optional<CursorReport> due_report(const StageRuntime& stage, const StageDecision& decision, MonoTime now);

struct LoopNotes {
    bool any_ui_shown = false;
    bool any_pet_wanting = false;
    bool any_wanting = false;
};

struct Wait {
    std::chrono::milliseconds duration;
    bool parked;  // a park ends early on a wake; a sleep never does
    bool operator==(const Wait&) const = default;
};

Wait choose_wait(bool hidden, bool table_empty, bool edit, const LoopNotes& notes, MonoTime now,
                 MonoTime last_event);

}  // namespace tumbleby::stage
