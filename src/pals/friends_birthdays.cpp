/*
 * Turns the social service's friends list into the few friends with a birthday today and offers
 * them one at a time as an on-screen bubble. Each run of friend_birthdays_step either starts a
 * fetch task or tries one prompt, never both. The task stores its list in the shared state
 * together with the day and account it was fetched for, and the step uses that list only while
 * both still match. The reminded ids in the birthday state keep a friend from being offered twice;
 * prompting and accepting both add to them. Tasks, idle checks, saves and emits happen after the
 * state lock is released.
 */
#include "pals/friends_birthdays.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include <algorithm>
#include <array>

#include "base/log.h"
#include "base/text.h"
#include "base/time_format.h"
#include "net/endpoints.h"
#include "pals/messages.h"
#include "pals/session.h"
#include "reminders/present.h"
#include "stage/stage_table.h"
#include "stage/host_queries.h"

namespace tumbleby::pals {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartDelay = 60s;
constexpr auto kFetchGap = 900s;
constexpr auto kPromptGap = 90s;
// In milliseconds because it is compared with stage::idle_millis; the user counts as away only
// above two minutes.
constexpr std::uint64_t kAwayMs = 120000;
// Counted in code points, not bytes, so a name in a non-Latin script may take up to four times as
// many bytes.
constexpr size_t kNameChars = 40;
constexpr size_t kIdChars = 64;

// 2024 and 2000 are leap years; 2025 and 1900 are not.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be known to be 1 to 12, since it indexes the table directly. February has
// 29 days here whatever the current year, so that a leap-day birthday passes validation and
// birthday_is_today can decide on which day it is kept.
int days_in_leap_year_month(int month) {
    static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return kDays[month - 1];
}

// A 29 February birthday is kept on 28 February in a common year.
bool birthday_is_today(int month, int day, const CivilTime& today) {
    // The exact match goes first, so a leap-day birthday is found on 29 February itself in 2024.
    // On 28 February 2024 it does not match, while on 28 February 2025 the second test accepts it.
    if (month == today.month && day == today.day) return true;
    return month == 2 && day == 29 && today.month == 2 && today.day == 28 && !is_leap(today.year);
}

// Gives nothing for a missing key, a fraction, a string or a number outside 0 to 1000. The range
// keeps the narrowing to int lossless; the caller still has to apply its own limits, as 0 gets
// through here.
std::optional<int> whole_number(const json::Value& object, const char* key) {
    if (!object.contains(key) || !object[key].is_number_integer()) return std::nullopt;
    const auto value = object[key].get<std::int64_t>();
    if (value < 0 || value > 1000) return std::nullopt;
    return static_cast<int>(value);
}

// Decodes the code point at text[i] (a valid sequence of `length` bytes).
char32_t code_point_at(std::string_view text, size_t i, size_t length) {
    // The cast to unsigned matters: where char is signed, a byte such as 0xC4 would be negative
    // and spoil the shifts.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    switch (length) {
        case 1: return byte(0);
        // The lead byte gives its low five bits and the next byte six: C4 B1 becomes 4 << 6 |
        // 0x31, which is 0x131, the dotless ı.
        case 2: return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default:
            return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 | char32_t(byte(2) & 0x3F) << 6 |
                   (byte(3) & 0x3F);
    }
}

// The code points of `text`; a byte outside a valid sequence stands for itself.
std::vector<std::pair<char32_t, std::string_view>> code_points(std::string_view text) {
    // The views point into the caller's text, which has to outlive the result.
    std::vector<std::pair<char32_t, std::string_view>> out;
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_sequence_length(text, i);
        if (length == 0) {
            // The replacement character is only used for classification. The raw byte stays in the
            // view, so joining the views gives back the input unchanged, and stepping by one byte
            // guarantees progress through malformed text.
            out.emplace_back(0xFFFD, text.substr(i, 1));
            ++i;
            continue;
        }
        out.emplace_back(code_point_at(text, i, length), text.substr(i, length));
        i += length;
    }
    return out;
}

// Covers both control ranges, C0 up to 0x1F and 0x7F to 0x9F, so line breaks and tabs are
// included.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Drops control characters and then stops at 40 code points. Dropped characters do not use up the
// limit, and whole sequences are appended, so the cut cannot split a valid multi-byte character.
std::string clean_name(std::string_view name) {
    std::string kept;
    size_t chars = 0;
    for (const auto& [c, bytes] : code_points(name)) {
        if (is_control(c)) continue;
        if (chars == kNameChars) break;
        kept += bytes;
        ++chars;
    }
    return kept;
}

