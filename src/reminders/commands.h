// The reminder commands as the pages call them: each takes the state lock once for its
// reads and changes, and saves and sends the state after releasing it. A failure changes
// nothing and answers the error text.
#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "core/app.h"

namespace tumbleby {

// Trimmed, without control characters, at most `max_chars` characters.
std::string clean_reminder_text(std::string_view text, size_t max_chars);

// Holds every break back for `minutes` (1 .. 120; 1 minute when not finite), in memory only.
void break_snooze(App& app, double minutes);

// The saved reminder with its next firing filled in.
Result<CustomReminder> save_reminder(App& app, const ReminderInput& input);
Status delete_reminder(App& app, const std::string& id);
Status clear_reminder_history(App& app);

// The answer to a bubble ("done", "snooze", "dismiss", "missed") or the skip toggle.
// Answers to a friend's birthday prompt ("bday:" ids) do only quick work and may run on the
// caller's thread; every other answer belongs on the blocking pool.
Status reminder_action(App& app, const std::string& id, const std::string& action, std::optional<double> minutes);
bool is_birthday_prompt_id(const std::string& id);

Status test_break_reminder(App& app, std::optional<std::string> kind);
Status test_reminder(App& app, const std::string& id);

}  // namespace tumbleby
