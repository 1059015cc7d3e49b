/*
 * Keeps one celebration in the state guarded by the core's lock and carries it from its start to
 * its timed end. A start picks the host, builds one payload and splits the stages in two: those
 * whose page has already asked are sent it at once, the others are noted and collect it through
 * birthday_pending. The housekeeping steps clear a celebration whose time is up and begin one on
 * the birthday itself. Emits and sync_all calls happen after the lock is released.
 */
#include <algorithm>
#include <tuple>

#include "base/json/json.h"
#include "base/log.h"
#include "base/time_format.h"
#include "base/uuid.h"
#include "birthdays/birthdays.h"
#include "core/hub.h"
#include "stage/host.h"
#include "stage/host_queries.h"

namespace tumbleby::birthdays {

// Stands before the json block because the record there takes the addresses of these members and
// needs the complete type.
struct BirthdayStatus {
    std::string today;
    bool is_today = false;
    bool celebrated_today = false;
    bool playing = false;
};

}  // namespace tumbleby::birthdays

namespace tumbleby::json {

template <>
inline constexpr auto record_of<birthdays::BirthdayStatus> = record("BirthdayStatus",
    key("today", &birthdays::BirthdayStatus::today),
    key("isToday", &birthdays::BirthdayStatus::is_today),
    key("celebratedToday", &birthdays::BirthdayStatus::celebrated_today),
    key("playing", &birthdays::BirthdayStatus::playing));

}  // namespace tumbleby::json