// Unicode's alphabetic class, as the C library's UTF-8 character tables give it.
bool is_alphabetic(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (c < 0x80) return false;
    // Created once, on first use, and kept for the life of the process. Using a locale object
    // leaves the program's global locale alone. If it cannot be created, letters outside ASCII
    // count as not alphabetic, and names ending in one get the neutral Turkish sentence.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return utf8 != locale_t(0) && iswalpha_l(static_cast<wint_t>(c), utf8) != 0;
}

// The suffix vowel for one of the sixteen Turkish vowels, none for any other character.
std::optional<std::string_view> suffix_vowel(char32_t c) {
    switch (c) {
        case U'a': case U'ı': case U'A': case U'I': return "ı";
        case U'e': case U'i': case U'E': case U'İ': return "i";
        case U'o': case U'u': case U'O': case U'U': return "u";
        case U'ö': case U'ü': case U'Ö': case U'Ü': return "ü";
        default: return std::nullopt;
    }
}

std::string text_or_empty(const json::Value& object, const char* key) {
    if (!object.contains(key) || !object[key].is_string()) return {};
    return object[key].get<std::string>();
}

// Two absent ids are equal, so a list fetched without an account stays valid as long as there is
// none.
bool same_user(const std::optional<std::string>& a, const std::optional<std::string>& b) { return a == b; }

// A time that was never set counts as long enough ago. The difference is cut to whole seconds, so
// 89.9 s is 89 and does not yet satisfy a gap of 90 s.
bool at_least(const std::optional<MonoTime>& since, MonoTime now, Duration gap) {
    return !since || std::chrono::duration_cast<std::chrono::seconds>(now - *since) >= gap;
}

}  // namespace

std::optional<FriendBirthday> parse_friend(const json::Value& entry, const CivilTime& today) {
    if (!entry.is_object()) return std::nullopt;
    // A null here means the same as a missing key: no wish has been sent yet.
    if (entry.contains("birthdayWishSentAt") && !entry["birthdayWishSentAt"].is_null()) return std::nullopt;
    if (!entry.contains("birthday") || !entry["birthday"].is_object()) return std::nullopt;
    const json::Value& birthday = entry["birthday"];
    const auto month = whole_number(birthday, "month");
    const auto day = whole_number(birthday, "day");
    // The month is checked before the day because days_in_leap_year_month needs a valid one; the
    // short-circuit keeps month 13 from indexing past the table.
    if (!month || !day || *month < 1 || *month > 12 || *day < 1 || *day > days_in_leap_year_month(*month)) {
        return std::nullopt;
    }
    if (!birthday_is_today(*month, *day, today)) return std::nullopt;
    if (!entry.contains("id") || !entry["id"].is_string() || !is_valid_id(entry["id"].get_ref<const std::string&>())) {
        return std::nullopt;
    }
    std::string name;
    const std::string display = text_or_empty(entry, "displayName");
    // A display name of nothing but white space falls back to the username. With neither, the
    // friend is still kept, with an empty name.
    if (entry.contains("displayName") && entry["displayName"].is_string() && !trim_white_space(display).empty()) {
        name = std::string(trim_white_space(display));
    } else if (entry.contains("username") && entry["username"].is_string()) {
        name = entry["username"].get<std::string>();
    }
    return FriendBirthday{entry["id"].get<std::string>(), clean_name(name)};
}

std::vector<FriendBirthday> parse_friends(const json::Value& friends, const CivilTime& today) {
    std::vector<FriendBirthday> kept;
    if (!friends.is_array()) return kept;
    for (const auto& entry : friends) {
        // The limit counts friends that were kept, not entries read, so birthdays far down a long
        // list are still found.
        if (kept.size() == kFriendBirthdaysLimit) break;
        if (auto parsed = parse_friend(entry, today)) kept.push_back(std::move(*parsed));
    }
    return kept;
}

