// When reminders are due: the texts of times and dates, the next firing of a custom reminder,
// the break buddy's day and hour window and its per-kind clocks. Pure functions of the
// records, an instant and a time zone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "checks/checks.h"
#include "reminders/runtime.h"
#include "types/app_settings.h"
#include "types/reminders.h"
#include "types/state_snapshot.h"

namespace tumbleby {

// Every walk over the break kinds follows this order.
inline constexpr std::array<std::string_view, 3> kBreakKinds = {"stretch", "water", "eyes"};

// A local date and time to its instant: none when the clock skips it, the earlier instant when
// it occurs twice.
std::optional<WallTime> resolve_local(const TimeZone& zone, const CivilTime& civil);

// "%Y-%m-%dT%H:%M" or "%Y-%m-%dT%H:%M:%S" as local wall time.
std::optional<WallTime> parse_reminder_at(std::string_view text, const TimeZone& zone);

// An RFC 3339 text with any offset; anything else is none.
std::optional<WallTime> parse_local_datetime(const std::optional<std::string>& text);

// Minutes between two occurrences of an interval reminder: at least 5.
std::uint32_t interval_step_min(const CustomReminder& reminder);

// The next occurrence of an interval reminder counted from its last firing or its creation;
// one whose time has passed starts a fresh step from now.
WallTime interval_anchor(const CustomReminder& reminder, WallTime now);

std::optional<WallTime> next_fire_time(const CustomReminder& reminder, WallTime now, const TimeZone& zone,
                                       const ReminderRuntime& runtime);

// The break buddy's days and active hours; interval reminders with activeHoursOnly use it too.
bool reminder_window_open(const BreakBuddy& settings, const LocalTime& now);

bool break_kind_enabled(const BreakBuddy& settings, std::string_view kind);
std::uint32_t break_interval(const BreakIntervals& intervals, std::string_view kind);

struct OverdueBreak {
    std::string kind;
    std::int64_t overdue_ms = 0;
};

// Active time beyond the kind's interval; none before the interval is reached.
std::optional<OverdueBreak> break_overdue_ms(const std::map<std::string, std::uint64_t>& active_ms,
                                             const BreakIntervals& intervals, std::string_view kind);

// The enabled kind most overdue; on a tie the later kind.
std::optional<std::string> most_overdue_break(const BreakBuddy& settings,
                                              const std::map<std::string, std::uint64_t>& active_ms);

NextBreak minutes_to_break(const BreakBuddy& settings, const ReminderRuntime& runtime, std::string_view kind);

// The enabled kind due soonest (ties to the earlier kind), none while the break buddy is off.
std::optional<NextBreak> next_break(const BreakBuddy& settings, const ReminderRuntime& runtime);

}  // namespace tumbleby
