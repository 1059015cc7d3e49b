// The value checks that the settings command and the settings repair at load share, and that
// the reminders use: URLs, the birthday, weekday lists and times of day.
#pragma once

#include "base/result.h"
#include "types/app_settings.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tumbleby {

// An absolute WHATWG URL with scheme http or https and a host.
bool is_http_url(std::string_view text);

// An https URL on the built-in API base's host, with no port but the default, no user name or
// password, no path beyond "/", no query and no fragment.
bool is_official_api_host(std::string_view text);

// "http://localhost:{port}" or "http://127.0.0.1:{port}" once trimmed, stripped of trailing
// slashes and lower-cased; nothing else (no path, query, other spelling).
bool is_local_dev_url(std::string_view text, std::uint16_t port);

// Values 0 to 6 only, ascending, each once; may come out empty.
std::vector<std::uint8_t> clean_weekdays(const std::vector<std::uint8_t>& days);

// "H:MM"-like times of day: trimmed, split at the first colon, each side decimal digits
// (a leading "+" allowed), hour below 24 and minute below 60. The minutes of the day.
std::optional<int> parse_hhmm(std::string_view text);

// A real day of a leap year's calendar ("Not a real date"); a year, when given, from 1900 to
// `current_year` and leap for a February 29 ("Invalid birth year"). The name loses control
// characters and surrounding white space and keeps at most 40 characters.
Result<MyBirthday> validate_birthday(const MyBirthday& birthday, int current_year);

}  // namespace tumbleby
