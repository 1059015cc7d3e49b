/*
 * Pins the rules for values that come in as text or loose numbers: web addresses, weekdays, times
 * of day and the birthday. Most of it is tables of input and expected answer. The checks either
 * answer yes or no, return a cleaned value, or refuse with nothing or a message. The birthday
 * check gets the current year as an argument, so its results do not depend on the day the tests
 * run.
 */
#include "checks/checks.h"

#include <gtest/gtest.h>

namespace tumbleby {
namespace {

TEST(UrlChecks, HttpUrlsAndTheOfficialHost) {
    const std::string official(production_api_base_url());
    struct Case {
        std::string text;
        bool http;
        bool official;
    };
    const Case cases[] = {
        {official, true, true},
        {official + "/", true, true},
        {official + ":443", true, true},
        {"HTTPS://" + official.substr(8), true, true},
        {"http://" + official.substr(8), true, false},
        {official + ":8443", true, false},
        {official + "/api", true, false},
        {official + "?q", true, false},
        {official + "?", true, false},
        {official + "#top", true, false},
        {"https://user:pw@" + official.substr(8), true, false},
        {"https://elsewhere.example", true, false},
        {"http://localhost:4000", true, false},
        {"ftp://example.com", false, false},
        {"mailto:a@example.com", false, false},
        {"not a url", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_http_url(c.text), c.http);
        EXPECT_EQ(is_official_api_host(c.text), c.official);
    }
}

TEST(UrlChecks, LocalDevelopmentAddresses) {
    struct Case {
        const char* text;
        std::uint16_t port;
        bool local;
    };
    const Case cases[] = {
        {" HTTP://LOCALHOST:4000/ ", 4000, true},
        {"http://127.0.0.1:4000//", 4000, true},
        {"http://localhost:4001", 4000, false},
        {"http://localhost:5173/", 5173, true},
        {"https://localhost:4000", 4000, false},
        {"http://localhost:4000/api", 4000, false},
        {"http://[::1]:4000", 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(is_local_dev_url(c.text, c.port), c.local);
    }
}

TEST(Weekdays, KeepsTheSevenDaysOnceInOrder) {
    using Days = std::vector<std::uint8_t>;
    EXPECT_EQ(clean_weekdays({7, 3, 3, 0}), (Days{0, 3}));
    // Values above 6 are dropped, not wrapped round: 9 does not become day 2.
    EXPECT_EQ(clean_weekdays({9}), Days{});
    EXPECT_EQ(clean_weekdays({6, 5, 255, 1}), (Days{1, 5, 6}));
}

TEST(TimeOfDay, ParsesHoursAndMinutes) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    // The result is minutes since midnight: 9:5 is 9 * 60 + 5 = 545. One digit, a plus sign and
    // outer blanks are accepted. An hour too large for an integer has to be refused, not overflow
    // into a valid time.
    const Case cases[] = {
        {"09:00", 540}, {"9:5", 545},     {" 23:59 ", 1439}, {"+7:+01", 421},
        {"24:00", {}},  {"12:60", {}},    {"25:00", {}},     {"", {}},
        {"12", {}},     {":30", {}},      {"12:", {}},       {"1:2:3", {}},
        {"-1:00", {}},  {"1a:00", {}},    {"99999999999:00", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_hhmm(c.text), c.minutes);
    }
}

TEST(Birthday, ChecksTheDayTheYearAndCleansTheName) {
    struct Case {
        std::uint32_t month;
        std::uint32_t day;
        std::optional<std::int32_t> year;
        const char* error;  // null: accepted
    };
    // Without a year 29 February is accepted, since some years have it. With 2023 the error blames
    // the year, not the date. The current year itself is still valid; the next one is not.
    const Case cases[] = {
        {2, 29, std::nullopt, nullptr}, {2, 29, 2024, nullptr},       {2, 29, 2023, "Invalid birth year"},
        {5, 3, 1899, "Invalid birth year"}, {5, 3, 2027, "Invalid birth year"}, {5, 3, 2026, nullptr},
        {13, 1, std::nullopt, "Not a real date"}, {1, 0, std::nullopt, "Not a real date"},
        {4, 31, std::nullopt, "Not a real date"}, {2, 30, std::nullopt, "Not a real date"},
        {0, 0, std::nullopt, "Not a real date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.month << "/" << c.day);
        auto checked = validate_birthday(MyBirthday{c.month, c.day, c.year, ""}, 2026);
        if (c.error == nullptr) {
            EXPECT_TRUE(checked.ok());
        } else {
            ASSERT_FALSE(checked.ok());
            EXPECT_EQ(checked.error(), c.error);
        }
    }
    std::string long_name = "  Ab\tc";
    for (int i = 0; i < 48; ++i) long_name += "x";
    auto cleaned = validate_birthday(MyBirthday{3, 1, std::nullopt, long_name + "\xC2\x85"}, 2026);
    ASSERT_TRUE(cleaned.ok());
    // Outer blanks and the tab go first, then the name is cut to 40 characters: "Abc" and 37 of
    // the 48 x.
    EXPECT_EQ(cleaned->name, "Abc" + std::string(37, 'x'));
    EXPECT_EQ(validate_birthday(MyBirthday{3, 1, std::nullopt, " \xC3\xA9 "}, 2026)->name, "\xC3\xA9");
}

}  // namespace
}  // namespace tumbleby