std::string birthday_prompt_text(std::string_view name, bool turkish) {
    if (!turkish) return "It's " + std::string(name) + "'s birthday today! Want to celebrate?";
    // This wording puts no suffix on the name, so it is right for names whose ending cannot be
    // worked out.
    const std::string neutral = "Bugün arkadaşın " + std::string(name) + " için doğum günü! Kutlamak ister misin?";
    const auto points = code_points(name);
    // A name that is empty or ends in a digit, an emoji or punctuation gives no reliable ending to
    // attach a suffix to.
    if (points.empty() || !is_alphabetic(points.back().first)) return neutral;
    std::optional<std::string_view> vowel;
    for (const auto& [c, bytes] : points) {
        // Later vowels overwrite earlier ones, so the last vowel of the name decides.
        if (auto found = suffix_vowel(c)) vowel = found;
    }
    if (!vowel) return neutral;
    // A name ending in a vowel needs a linking n before the suffix: Ayşe gives Ayşe'nin, while
    // Umut gives Umut'un.
    const bool ends_in_vowel = suffix_vowel(points.back().first).has_value();
    const std::string possessive = std::string(name) + "'" + (ends_in_vowel ? "n" : "") + std::string(*vowel) + "n";
    return "Bugün " + possessive + " doğum günü! Kutlamak ister misin?";
}

void friend_birthdays_step(App& app) {
    Core& core = core_state(app);
    const MonoTime now = app.clock().monotonic_now();
    if (std::chrono::duration_cast<std::chrono::seconds>(now - core.session_start()) < kStartDelay) return;
    const std::string today = format_day(app.clock().local_now());
    std::optional<std::string> user_id;
    bool fetch = false;
    {
        auto state = core.lock_state();
        user_id = state->account.user_id;
        if (!state->settings.pals_on_screen) return;
        BirthdayFile& file = state->birthday;
        // Reminders count per day. Clearing them before anything else is decided lets a friend in
        // today's list be offered even if yesterday's ids were still held.
        if (file.reminded_on != today) {
            file.reminded_on = today;
            file.reminded.clear();
        }
        FriendBirthdayState& friends = state->friend_birthdays;
        const bool stale = friends.friends_day != today || !same_user(friends.friends_user, user_id);
        if (!friends.fetching && stale && at_least(friends.last_fetch, now, kFetchGap)) {
            // Both are set under the same lock as the test, so the next tick cannot start a second
            // fetch. last_fetch marks the attempt rather than its success, so a failed request
            // also waits 900 s before it is repeated.
            friends.fetching = true;
            friends.last_fetch = now;
            friends.friends.clear();
            fetch = true;
        }
    }
    if (fetch) {
        // The day and account are copied into the task and stored with its result. If either
        // changes while the request runs, the next tick sees the mismatch and leaves the list
        // unused.
        app.spawn_task([&app, today, user_id] { fetch_friend_birthdays(app, today, user_id); });
        return;
    }

    std::string friend_id;
    std::optional<std::string> label;
    json::Value payload;
    {
        // The lock was released in between, so the list is checked again here. Every return up to
        // the payload leaves the state untouched, and the friend is tried again on a later tick.
        auto state = core.lock_state();
        const FriendBirthdayState& friends = state->friend_birthdays;
        if (friends.friends.empty() || friends.friends_day != today || !same_user(friends.friends_user, user_id)) return;
        if (state->celebration.running()) return;
        if (!at_least(friends.last_prompt, now, kPromptGap)) return;
        if (state->manual_hidden || state->auto_hidden) return;
        if (stage::fullscreen_app_reported(app, *state)) return;
        const auto& reminded = state->birthday.reminded;
        const auto next = std::ranges::find_if(friends.friends, [&](const FriendBirthday& f) {
            return std::ranges::find(reminded, f.id) == reminded.end();
        });
        if (next == friends.friends.end()) return;
        const auto presenter = pick_presenting_overlay(state->overlays.overlays, stage::is_decor_slug);
        if (!presenter) return;
        label = stage::presenting_stage(app, presenter->display_id, presenter->always_on_top);
        if (!label) return;
        // Any locale other than "en" gets the Turkish texts.
        const bool turkish = state->settings.locale != "en";
        const std::string text = birthday_prompt_text(next->name, turkish);
        friend_id = next->id;
        payload = json::Value{
            {"id", "bday:" + friend_id},
            {"kind", "birthday"},
            {"title", text},
            {"text", text},
            {"emoji", "🎂"},
            {"okLabel", turkish ? "Kutla 🎂" : "Celebrate 🎂"},
            {"snoozeLabel", turkish ? "Sonra" : "Later"},
            {"closeLabel", turkish ? "Kapat" : "Close"},
            {"snoozeMin", 0},
            {"dismissSec", 60},
            {"sound", state->settings.pals_sound},
            {"overlayId", presenter->id},
        };
        // Recorded before the idle check, which runs without the lock, so that no other step can
        // choose the same friend meanwhile.
        state->birthday.reminded.push_back(friend_id);
        state->friend_birthdays.last_prompt = now;
    }
    // When the user is away only the reminder is undone. last_prompt stays set, so the next
    // attempt comes at least 90 s later.
    const std::uint64_t idle = stage::idle_millis(app);
    if (idle > kAwayMs) {
        // Take back this friend's entry, wherever it is now: a wish from the library may have
        // been recorded after it meanwhile.
        auto state = core.lock_state();
        auto& reminded = state->birthday.reminded;
        const auto last = std::ranges::find(reminded.rbegin(), reminded.rend(), friend_id);
        // A reverse iterator's base() is one element further on, hence the std::next: for b in [a,
        // b, c] it yields the position of b itself.
        if (last != reminded.rend()) reminded.erase(std::next(last).base());
        return;
    }
    core.request_save(store::StoreKey::birthday);
    app.emit(*label, kBubbleEvent, payload.dump());
}