namespace tumbleby::birthdays {

namespace {

constexpr std::int32_t kOldestAge = 130;
// A stage that asks later plays what is left less this, and nothing when under 5 s would remain.
constexpr std::int64_t kLateMarginMs = 3000;
// With the margin above, 8,000 ms left is the least that still gives a late show: 8,000 - 3,000 =
// 5,000.
constexpr std::int64_t kShortestLateShowMs = 5000;

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool plausible_age(std::int64_t age) { return age >= 1 && age <= kOldestAge; }

bool characters_hidden(const CoreState& state) { return state.manual_hidden || state.auto_hidden; }

}  // namespace

bool is_birthday_today(const std::optional<MyBirthday>& birthday, const CivilTime& today) {
    if (!birthday) return false;
    // In 2025 a 29 February birthday matches 28 February; in 2024 it falls through to the plain
    // comparison and matches the 29th alone.
    if (birthday->month == 2 && birthday->day == 29 && !leap_year(today.year)) return today.month == 2 && today.day == 28;
    return static_cast<int>(birthday->month) == today.month && static_cast<int>(birthday->day) == today.day;
}

// An implausible given age is ignored rather than refused: 0 or 131 falls back to the birth year.
// Born in 1990, the age in 2025 is 35; born in 2025 it is 0, which gives none. The range check
// comes before the narrowing cast, so the cast loses nothing.
std::optional<std::int32_t> celebration_age(std::optional<std::int32_t> given, const std::optional<MyBirthday>& birthday,
                                            int current_year) {
    if (given && plausible_age(*given)) return given;
    if (!birthday || !birthday->year) return std::nullopt;
    const std::int64_t computed = std::int64_t{current_year} - *birthday->year;
    if (!plausible_age(computed)) return std::nullopt;
    return static_cast<std::int32_t>(computed);
}

std::vector<StageName> sorted_stages(std::vector<StageName> stages) {
    std::ranges::sort(stages, [](const StageName& a, const StageName& b) {
        // Comparing all three fields keeps the choice of host independent of the order in which
        // the stages were listed.
        return std::tie(a.label, a.display_id, a.layer) < std::tie(b.label, b.display_id, b.layer);
    });
    return stages;
}

// Takes the list already sorted, so "first" means lowest label. A "top" stage on the primary
// display returns at once, while another layer there is only remembered, since a "top" one may
// still follow. `own_display` is set solely in the last case, when no stage exists.
std::optional<HostChoice> choose_host(const std::vector<StageName>& sorted, const std::optional<std::string>& primary,
                                      const std::function<std::string(const std::string& display_id)>& own_label) {
    const StageName* first_on_primary = nullptr;
    for (const auto& stage : sorted) {
        if (!primary || stage.display_id != *primary) continue;
        if (stage.layer == "top") return HostChoice{stage.label, std::nullopt};
        if (first_on_primary == nullptr) first_on_primary = &stage;
    }
    if (first_on_primary != nullptr) return HostChoice{first_on_primary->label, std::nullopt};
    if (!sorted.empty()) return HostChoice{sorted.front().label, std::nullopt};
    if (!primary) return std::nullopt;
    return HostChoice{own_label(*primary), primary};
}

std::optional<std::string> primary_display(const std::vector<DisplayInfo>& displays) {
    const auto flagged = std::ranges::find_if(displays, &DisplayInfo::primary);
    if (flagged != displays.end()) return flagged->id;
    if (displays.empty()) return std::nullopt;
    return displays.front().id;
}

std::optional<std::string> birthday_stage_payload(const BirthdayCelebration& celebration, std::string_view label,
                                                  std::uint64_t duration_ms) {
    if (!celebration.payload) return std::nullopt;
    // The stored payload stays free of per-stage fields, so each stage can be given its own `host`
    // and `durationMs`.
    json::Value copy = *celebration.payload;
    copy["host"] = celebration.host == label;
    copy["durationMs"] = duration_ms;
    return json::write_compact(copy);
}

// Decides everything under one lock and only collects the messages there. A refusal returns before
// the celebration is touched, so one already running goes on unchanged. It does not set
// `celebrated_on`; the automatic start does that itself.
Status run_birthday_celebration(App& app, bool replay, std::optional<std::int32_t> age) {
    Core& core = core_state(app);
    const LocalTime today = app.clock().local_now();
    const MonoTime now = app.clock().monotonic_now();
    std::vector<std::pair<std::string, std::string>> sends;
    bool own_stage = false;
    {
        auto state = core.lock_state();
        if (characters_hidden(*state)) {
            return make_error(state->settings.locale == "en" ? "Characters are hidden right now."
                                                             : "Karakterler şu an gizli.");
        }
        const auto& birthday = state->settings.birthday;
        const std::optional<std::int32_t> shown_age = celebration_age(age, birthday, today.year);
        const std::optional<std::string> primary = primary_display(state->displays);
        const std::vector<StageName> stages =
            sorted_stages(stage::stage_windows(app));
        const auto own_label = [&](const std::string& display_id) {
            return app.stage_host ? app.stage_host->stage_label(display_id, stage::kTopLayer) : std::string();
        };
        const std::optional<HostChoice> choice = choose_host(stages, primary, own_label);
        if (!choice) return make_error("no display");
        own_stage = choice->own_display.has_value();

        BirthdayCelebration& party = state->celebration;
        party.own_display = choice->own_display;
        party.host = choice->label;
        party.ends_at = now + kCelebrationLength;
        party.payload = json::Value{{"id", new_uuid_v4()},
                                    {"name", birthday ? birthday->name : std::string()},
                                    {"age", shown_age ? json::Value(*shown_age) : json::Value(nullptr)},
                                    {"replay", replay}};
        // Entries left from an earlier celebration must not carry over into this one.
        party.pending.clear();
        for (const auto& stage : stages) {
            // A stage lands in exactly one group: a page that has asked gets the event, any other
            // finds its label in `pending` when it asks.
            if (party.listening.contains(stage.label)) {
                sends.emplace_back(stage.label, *birthday_stage_payload(party, stage.label, kShowMs));
            } else {
                party.pending.insert(stage.label);
            }
        }
        // An own stage is chosen only when `stages` is empty, so the loop above did nothing. Its
        // label may still be in `listening` from an earlier page; dropping it makes the new page
        // collect the payload by asking.
        if (own_stage) {
            party.listening.erase(choice->label);
            party.pending.insert(choice->label);
        }
    }
    log("birthday: celebration ({}, {} stage(s){})", replay ? "replay" : "today", sends.size(),
        own_stage ? ", own stage" : "");
    // The pending entry is already in place here, so a page that asks as soon as its stage exists
    // finds it.
    if (own_stage) sync_all(app, false);
    for (auto& [label, payload] : sends) app.emit(label, kBirthdayEvent, std::move(payload));
    return {};
}

// A stage asking 10 s after the start has 43,000 ms left and plays 40,000; one asking after 46 s
// has 7,000 left, which would give 4,000, and gets "null".
std::string birthday_pending(App& app, std::string_view stage_label) {
    const MonoTime now = app.clock().monotonic_now();
    auto state = core_state(app).lock_state();
    BirthdayCelebration& party = state->celebration;
    const std::string label(stage_label);
    // Noted even when the answer is "null", so the next celebration is sent to this page directly.
    party.listening.insert(label);
    // The erase runs first, so the entry is used up even when the celebration turns out to be over
    // or too near its end.
    if (party.pending.erase(label) == 0 || !party.ends_at || *party.ends_at <= now) return "null";
    const std::int64_t remaining = std::chrono::duration_cast<std::chrono::milliseconds>(*party.ends_at - now).count();
    const std::int64_t duration = std::max<std::int64_t>(0, remaining - kLateMarginMs);
    if (duration < kShortestLateShowMs) return "null";
    return birthday_stage_payload(party, label, static_cast<std::uint64_t>(duration)).value_or("null");
}

std::string birthday_status(App& app) {
    const LocalTime local = app.clock().local_now();
    BirthdayStatus status;
    status.today = format_day(local);
    auto state = core_state(app).lock_state();
    status.is_today = is_birthday_today(state->settings.birthday, local);
    status.celebrated_today = state->birthday.celebrated_on == status.today;
    status.playing = state->celebration.running();
    return json::write_compact(status);
}

void day_and_celebration_end(App& app) {
    Core& core = core_state(app);
    const std::string today = format_day(app.clock().local_now());
    const MonoTime now = app.clock().monotonic_now();
    bool day_changed = false;
    bool ended = false;
    std::optional<std::string> own_display;
    {
        auto state = core.lock_state();
        BirthdayCelebration& party = state->celebration;
        // `day` is empty at first, so the first pass always counts as a day change. The session
        // check below skips the tray refresh for a change seen in the first two seconds.
        day_changed = party.day != today;
        party.day = today;
        if (party.ends_at && now >= *party.ends_at) {
            ended = true;
            party.ends_at.reset();
            party.payload.reset();
            party.pending.clear();
            // The own display leaves the state before sync_all runs, and the local copy tells
            // whether that call is needed.
            own_display = std::exchange(party.own_display, std::nullopt);
        }
    }
    const bool session_started = now - core.session_start() > std::chrono::seconds(2);
    if (day_changed && session_started && app.neighbours.refresh_tray) app.neighbours.refresh_tray(app);
    if (ended && own_display) sync_all(app, false);
}

// Every early return leaves the day unmarked, so a later pass tries again once the characters are
// visible, no fullscreen app is in the way and the user has been active within the last two
// minutes.
void celebrate_own_birthday(App& app, const std::function<bool()>& fullscreen_now) {
    Core& core = core_state(app);
    const MonoTime now = app.clock().monotonic_now();
    if (now - core.session_start() < std::chrono::seconds(6)) return;
    const LocalTime local = app.clock().local_now();
    const std::string today = format_day(local);
    {
        auto state = core.lock_state();
        if (state->birthday.celebrated_on == today || state->celebration.running()) return;
        if (!is_birthday_today(state->settings.birthday, local) || characters_hidden(*state)) return;
        if (stage::fullscreen_app_reported(app, *state)) return;
    }
    // The idle time and the fresh fullscreen query are read with the lock released.
    const std::uint64_t idle = stage::idle_millis(app);
    if (idle >= 120'000 || (fullscreen_now && fullscreen_now())) return;
    // The day is marked before the start, so even a failed start is not repeated that day. The
    // temporary lock ends with this statement, before run_birthday_celebration takes it again.
    core.lock_state()->birthday.celebrated_on = today;
    core.request_save(store::StoreKey::birthday);
    if (auto started = run_birthday_celebration(app, false, std::nullopt); !started) log("birthday: {}", started.error());
}

}  // namespace tumbleby::birthdays
