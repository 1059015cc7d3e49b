/*
 * Checks and tidies values that come in as text or plain numbers, without touching any shared
 * state. The URL checks answer yes or no, either on the parsed URL or on a normalised spelling,
 * while the others return a cleaned or converted value, or refuse. Helpers for digits, leap years
 * and control characters serve the time and birthday checks.
 */
#include "checks/checks.h"

#include "base/text.h"
#include "base/url/url.h"

#include <algorithm>
#include <string>

namespace tumbleby {

namespace {

constexpr std::size_t kBirthdayNameMax = 40;

bool is_leap_year(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Decimal digits with an optional leading "+", as a number that fits 32 bits.
std::optional<std::uint32_t> parse_unsigned(std::string_view text) {
    // Only one "+" is dropped: "+7" gives 7, while "+" and "++7" give none.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so `value` is at most 32 bits wide before the next
        // multiplication and the 64-bit sum cannot overflow, however long the text is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Drops bytes below 0x20, 0x7F and the two-byte C1 controls; all other bytes are copied unchanged.
std::string without_control_characters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            ++i;
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                i += 2;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

}  // namespace

bool is_http_url(std::string_view text) {
    auto parsed = url::parse(text);
    if (!parsed) return false;
    if (parsed->scheme() != "http" && parsed->scheme() != "https") return false;
    const auto& host = parsed->host_record();
    // A host record can be present and still be of the empty kind, so both are tested.
    return host.has_value() && host->kind != url::HostKind::empty;
}

bool is_official_api_host(std::string_view text) {
    auto parsed = url::parse(text);
    auto official = url::parse(production_api_base_url());
    if (!parsed || !official) return false;
    if (parsed->scheme() != "https") return false;
    if (!parsed->host_record() || parsed->host_record() != official->host_record()) return false;
    // The URL standard drops a scheme's default port while parsing, so ":443" passes and ":8443"
    // does not.
    if (parsed->port_number().has_value()) return false;
    if (parsed->has_credentials()) return false;
    const auto& path = parsed->path_segments();
    // A bare "/" parses to one empty segment, which is why a single segment is accepted when it is
    // empty.
    if (parsed->has_opaque_path() || path.size() > 1 || (path.size() == 1 && !path[0].empty())) {
        return false;
    }
    return !parsed->query().has_value() && !parsed->fragment().has_value();
}

bool is_local_dev_url(std::string_view text, std::uint16_t port) {
    std::string_view trimmed = trim_white_space(text);
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
    const std::string lowered = ascii_lower(trimmed);
    const std::string port_text = std::to_string(port);
    return lowered == "http://localhost:" + port_text || lowered == "http://127.0.0.1:" + port_text;
}

std::vector<std::uint8_t> clean_weekdays(const std::vector<std::uint8_t>& days) {
    std::vector<std::uint8_t> kept;
    std::copy_if(days.begin(), days.end(), std::back_inserter(kept), [](std::uint8_t d) { return d <= 6; });
    // std::unique removes only neighbouring equals, so the sort must come first: {6, 0, 9, 6}
    // becomes {0, 6}.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// "9:05" gives 9 * 60 + 5 = 545, and the largest result is 1439 for "23:59". "24:00", "9:" and
// "9:05:00" give none.
std::optional<int> parse_hhmm(std::string_view text) {
    std::string_view trimmed = trim_white_space(text);
    const auto colon = trimmed.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view hours = trimmed.substr(0, colon);
    std::string_view minutes = trimmed.substr(colon + 1);
    if (minutes.find(':') != std::string_view::npos) return std::nullopt;
    auto h = parse_unsigned(hours);
    auto m = parse_unsigned(minutes);
    if (!h || !m || *h >= 24 || *m >= 60) return std::nullopt;
    return static_cast<int>(*h * 60 + *m);
}

Result<MyBirthday> validate_birthday(const MyBirthday& birthday, int current_year) {
    static constexpr std::uint32_t kLeapYearMonthLength[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month's range is tested before it indexes the table; the short-circuit keeps a month of
    // 0 or 13 from reading outside it.
    if (birthday.month < 1 || birthday.month > 12 || birthday.day < 1 ||
        birthday.day > kLeapYearMonthLength[birthday.month - 1]) {
        return make_error("Not a real date");
    }
    if (birthday.year) {
        const std::int64_t year = *birthday.year;
        if (year < 1900 || year > current_year) return make_error("Invalid birth year");
        // The table allows 29 February because the year is optional; only a given year can rule it
        // out.
        if (birthday.month == 2 && birthday.day == 29 && !is_leap_year(year)) {
            return make_error("Invalid birth year");
        }
    }
    MyBirthday cleaned = birthday;
    const std::string visible = without_control_characters(birthday.name);
    std::string_view name = trim_white_space(visible);
    // The cut can end just after a space inside the name, so the result is trimmed a second time.
    name = trim_white_space(cut_to_chars(name, kBirthdayNameMax));
    cleaned.name = std::string(name);
    return cleaned;
}

}  // namespace tumbleby