void fetch_friend_birthdays(App& app, const std::string& day, const std::optional<std::string>& user_id) {
    Core& core = core_state(app);
    // Each early exit has to go through this, since a fetching flag left set would block every
    // later fetch. It leaves friends_day alone, so the list stays stale and is requested again
    // after the gap.
    const auto finish = [&core] { core.lock_state()->friend_birthdays.fetching = false; };
    const auto session = social_session(core);
    if (!session || !app.http) return finish();
    auto request = social_request(net::get(net::endpoint_url(session->api_base, net::kSocialPath), net::kSocialTimeout),
                                  *session, core.app_version());
    const auto response = app.http->send(std::move(request));
    if (!response || response->status < 200 || response->status > 299) return finish();
    const json::Value body = json::Value::parse(response->body, nullptr, false);
    if (body.is_discarded()) return finish();
    std::vector<FriendBirthday> friends;
    // A readable reply without a friends list is stored as an empty list and counts as today's
    // fetch.
    if (body.is_object() && body.contains("friends")) friends = parse_friends(body["friends"], app.clock().local_now());
    const size_t count = friends.size();
    {
        auto state = core.lock_state();
        FriendBirthdayState& stored = state->friend_birthdays;
        stored.friends = std::move(friends);
        stored.friends_day = day;
        stored.friends_user = user_id;
        stored.fetching = false;
    }
    if (count > 0) log("birthday: {} friend birthday(s) today", count);
}

void mark_friend_wished(App& app, const std::string& friend_id) {
    Core& core = core_state(app);
    {
        auto state = core.lock_state();
        // Done even when the id is already in the reminders, as it is after a prompt, so the list
        // and the reminders agree.
        std::erase_if(state->friend_birthdays.friends, [&](const FriendBirthday& f) { return f.id == friend_id; });
        auto& reminded = state->birthday.reminded;
        if (std::ranges::find(reminded, friend_id) == reminded.end()) {
            reminded.emplace_back(cut_to_chars(friend_id, kIdChars));
            // Drops from the front, so the oldest reminders go first and the newest 200 remain.
            if (reminded.size() > kRemindedLimit) reminded.erase(reminded.begin(), reminded.end() - kRemindedLimit);
        }
    }
    core.request_save(store::StoreKey::birthday);
}

void send_birthday_wish(App& app, const std::string& friend_id) {
    auto sent = send_pal_message(app, json::Value{{"to", friend_id}, {"kind", "birthday"}});
    if (!sent) log("birthday: wish not sent: {}", sent.error());
}

void accept_birthday_prompt(App& app, const std::string& friend_id) {
    // Marked before the wish is sent, so a failed send does not bring the prompt back today.
    mark_friend_wished(app, friend_id);
    // The id is copied into the task because the caller's string may be gone by the time it runs.
    app.spawn_task([&app, friend_id] { send_birthday_wish(app, friend_id); });
}

}  // namespace tumbleby::pals
