// The user's birthday: the test for "today", the celebration that one stage hosts and the others
// join as guests, its per-stage payload, the commands of the pages and the two steps of the
// housekeeping loop (the day change with the end of a celebration, and the automatic start).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_time.h"
#include "base/result.h"
#include "core/app.h"
#include "types/app_settings.h"

namespace tumbleby::birthdays {

inline constexpr std::string_view kBirthdayEvent = "tumbleby://birthday";
// How long a celebration runs, and how long a stage reached at the start plays its show.
inline constexpr std::chrono::seconds kCelebrationLength{53};
inline constexpr std::uint64_t kShowMs = 50'000;

// 29 February falls on 28 February in years that are not leap years.
bool is_birthday_today(const std::optional<MyBirthday>& birthday, const CivilTime& today);

// A given age from 1 to 130, else the one the birth year gives in `current_year` when that is
// from 1 to 130, else none.
std::optional<std::int32_t> celebration_age(std::optional<std::int32_t> given, const std::optional<MyBirthday>& birthday,
                                            int current_year);

// Where a celebration is shown: the host's label, and whether it is a stage of its own.
struct HostChoice {
    std::string label;
    std::optional<std::string> own_display;
};

// The stages sorted by label, display id and layer; the host is the primary display's "top"
// stage, else its first stage, else the first stage anywhere; with no stage at all, an own "top"
// stage on the primary display (labelled by `own_label`). None without stages or a display.
std::vector<StageName> sorted_stages(std::vector<StageName> stages);
std::optional<HostChoice> choose_host(const std::vector<StageName>& sorted, const std::optional<std::string>& primary,
                                      const std::function<std::string(const std::string& display_id)>& own_label);

// The primary display: the first flagged one, else the first; none with an empty list.
std::optional<std::string> primary_display(const std::vector<DisplayInfo>& displays);

// A copy of the stored payload with `host` and `durationMs` for one stage, as compact JSON;
// none when no payload is stored.
std::optional<std::string> birthday_stage_payload(const BirthdayCelebration& celebration, std::string_view label,
                                                  std::uint64_t duration_ms);

// Starts (or restarts) a celebration; fails with the user's texts when the characters are
// hidden, or "no display". Takes the state lock itself.
Status run_birthday_celebration(App& app, bool replay, std::optional<std::int32_t> age);

// The commands: the caller's payload or "null" (a stage gets a running celebration once, and
// only while 8 s of it remain); {today, isToday, celebratedToday, playing}.
std::string birthday_pending(App& app, std::string_view stage_label);
std::string birthday_status(App& app);

// The housekeeping loop's steps, every pass: the new day (the tray is rebuilt) and the end of a
// celebration (its own stage goes); then, once the session is 6 s old, the automatic start on
// the birthday, at most once a local day. `fullscreen_now` asks the desktop afresh.
void day_and_celebration_end(App& app);
void celebrate_own_birthday(App& app, const std::function<bool()>& fullscreen_now);

}  // namespace tumbleby::birthdays
