// How every reminder reaches the user: a speech bubble of one placed character on its stage
// window ("tumbleby://break-reminder"), or failing that a system notification; and the day's
// counters and history that the answers keep.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.h"
#include "base/result.h"
#include "core/app.h"

namespace tumbleby {

inline constexpr std::string_view kBubbleEvent = "tumbleby://break-reminder";

// Before the id of a bubble that only shows what a reminder looks like (the library's "Try"):
// its answers come back with this id and are no answer to the reminder itself.
inline constexpr std::string_view kPreviewPrefix = "try:";

struct ReminderItem {
    std::string id;    // "break:<kind>", "pre:<reminder id>" or a reminder's id; kPreviewPrefix before it for a preview
    std::string kind;  // a break kind, or "custom"
    std::string text;
    std::optional<std::string> title;
    std::optional<std::string> emoji;
    bool important = false;
};

enum class Channel { bubble, notification };
std::string_view channel_name(Channel channel);

// Takes the state lock itself: the caller must not hold it. `lines_kind` picks the presenting
// character's own lines for a break.
Result<Channel> show_reminder(App& app, const ReminderItem& item, std::optional<std::string_view> lines_kind);

// The presenter of birthday prompts, announcements, visits and duels (not of reminders).
// The caller holds the state lock.
std::optional<OverlayInstance> pick_presenting_overlay(const std::vector<OverlayInstance>& overlays,
                                                       const std::function<bool(const OverlaySource&)>& is_decor);

bool has_character_lines(const OverlayInstance& overlay);
std::vector<std::string> character_lines(const OverlayInstance& overlay, std::string_view language,
                                         std::string_view lines_kind);
// Below n (0 when n is 0), from the sub-second part of the wall clock.
size_t random_index(const Clock& clock, size_t n);

void notify_reminder(App& app, const ReminderItem& item, bool turkish);

// The caller holds the state lock and asks for the "reminders" save afterwards. `now` is the
// wall clock, read in `zone` for the day's counters.
void record_reminder_event(RemindersFile& reminders, const std::string& id, const std::string& title,
                           const std::string& emoji, const std::string& action, WallTime now, const TimeZone& zone);

std::string break_title(std::string_view kind, bool turkish);
std::string break_emoji(std::string_view kind);
// One of the six fixed lines of a kind.
std::string break_line(std::string_view kind, bool turkish, size_t index);

// Shows one break now: `kind` when it names one of the three, else the next enabled kind in
// turn. A test leaves the counters and the history alone.
Status fire_break_reminder(App& app, std::optional<std::string> kind, bool test);
// Shows one custom reminder now, enabled or not; "reminder not found" when the id is gone.
Status fire_custom_reminder(App& app, const std::string& id, bool test);

}  // namespace tumbleby
