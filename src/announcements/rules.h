// The announcements' rules that need no running program: which fetched announcements are
// shown, the service's answer, the capped id lists, the bubble's texts and where a call to
// action leads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/json/value.h"
#include "types/stored_records.h"

namespace tumbleby::announcements {

inline constexpr std::size_t kIdListLimit = 200;

// With the setting on: the fetched announcements, in order, not opened or dismissed on the
// library page (`seen`) and whose `endsAt` is absent, not an RFC 3339 instant, or after `now`.
std::vector<Announcement> active_announcements(const std::vector<Announcement>& list, const AnnouncementsFile& file,
                                               bool enabled, WallTime now);

// The list an answer carries: none when the body is not JSON at all (the fetch changes
// nothing); empty when it is not {"items": [...]} or any item is malformed.
std::optional<std::vector<Announcement>> read_announcements_answer(std::string_view body);

// Appends an id the list does not hold, keeping the newest 200.
void push_unique_capped(std::vector<std::string>& list, const std::string& id);

// The label when given (even empty), else "Nice!" / "Harika!".
std::string default_ok_label(const std::optional<std::string>& label, bool turkish);

// Whether the bubble's 20-hour gap since `last_shown_at` has passed; a text that is not an
// RFC 3339 instant does not hold it back.
bool bubble_gap_passed(const std::optional<std::string>& last_shown_at, WallTime now);

// The "tumbleby://break-reminder" payload of an announcement presented by `overlay_id`.
json::Value bubble_payload(const Announcement& announcement, const std::string& overlay_id, bool turkish);

// Where "open" leads: an https URL with a host (its serialised form), or a library view
// ("tag:", "search:", "asset:", "category:" as given, "route:" without its kind); none for
// anything else.
struct CallToAction {
    enum class Kind { link, view };
    Kind kind;
    std::string target;
};
std::optional<CallToAction> call_to_action(std::string_view target);

}  // namespace tumbleby::announcements
