#include "announcements/rules.h"

#include <algorithm>
#include <array>

#include "base/json/json.h"
#include "base/text.h"
#include "base/time_format.h"
#include "base/url/url.h"

namespace tumbleby {

namespace announcements {

// The service's answer; other keys are skipped.
struct AnswerBody {
    std::vector<Announcement> items;
};

}  // namespace announcements

namespace json {

template <>
inline constexpr auto record_of<announcements::AnswerBody> =
    record("AnnouncementsAnswer", required("items", &announcements::AnswerBody::items));

}  // namespace json

namespace announcements {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& id) { return std::ranges::find(list, id) != list.end(); }

bool ended(const Announcement& announcement, WallTime now) {
    if (!announcement.ends_at) return false;
    const auto ends = parse_rfc3339(*announcement.ends_at);
    return ends && *ends <= now;
}

}  // namespace

std::vector<Announcement> active_announcements(const std::vector<Announcement>& list, const AnnouncementsFile& file,
                                               bool enabled, WallTime now) {
    std::vector<Announcement> shown;
    if (!enabled) return shown;
    for (const auto& announcement : list) {
        if (!contains(file.seen, announcement.id) && !ended(announcement, now)) shown.push_back(announcement);
    }
    return shown;
}

std::optional<std::vector<Announcement>> read_announcements_answer(std::string_view body) {
    if (!json::parse_value(body)) return std::nullopt;
    auto answer = json::read_text<AnswerBody>(body);
    if (!answer) return std::vector<Announcement>{};
    return std::move(answer->items);
}

void push_unique_capped(std::vector<std::string>& list, const std::string& id) {
    if (contains(list, id)) return;
    list.push_back(id);
    if (list.size() > kIdListLimit) list.erase(list.begin(), list.end() - kIdListLimit);
}

std::string default_ok_label(const std::optional<std::string>& label, bool turkish) {
    if (label) return *label;
    return turkish ? "Harika!" : "Nice!";
}

bool bubble_gap_passed(const std::optional<std::string>& last_shown_at, WallTime now) {
    if (!last_shown_at) return true;
    const auto shown = parse_rfc3339(*last_shown_at);
    return !shown || now - *shown >= std::chrono::seconds(72'000);
}

json::Value bubble_payload(const Announcement& announcement, const std::string& overlay_id, bool turkish) {
    const bool has_cta = announcement.cta_label && announcement.cta_target;
    const std::string& body = announcement.body.value;
    return json::Value{
        {"id", announcement.id},
        {"kind", "announce"},
        {"title", announcement.title},
        {"text", body.empty() ? announcement.title : body},
        {"emoji", announcement.emoji ? json::Value(*announcement.emoji) : json::Value(nullptr)},
        {"okLabel", has_cta ? *announcement.cta_label : default_ok_label(std::nullopt, turkish)},
        {"snoozeLabel", turkish ? "Sonra" : "Later"},
        {"closeLabel", turkish ? "Kapat" : "Close"},
        {"snoozeMin", 0},
        {"dismissSec", 30},
        {"sound", false},
        {"overlayId", overlay_id},
    };
}

std::optional<CallToAction> call_to_action(std::string_view target) {
    const std::string_view trimmed = trim_white_space(target);
    if (auto parsed = url::parse(trimmed); parsed && parsed->scheme() == "https" && !parsed->hostname().empty()) {
        return CallToAction{CallToAction::Kind::link, parsed->href()};
    }
    const auto colon = trimmed.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view kind = trimmed.substr(0, colon);
    const std::string_view value = trimmed.substr(colon + 1);
    constexpr std::array<std::string_view, 4> kViewKinds = {"tag", "search", "asset", "category"};
    if (std::ranges::find(kViewKinds, kind) != kViewKinds.end()) {
        return CallToAction{CallToAction::Kind::view, std::string(trimmed)};
    }
    if (kind == "route") return CallToAction{CallToAction::Kind::view, std::string(value)};
    return std::nullopt;
}

}  // namespace announcements

}  // namespace tumbleby
