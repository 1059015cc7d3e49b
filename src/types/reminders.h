// The records of reminders.json: `RemindersFile` with the custom reminders, the day's counters
// and the history, and `ReminderInput`, the argument of save_reminder. Missing keys take the
// member initialisers below, which are the default reminder and the default schedule.
#pragma once

#include "base/json/error.h"
#include "base/json/json.h"
#include "base/json/record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tumbleby {

// The most reminders and history entries kept; a longer list read from the file is cut.
inline constexpr std::size_t kMaxReminders = 50;
inline constexpr std::size_t kMaxReminderHistory = 50;

struct ReminderSchedule {
    std::string kind = "interval";  // "once", "daily" or "interval"; read unchecked
    std::uint32_t every_min = 60;   // "interval"
    std::string time = "09:00";     // "daily": local time of day
    std::vector<std::uint8_t> days = {1, 2, 3, 4, 5};  // "daily": 0 Sunday … 6 Saturday
    std::string at;                 // "once": "%Y-%m-%dT%H:%M" or "%Y-%m-%dT%H:%M:%S", local
    bool operator==(const ReminderSchedule&) const = default;
};

struct CustomReminder {
    std::string id;
    std::string title;
    std::string message;
    std::string emoji = "\u23F0";
    bool enabled = true;
    ReminderSchedule schedule;
    bool active_hours_only = false;
    std::uint32_t lead_min = 0;  // minutes of heads-up
    bool important = false;
    bool skip_next = false;
    std::string created_at;
    std::optional<std::string> last_fired_at;
    std::optional<std::string> snooze_until;
    std::optional<std::string> next_at;
    bool operator==(const CustomReminder&) const = default;
};

struct ReminderStats {
    std::string day;  // "%Y-%m-%d"
    std::uint32_t shown = 0;
    std::uint32_t done = 0;
    std::uint32_t snoozed = 0;
    std::uint32_t missed = 0;
    bool operator==(const ReminderStats&) const = default;
};

struct ReminderHistoryEntry {
    std::string ts;
    std::string id;  // a reminder's id, or "break:…"
    std::string title;
    std::string emoji;
    std::string action;
    bool operator==(const ReminderHistoryEntry&) const = default;
};

struct RemindersFile {
    std::vector<CustomReminder> reminders;
    ReminderStats stats;
    std::vector<ReminderHistoryEntry> history;  // newest first
    bool operator==(const RemindersFile&) const = default;
};

// Unlike a stored reminder, an input without "emoji" carries an empty emoji: save_reminder
// decides what it becomes.
struct ReminderInput {
    std::optional<std::string> id;  // none: a new reminder
    std::string title;
    std::string message;
    std::string emoji;
    bool enabled = true;
    ReminderSchedule schedule;
    bool active_hours_only = false;
    std::uint32_t lead_min = 0;
    bool important = false;
    bool operator==(const ReminderInput&) const = default;
};

inline CustomReminder default_custom_reminder() { return {}; }

}  // namespace tumbleby

namespace tumbleby::json {

template <>
inline constexpr auto record_of<ReminderSchedule> = record("ReminderSchedule",
    key("kind", &ReminderSchedule::kind),
    key("everyMin", &ReminderSchedule::every_min),
    key("time", &ReminderSchedule::time),
    key("days", &ReminderSchedule::days),
    key("at", &ReminderSchedule::at));

template <>
inline constexpr auto record_of<CustomReminder> = record("CustomReminder",
    key("id", &CustomReminder::id),
    key("title", &CustomReminder::title),
    key("message", &CustomReminder::message),
    key("emoji", &CustomReminder::emoji),
    key("enabled", &CustomReminder::enabled),
    key("schedule", &CustomReminder::schedule),
    key("activeHoursOnly", &CustomReminder::active_hours_only),
    key("leadMin", &CustomReminder::lead_min),
    key("important", &CustomReminder::important),
    key("skipNext", &CustomReminder::skip_next),
    key("createdAt", &CustomReminder::created_at),
    key("lastFiredAt", &CustomReminder::last_fired_at),
    key("snoozeUntil", &CustomReminder::snooze_until),
    key("nextAt", &CustomReminder::next_at));

template <>
inline constexpr auto record_of<ReminderStats> = record("ReminderStats",
    key("day", &ReminderStats::day),
    key("shown", &ReminderStats::shown),
    key("done", &ReminderStats::done),
    key("snoozed", &ReminderStats::snoozed),
    key("missed", &ReminderStats::missed));

template <>
inline constexpr auto record_of<ReminderHistoryEntry> = record("ReminderHistoryEntry",
    required("ts", &ReminderHistoryEntry::ts),
    required("id", &ReminderHistoryEntry::id),
    required("title", &ReminderHistoryEntry::title),
    required("emoji", &ReminderHistoryEntry::emoji),
    required("action", &ReminderHistoryEntry::action));

template <>
inline constexpr auto record_of<RemindersFile> = record("RemindersFile",
    key("reminders", &RemindersFile::reminders),
    key("stats", &RemindersFile::stats),
    key("history", &RemindersFile::history));

template <>
inline constexpr auto record_of<ReminderInput> = record("ReminderInput",
    key("id", &ReminderInput::id),
    required("title", &ReminderInput::title),
    key("message", &ReminderInput::message),
    key("emoji", &ReminderInput::emoji),
    key("enabled", &ReminderInput::enabled),
    required("schedule", &ReminderInput::schedule),
    key("activeHoursOnly", &ReminderInput::active_hours_only),
    key("leadMin", &ReminderInput::lead_min),
    key("important", &ReminderInput::important));

}  // namespace tumbleby::json
