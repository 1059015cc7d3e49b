// settings.json and overlays.json: what each text reads as, which texts fail the whole file
// and with what message, the exact text each record is written as, and that whatever is
// written reads back to the same record and the same bytes.
#include "base/json/file.h"
#include "base/json/json.h"
#include "types/app_settings.h"
#include "types/overlays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <unistd.h>

namespace tumbleby {
namespace {

// Turns a read into one comparable text, so a table can mix failures with a case that succeeds. A
// text that is read by mistake then shows up as "(read)" beside the message that was expected.
std::string outcome(const auto& read) { return read ? std::string("(read)") : read.error(); }

// Builds an expected record from the defaults plus one change. Comparing a read against it also
// checks that the keys the text doesn't name kept their defaults.
AppSettings settings_with(const std::function<void(AppSettings&)>& change) {
    AppSettings settings = default_settings();
    change(settings);
    return settings;
}

// Covers missing keys, nulls, empty objects, limits and the array form. Each expected record is
// complete, so a value that lands in the wrong member fails the comparison too.
TEST(SettingsFile, ReadsEachKeyByItsOwnRule) {
    struct Case {
        std::string text;
        AppSettings expected;
    };
    // Null and an empty object differ for optional records: "wallpaper": null leaves no pick,
    // while {} makes a pick with empty members. For a record with defaults, such as "kinds", {}
    // keeps them. An empty "days" list replaces the default week instead of keeping it, and day 7
    // is accepted. The extremes 4294967295 for a u32 and -2147483648 for an i32 still fit.
    const Case cases[] = {
        {"{}", default_settings()},
        {" \n{ }\n ", default_settings()},
        {R"({"locale": "en"})", settings_with([](auto& s) { s.locale = "en"; })},
        {R"({"theme": "blue"})", settings_with([](auto& s) { s.theme = "blue"; })},
        {R"({"breakBuddy": {"intervals": {"water": 90}}})", settings_with([](auto& s) { s.break_buddy.intervals.water = 90; })},
        {R"({"breakBuddy": {"kinds": {}}})", default_settings()},
        {R"({"breakBuddy": {"days": [7]}})", settings_with([](auto& s) { s.break_buddy.days = {7}; })},
        {R"({"breakBuddy": {"days": []}})", settings_with([](auto& s) { s.break_buddy.days.clear(); })},
        {R"({"wallpaper": {}})", settings_with([](auto& s) { s.wallpaper = WallpaperPick{}; })},
        {R"({"wallpaper": {"id": "w", "cycle": true, "time": "auto", "applied": "day", "v": 3}})",
         settings_with([](auto& s) { s.wallpaper = WallpaperPick{"w", true, "auto", "day", 3}; })},
        {R"({"wallpaper": {"v": null}})", settings_with([](auto& s) { s.wallpaper = WallpaperPick{}; })},
        {R"({"wallpaper": null, "birthday": null, "wallpaperRestore": null})", default_settings()},
        {R"({"wallpaperRestore": "/pics/own.jpg"})", settings_with([](auto& s) { s.wallpaper_restore = "/pics/own.jpg"; })},
        {R"({"wallpaperOriginal": null})", default_settings()},
        {R"({"wallpaperOriginal": {}})", settings_with([](auto& s) { s.wallpaper_original = WallpaperOriginal{}; })},
        {R"({"wallpaperOriginal": {"path": "/a.png", "position": -2, "monitors": [["0", "/b.png"]]}})",
         settings_with([](auto& s) { s.wallpaper_original = WallpaperOriginal{"/a.png", -2, {{"0", "/b.png"}}}; })},
        {R"({"birthday": {"month": 5, "day": 3}})", settings_with([](auto& s) { s.birthday = MyBirthday{5, 3, std::nullopt, ""}; })},
        {R"({"birthday": {"month": 5, "day": 3, "year": -2147483648, "name": "Ada"}})",
         settings_with([](auto& s) { s.birthday = MyBirthday{5, 3, -2147483648, "Ada"}; })},
        {R"({"fpsCap": 4294967295, "themeRev": 0})", settings_with([](auto& s) { s.fps_cap = 4294967295u; })},
        // Unknown keys, at any level and whatever they hold, are skipped.
        {R"({"future": {"a": [1, {"b": null}]}, "shortcuts": {"extra": 1, "openLibrary": "X"},
            "breakBuddy": {"activeHours": {"days": [1], "to": "17:00"}}, "Locale": "en"})",
         settings_with([](auto& s) {
             // Only two of the keys in this text count. "Locale" is skipped because key names are
             // case-sensitive, so the locale keeps its default. "days" is known inside breakBuddy
             // but not inside activeHours, where it stands here.
             s.shortcuts.open_library = "X";
             s.break_buddy.active_hours.to = "17:00";
         })},
        // The order of the keys does not matter.
        {R"({"unlockedAccessories": ["hat"], "theme": "light", "mirrorOk": ["sig"]})", settings_with([](auto& s) {
             s.unlocked_accessories = {"hat"};
             s.theme = "light";
             s.mirror_ok = {"sig"};
         })},
        // The array form: values in table order, the rest from the defaults.
        {R"(["light", 1])", settings_with([](auto& s) {
             // The first two places of the table belong to theme and themeRev, so a position in
             // the array means what its key would mean.
             s.theme = "light";
             s.theme_rev = 1;
         })},
        {R"({"shortcuts": ["A"], "breakBuddy": {"kinds": [false]}})", settings_with([](auto& s) {
             // Records inside an object may take the array form as well. "A" lands in the first
             // shortcut and `false` in the first kind; the values after them keep their defaults.
             s.shortcuts.toggle_mode = "A";
             s.break_buddy.kinds.stretch = false;
         })},
    };
    // An unreadable text ends the test at the ASSERT, because there is no record to compare. A
    // wrong record is reported and the loop goes on.
    for (const auto& c : cases) {
        auto read = parse_app_settings(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

// There is no partial read: a single bad value, however deep, makes the caller get an error and no
// settings.
TEST(SettingsFile, OneBadValueFailsTheWholeFile) {
    struct Case {
        std::string text;
        std::string error;
    };
    // A decimal point or an exponent makes a number floating, so 30.0 and 3e1 are both refused for
    // a u32, and the second is reported as 30.0. 1e999 fails earlier, while the number itself is
    // parsed, so its message names no type. A leading byte order mark is not skipped. In the last
    // case the first 31 values are all of the right type, so the 32nd alone causes the error.
    const Case cases[] = {
        {R"({"fpsCap": 30.0})", "invalid type: floating point `30.0`, expected u32"},
        {R"({"fpsCap": 3e1})", "invalid type: floating point `30.0`, expected u32"},
        {R"({"fpsCap": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"fpsCap": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"fpsCap": 1e999})", "number out of range"},
        {R"({"breakBuddy": {"days": [256]}})", "invalid value: integer `256`, expected u8"},
        {R"({"breakBuddy": {"days": [-1]}})", "invalid value: integer `-1`, expected u8"},
        {R"({"breakBuddy": {"days": [2.5]}})", "invalid type: floating point `2.5`, expected u8"},
        {R"({"birthday": {"year": 2147483648}})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"wallpaperOriginal": {"monitors": [["a"]]}})", "invalid length 1, expected a tuple of size 2"},
        {R"({"wallpaperOriginal": {"monitors": [["a", "b", "c"]]}})", "invalid length 3, expected a tuple of size 2"},
        {R"({"wallpaperOriginal": {"monitors": [["a", 1]]}})", "invalid type: integer `1`, expected a string"},
        {R"({"hideInMeetings": null})", "invalid type: null, expected a boolean"},
        {R"({"mirrorOk": null})", "invalid type: null, expected a sequence"},
        {R"({"mirrorOk": [null]})", "invalid type: null, expected a string"},
        {R"({"shortcuts": null})", "invalid type: null, expected struct Shortcuts"},
        {R"({"wallpaper": "w"})", "invalid type: string \"w\", expected struct WallpaperPick"},
        {R"({"breakBuddy": {"activeHours": 9}})", "invalid type: integer `9`, expected struct ActiveHours"},
        {R"({"theme": 1})", "invalid type: integer `1`, expected a string"},
        {R"("dark")", "invalid type: string \"dark\", expected struct AppSettings"},
        {R"(30)", "invalid type: integer `30`, expected struct AppSettings"},
        {"", "EOF while parsing a value"},
        {" \t\n", "EOF while parsing a value"},
        {"\xEF\xBB\xBF{}", "expected value"},
        {R"({} {})", "trailing characters"},
        {R"({"locale": "en", "locale": "tr"})", "duplicate field `locale`"},
        {R"({"breakBuddy": {"sound": true, "kinds": {"eyes": true, "eyes": false}}})", "duplicate field `eyes`"},
        {R"(["dark", 0, false, 30, true, true, true, false, [], true, "a", "w", false, {}, "tr", true, true, "auto",
            "normal", true, null, null, null, {}, true, true, true, true, null, false, [], "one more"])",
         "invalid length 32, expected struct AppSettings with 31 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(parse_app_settings(c.text)), c.error) << c.text;
}

// The two routes treat a repeated key differently. parse_app_settings() reads straight from the
// text, sees both keys and refuses. A json::Value holds one value per key, the last one, so by the
// time read_value() runs the repetition is gone, at the top level and inside breakBuddy alike.
TEST(SettingsFile, ARepeatedKeyInACommandArgumentKeepsItsLastValue) {
    const std::string text = R"({"locale": "en", "locale": "tr", "breakBuddy": {"sound": true, "sound": false}})";
    EXPECT_EQ(parse_app_settings(text).error(), "duplicate field `locale`");
    auto argument = json::parse_value(text);
    ASSERT_TRUE(argument);
    auto read = json::read_value<AppSettings>(*argument);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->locale, "tr");
    EXPECT_FALSE(read->break_buddy.sound);
}

// The expected text is spelled out by hand, so a changed default, a renamed key or a different
// order makes the comparison fail. Only the two base URLs come from the program's own functions.
// There is no "wallpaperOriginal" between "wallpaperRestore" and "breakBuddy", because that key is
// left out while unset.
std::string default_settings_text() {
    return "{\n"
           "  \"theme\": \"dark\",\n"
           "  \"themeRev\": 0,\n"
           "  \"launchAtStartup\": false,\n"
           "  \"fpsCap\": 30,\n"
           "  \"batterySaver\": true,\n"
           "  \"hideInFullscreen\": true,\n"
           "  \"hideInMeetings\": true,\n"
           "  \"hideWhenProjecting\": false,\n"
           "  \"mirrorOk\": [],\n"
           "  \"analyticsEnabled\": true,\n"
           "  \"apiBaseUrl\": \"" + std::string(production_api_base_url()) + "\",\n"
           "  \"webBaseUrl\": \"" + std::string(production_web_base_url()) + "\",\n"
           "  \"onboardingDone\": false,\n"
           "  \"shortcuts\": {\n"
           "    \"toggleMode\": \"CommandOrControl+Alt+L\",\n"
           "    \"toggleHidden\": \"CommandOrControl+Alt+H\",\n"
           "    \"openLibrary\": \"CommandOrControl+Alt+O\"\n"
           "  },\n"
           "  \"locale\": \"tr\",\n"
           "  \"windowWalking\": true,\n"
           "  \"characterInteractions\": true,\n"
           "  \"weather\": \"auto\",\n"
           "  \"weatherIntensity\": \"normal\",\n"
           "  \"weatherPlay\": true,\n"
           "  \"wallpaper\": null,\n"
           "  \"wallpaperRestore\": null,\n"
           "  \"breakBuddy\": {\n"
           "    \"enabled\": false,\n"
           "    \"intervalMin\": 50,\n"
           "    \"kinds\": {\n"
           "      \"stretch\": true,\n"
           "      \"water\": true,\n"
           "      \"eyes\": true\n"
           "    },\n"
           "    \"intervals\": {\n"
           "      \"stretch\": 50,\n"
           "      \"water\": 60,\n"
           "      \"eyes\": 30\n"
           "    },\n"
           "    \"quietWhenBusy\": true,\n"
           "    \"activeHours\": {\n"
           "      \"enabled\": false,\n"
           "      \"from\": \"09:00\",\n"
           "      \"to\": \"18:00\"\n"
           "    },\n"
           "    \"days\": [\n"
           "      0,\n"
           "      1,\n"
           "      2,\n"
           "      3,\n"
           "      4,\n"
           "      5,\n"
           "      6\n"
           "    ],\n"
           "    \"snoozeMin\": 10,\n"
           "    \"dismissSec\": 45,\n"
           "    \"sound\": true,\n"
           "    \"notifyFallback\": true\n"
           "  },\n"
           "  \"autoUpdate\": true,\n"
           "  \"announcements\": true,\n"
           "  \"palsOnScreen\": true,\n"
           "  \"palsSound\": true,\n"
           "  \"birthday\": null,\n"
           "  \"birthdayShare\": false,\n"
           "  \"unlockedAccessories\": []\n"
           "}";
}

// Reading an empty object and writing it gives the complete file, so a first save also spells out
// the settings nobody has changed. The comparison covers the whole text, which rules out a line
// end after the last brace.
TEST(SettingsFile, WritesEveryKeyInTableOrderWithoutAFinalLineEnd) {
    auto read = parse_app_settings("{}");
    ASSERT_TRUE(read);
    EXPECT_EQ(settings_text(*read), default_settings_text());
}

// Unset members are written in one of two ways. The year of a birthday appears as null, while the
// "v" of a wallpaper pick and the members of WallpaperOriginal are left out, so an empty original
// is written as {}.
TEST(SettingsFile, WritesOmittedAndNullKeysByTheirRules) {
    struct Case {
        AppSettings settings;
        std::string written;  // the part of the text that differs from the defaults
    };
    // Some fragments take in a neighbouring line to pin the order: "wallpaperOriginal" has to
    // follow directly after "wallpaperRestore". The names show the escaping: quotes and the tab
    // are escaped, while Turkish letters and the emoji are written as they are.
    const Case cases[] = {
        {settings_with([](auto& s) { s.wallpaper = WallpaperPick{}; }),
         "  \"wallpaper\": {\n    \"id\": \"\",\n    \"cycle\": false,\n    \"time\": \"\",\n    \"applied\": \"\"\n  },\n"},
        {settings_with([](auto& s) { s.wallpaper = WallpaperPick{"w", true, "auto", "day", 2}; }),
         "  \"wallpaper\": {\n    \"id\": \"w\",\n    \"cycle\": true,\n    \"time\": \"auto\",\n    \"applied\": \"day\",\n"
         "    \"v\": 2\n  },\n"},
        {settings_with([](auto& s) { s.wallpaper_original = WallpaperOriginal{}; }),
         "  \"wallpaperRestore\": null,\n  \"wallpaperOriginal\": {},\n"},
        {settings_with([](auto& s) { s.wallpaper_original = WallpaperOriginal{std::nullopt, 7, {{"0", "/p"}}}; }),
         "  \"wallpaperOriginal\": {\n    \"position\": 7,\n    \"monitors\": [\n      [\n        \"0\",\n        \"/p\"\n"
         "      ]\n    ]\n  },\n"},
        {settings_with([](auto& s) { s.birthday = MyBirthday{5, 3, std::nullopt, ""}; }),
         "  \"birthday\": {\n    \"month\": 5,\n    \"day\": 3,\n    \"year\": null,\n    \"name\": \"\"\n  },\n"},
        {settings_with([](auto& s) { s.birthday = MyBirthday{1, 2, -40, "Çağla \"the\" 🐱"}; }),
         "    \"year\": -40,\n    \"name\": \"Çağla \\\"the\\\" 🐱\"\n"},
        {settings_with([](auto& s) { s.mirror_ok = {"a\tb"}; }), "  \"mirrorOk\": [\n    \"a\\tb\"\n  ],\n"},
    };
    // Looking for a fragment says nothing about the rest of the text, so the text is also read
    // back and compared with the whole record.
    for (const auto& c : cases) {
        const std::string text = settings_text(c.settings);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        EXPECT_EQ(text.back(), '}');
        auto back = parse_app_settings(text);
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, c.settings);
    }
    // While unset, this key is absent, whereas "wallpaper", "wallpaperRestore" and "birthday" are
    // written as null.
    EXPECT_EQ(settings_text(default_settings()).find("wallpaperOriginal"), std::string::npos);
}

// Saving goes through "settings.json.tmp" next to the file, so a write that fails partway leaves
// the previous settings in place. The first half checks a save that works, the second one that
// can't open its temporary file.
TEST(SettingsFile, WriteSettingsReplacesTheFileThroughItsTemporaryName) {
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char pattern[] = "/tmp/tumbleby-settings-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    const AppSettings settings = settings_with([](auto& s) { s.locale = "en"; });
    ASSERT_TRUE(write_settings(dir / "settings.json", settings).ok());
    EXPECT_EQ(json::read_whole_file(dir / "settings.json"), settings_text(settings));
    // The temporary file has to be gone after a successful save.
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));
    // The state tells that the file was decoded. The locale "en" differs from that in the defaults
    // passed as the second argument, so getting the defaults back would fail the comparison below.
    auto read = json::read_file<AppSettings>(dir / "settings.json", default_settings());
    EXPECT_EQ(read.state, json::FileState::decoded);
    EXPECT_EQ(read.record, settings);

    // A directory can't be opened for writing, even by root, so the save fails with error 21
    // before it touches settings.json. The check after it finds the earlier text unchanged.
    std::filesystem::create_directory(dir / "settings.json.tmp");  // the temporary name is taken
    const auto failed = write_settings(dir / "settings.json", default_settings());
    EXPECT_EQ(failed.error(), "Is a directory (os error 21)");
    EXPECT_EQ(json::read_whole_file(dir / "settings.json"), settings_text(settings));
    std::filesystem::remove_all(dir);
}

// The search for spaces and line ends covers the whole text, values included. It works because no
// default value contains either; a new default with a space in it would fail here.
TEST(SettingsFile, CompactFormHasTheSameKeysWithoutWhiteSpace) {
    const std::string compact = json::write_compact(default_settings());
    EXPECT_EQ(compact.find_first_of(" \n"), std::string::npos);
    // The first 52 characters are exactly the first three members, from the opening brace to
    // `false`, enough to show the order and the missing white space.
    EXPECT_EQ(compact.substr(0, 52), R"({"theme":"dark","themeRev":0,"launchAtStartup":false)");
    auto back = json::read_text<AppSettings>(compact);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, default_settings());
}

// A character as the pages place one, in the file's form, with some members changed: a key
// already there gets the new raw value or, given none, is removed; a new key is added at the
// end; a key written "+name" is added again although it is there.
using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Joins members into JSON text. The values are raw JSON, so a string has to bring its own quotes.
// Members are kept in a vector and not a map, since the order has to survive and the same name may
// appear twice. Names must not be empty, and a new or "+" name needs a value, because it is
// dereferenced.
std::string object_text(std::vector<std::pair<std::string, std::string>> members, const Changes& changes) {
    for (const auto& [name, value] : changes) {
        // Handled before the search, which would otherwise replace the existing member. This is
        // how a text with a duplicate key is made: "+y" adds a second "y" at the end.
        if (name.front() == '+') {
            members.emplace_back(name.substr(1), *value);
            continue;
        }
        // Finds the first member of that name, so a change always applies to the earliest one if
        // there are several.
        auto at = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; });
        if (at == members.end()) {
            members.emplace_back(name, *value);
        } else if (value) {
            at->second = *value;
        } else {
            members.erase(at);
        }
    }
    std::string text = "{";
    // The text is one character long until the first member is added, so that member gets no
    // comma: one member x with the value 1 gives {"x": 1}.
    for (const auto& [name, value] : members) text += (text.size() > 1 ? ", \"" : "\"") + name + "\": " + value;
    return text + "}";
}

// The source is built first and then put into the outer object as one raw value, which is why its
// changes come in a separate argument. Keys that may be missing are left out on purpose:
// accessories and countdown outside, and motionPreset, thumbnailUrl, width and height inside.
// Tests that need one of them add it as a change.
std::string character_text(const Changes& changes = {}, const Changes& source_changes = {}) {
    const std::string source = object_text({{"assetId", R"("seed:cat")"}, {"slug", R"("cat")"}, {"name", R"("Cat")"},
                                            {"assetType", R"("sprite")"}, {"origin", R"("builtin")"},
                                            {"character", R"({"states": {"idle": {}}})"}},
                                           source_changes);
    return object_text({{"id", R"("c1")"}, {"source", source}, {"displayId", R"("display-0")"}, {"x", "10"},
                        {"y", "20.5"}, {"size", "180"}, {"opacity", "1"}, {"speed", "1"}, {"mirror", "false"},
                        {"paused", "false"}, {"clickThrough", "false"}, {"locked", "false"}, {"alwaysOnTop", "false"},
                        {"petMode", "true"}, {"createdAt", R"("2026-12-18T12:00:00.000+03:00")"}},
                       changes);
}

// Leaves out "mode" and "allPaused", so those come from the defaults.
std::string file_with(const std::string& character) { return R"({"overlays": [)" + character + "]}"; }

// The record that the unchanged character_text() must read as. The two belong together: a value
// changed in one has to be changed in the other, or the cases built on both fail.
OverlayInstance sample_character() {
    OverlayInstance c;
    c.id = "c1";
    c.source = {"seed:cat", "cat", "Cat", "sprite", "builtin", json::Value::parse(R"({"states": {"idle": {}}})"),
                std::nullopt, std::nullopt, 0, 0};
    c.display_id = "display-0";
    c.x = 10;
    c.y = 20.5;
    c.size = 180;
    c.opacity = 1;
    c.speed = 1;
    c.pet_mode = true;
    c.created_at = "2026-12-18T12:00:00.000+03:00";
    return c;
}

// A file with one sample character after `change` has worked on it. It pairs with
// file_with(character_text(...)): the text gets a change, and this gets the same change as a
// record.
OverlaysFile file_of(const std::function<void(OverlayInstance&)>& change) {
    OverlaysFile file;
    file.overlays.push_back(sample_character());
    change(file.overlays.back());
    return file;
}

// Each case pairs a text with the complete file it stands for, so both the values read and the
// defaults filled in are checked.
TEST(OverlaysFileRecord, ReadsEachKeyByItsOwnRule) {
    struct Case {
        std::string text;
        OverlaysFile expected;
    };
    // The mode is kept as it stands, with its trailing space. A null countdown equals an absent
    // one, and empty accessories equal absent ones. A null definition is a value of its own and is
    // kept. Inside a definition the last of two equal keys wins, so "b" ends as 2, whereas a key
    // repeated in a record is refused. In the array form, [null] stands for the accessories and
    // the null after it for the countdown.
    const Case cases[] = {
        {"{}", default_overlays_file()},
        {R"({"mode": "Play ", "allPaused": true})", OverlaysFile{"Play ", true, {}}},
        {file_with(character_text()), file_of([](auto&) {})},
        {file_with(character_text({{"countdown", "null"}})), file_of([](auto&) {})},
        {file_with(character_text({{"countdown", R"({"date": "2026-11-20"})"}})),
         file_of([](auto& c) { c.countdown = Countdown{"", std::nullopt, "2026-11-20", "", "", "", false, false, std::nullopt}; })},
        {file_with(character_text({{"accessories", "{}"}})), file_of([](auto&) {})},
        {file_with(character_text({{"accessories", R"({"head": "cap"})"}})),
         file_of([](auto& c) { c.accessories.head = "cap"; })},
        {file_with(character_text({}, {{"character", "null"}})), file_of([](auto& c) { c.source.character = nullptr; })},
        {file_with(character_text({}, {{"width", "64"}, {"height", "48.5"}, {"motionPreset", R"("walk")"}})),
         file_of([](auto& c) {
             // These optional source keys replace the zero sizes and the missing preset of the
             // sample. 64 is accepted without a decimal point.
             c.source.width = 64;
             c.source.height = 48.5;
             c.source.motion_preset = "walk";
         })},
        // Unknown keys in every record are skipped; keys inside the definition are all kept.
        {R"({"extra": 1, "overlays": [)" +
             character_text({{"zz", "[]"}, {"accessories", R"({"tail": 1})"}, {"countdown", R"({"q": 2})"}},
                            {{"extra", R"({"slug": 1})"}}) + "]}",
         file_of([](auto& c) { c.countdown = Countdown{}; })},
        {file_with(character_text({}, {{"character", R"({"b": 1, "a": {"y": [true], "x": null}, "b": 2})"}})),
         file_of([](auto& c) { c.source.character = json::Value::parse(R"({"a": {"x": null, "y": [true]}, "b": 2})"); })},
        // The array forms, the source with only its six required values.
        {R"({"overlays": [["c1", ["seed:cat", "cat", "Cat", "sprite", "builtin", {"states": {"idle": {}}}], "display-0",
            10, 20.5, 180, 1, 1, false, false, false, false, false, true, [null], null, "2026-12-18T12:00:00.000+03:00"]]})",
         file_of([](auto&) {})},
    };
    for (const auto& c : cases) {
        auto read = parse_overlays_file(c.text);
        ASSERT_TRUE(read) << c.text << ": " << read.error();
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

// A single unreadable character costs the whole file, so nothing is dropped silently from the
// list. That makes the required keys important: a file without one of them can't be read.
TEST(OverlaysFileRecord, OneBadCharacterFailsTheWholeFile) {
    struct Case {
        std::string text;
        std::string error;
    };
    // When several keys are missing, the first in table order is named: the object with just
    // "createdAt" is reported for "id". Null is accepted for a countdown but refused for
    // accessories. An array that stops before a required value is reported by its length: 14
    // values end at petMode, before createdAt, and five source values end before the definition.
    // The empty array is read, because the three members of the file all have defaults.
    const Case cases[] = {
        {file_with(character_text({{"petMode", std::nullopt}})), "missing field `petMode`"},
        {file_with(character_text({{"createdAt", std::nullopt}})), "missing field `createdAt`"},
        {R"({"overlays": [{"createdAt": "t"}]})", "missing field `id`"},
        {file_with(character_text({{"+y", "1"}})), "duplicate field `y`"},
        {file_with(character_text({}, {{"+slug", R"("b")"}})), "duplicate field `slug`"},
        {file_with(character_text({{"accessories", "null"}})),
         "invalid type: null, expected struct WornAccessories"},
        {file_with(character_text({{"x", R"("10")"}})), "invalid type: string \"10\", expected f64"},
        {file_with(character_text({{"x", "null"}})), "invalid type: null, expected f64"},
        {file_with(character_text({{"mirror", "0"}})), "invalid type: integer `0`, expected a boolean"},
        {file_with(character_text({}, {{"slug", std::nullopt}})), "missing field `slug`"},
        {file_with(character_text({}, {{"character", std::nullopt}})), "missing field `character`"},
        {file_with(character_text({{"countdown", R"({"progress": "yes"})"}})),
         "invalid type: string \"yes\", expected a boolean"},
        {file_with(character_text({{"countdown", "5"}})), "invalid type: integer `5`, expected struct Countdown"},
        {R"({"overlays": {}})", "invalid type: map, expected a sequence"},
        {R"({"overlays": [null]})", "invalid type: null, expected struct OverlayInstance"},
        {R"({"mode": null})", "invalid type: null, expected a string"},
        {R"({"overlays": [["c1", ["a", "b", "c", "d", "e", null], "display-0", 1, 2, 3, 4, 5, false, false, false, false,
            false, false]]})",
         "invalid length 14, expected struct OverlayInstance with 17 elements"},
        {R"({"overlays": [["c1", ["a", "b", "c", "d", "e"]]]})", "invalid length 5, expected struct OverlaySource with 10 elements"},
        {R"([])", "(read)"},
    };
    for (const auto& c : cases) EXPECT_EQ(outcome(parse_overlays_file(c.text)), c.error) << c.text;
}

// A failure carries more than its message: the record type and the path to the bad key. The first
// character here is good, so the path shows that the index counts list positions from 0.
TEST(OverlaysFileRecord, TheFailureNamesTheCharacterAndKey) {
    auto read = parse_overlays_file(R"({"overlays": [)" + character_text() + "," + character_text({{"opacity", "true"}}) + "]}");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.failure().record, "OverlayInstance");
    EXPECT_EQ(read.failure().path, "overlays[1].opacity");
}

// The record's own keys follow the table, but those inside the definition come out sorted:
// "states" was given first and is written last. Numbers in the definition keep their form, 1.0 and
// 2, while doubles of the record get a decimal point even when whole, as in 10.0.
TEST(OverlaysFileRecord, WritesCharactersInTableOrder) {
    OverlaysFile file = file_of([](auto& c) {
        c.countdown = Countdown{"custom", "Trip", "2026-11-20", "18:00", "once", "board", true, false, std::nullopt};
        c.source.character = json::Value::parse(R"({"states": {"walk": [1.0, 2]}, "baseSize": [64, 64], "b": null})");
    });
    EXPECT_EQ(overlays_text(file),
              "{\n"
              "  \"mode\": \"edit\",\n"
              "  \"allPaused\": false,\n"
              "  \"overlays\": [\n"
              "    {\n"
              "      \"id\": \"c1\",\n"
              "      \"source\": {\n"
              "        \"assetId\": \"seed:cat\",\n"
              "        \"slug\": \"cat\",\n"
              "        \"name\": \"Cat\",\n"
              "        \"assetType\": \"sprite\",\n"
              "        \"origin\": \"builtin\",\n"
              "        \"character\": {\n"
              "          \"b\": null,\n"
              "          \"baseSize\": [\n"
              "            64,\n"
              "            64\n"
              "          ],\n"
              "          \"states\": {\n"
              "            \"walk\": [\n"
              "              1.0,\n"
              "              2\n"
              "            ]\n"
              "          }\n"
              "        },\n"
              "        \"motionPreset\": null,\n"
              "        \"thumbnailUrl\": null,\n"
              "        \"width\": 0.0,\n"
              "        \"height\": 0.0\n"
              "      },\n"
              "      \"displayId\": \"display-0\",\n"
              "      \"x\": 10.0,\n"
              "      \"y\": 20.5,\n"
              "      \"size\": 180.0,\n"
              "      \"opacity\": 1.0,\n"
              "      \"speed\": 1.0,\n"
              "      \"mirror\": false,\n"
              "      \"paused\": false,\n"
              "      \"clickThrough\": false,\n"
              "      \"locked\": false,\n"
              "      \"alwaysOnTop\": false,\n"
              "      \"petMode\": true,\n"
              "      \"accessories\": {\n"
              "        \"head\": null\n"
              "      },\n"
              "      \"countdown\": {\n"
              "        \"preset\": \"custom\",\n"
              "        \"title\": \"Trip\",\n"
              "        \"date\": \"2026-11-20\",\n"
              "        \"time\": \"18:00\",\n"
              "        \"repeat\": \"once\",\n"
              "        \"display\": \"board\",\n"
              "        \"progress\": true,\n"
              "        \"remind\": false,\n"
              "        \"since\": null\n"
              "      },\n"
              "      \"createdAt\": \"2026-12-18T12:00:00.000+03:00\"\n"
              "    }\n"
              "  ]\n"
              "}");
    // Without a countdown there is no "countdown" key at all.
    file.overlays[0].countdown.reset();
    // Looking for accessories directly followed by createdAt proves that nothing stands between
    // them, which a search for the word alone would not.
    EXPECT_NE(overlays_text(file).find("\"accessories\": {\n        \"head\": null\n      },\n      \"createdAt\""),
              std::string::npos);
    EXPECT_EQ(overlays_text(default_overlays_file()), "{\n  \"mode\": \"edit\",\n  \"allPaused\": false,\n  \"overlays\": []\n}");
}

// The same records also arrive as command arguments, already parsed. Wrapped in an optional, a
// null gives an empty optional and not an error.
TEST(OverlaysFileRecord, ArgumentRecordsReadFromParsedValues) {
    auto none = json::read_value<std::optional<Countdown>>(nullptr);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());
    // The parsed value has kept just the later "head", so no duplicate is left to refuse.
    auto head = json::read_value<std::optional<WornAccessories>>(json::Value::parse(R"({"head": "cap", "head": "crown"})"));
    ASSERT_TRUE(head);
    EXPECT_EQ((*head)->head, "crown");
    auto source = json::read_value<OverlaySource>(json::Value::parse(R"({"assetId": "a"})"));
    EXPECT_EQ(source.error(), "missing field `slug`");
    // into_result() is called on a moved object, so `source` must not be used after this. The
    // message has to survive the conversion unchanged.
    EXPECT_EQ(std::move(source).into_result().error(), "missing field `slug`");
}

// Records made from a seeded generator: whatever the writer produces reads back equal, and
// writing that again gives the same bytes.
class RandomRecords {
public:
    // The seed fixes the whole sequence of draws, so a failing record turns up again at the same
    // step of the next run. A draw added or removed in any method changes the records that follow.
    explicit RandomRecords(std::uint64_t seed) : random(seed) {}

    // Gives every setting a drawn value, with wallpaper, wallpaper_original and birthday set about
    // half the time. A member forgotten by the writer or the reader then shows as an inequality. A
    // new setting needs a line here too, or the round trip tries it with its default alone.
    AppSettings settings() {
        AppSettings s;
        s.theme = text();
        s.theme_rev = u32();
        s.launch_at_startup = coin();
        s.fps_cap = u32();
        s.battery_saver = coin();
        s.hide_in_fullscreen = coin();
        s.hide_in_meetings = coin();
        s.hide_when_projecting = coin();
        s.mirror_ok = texts();
        s.analytics_enabled = coin();
        s.api_base_url = text();
        s.web_base_url = text();
        s.onboarding_done = coin();
        s.shortcuts = {text(), text(), text()};
        s.locale = text();
        s.window_walking = coin();
        s.character_interactions = coin();
        s.weather = text();
        s.weather_intensity = text();
        s.weather_play = coin();
        if (coin()) s.wallpaper = WallpaperPick{text(), coin(), text(), text(), maybe([&] { return u32(); })};
        s.wallpaper_restore = maybe([&] { return text(); });
        if (coin()) {
            WallpaperOriginal original{maybe([&] { return text(); }), maybe([&] { return i32(); }), {}};
            // The count is drawn once, when the loop starts, and gives 0 to 2 pairs. An empty list
            // matters, because it is left out when written.
            for (int n = pick(3); n > 0; --n) original.monitors.emplace_back(text(), text());
            s.wallpaper_original = original;
        }
        auto& b = s.break_buddy;
        b.enabled = coin();
        b.interval_min = u32();
        b.kinds = {coin(), coin(), coin()};
        b.intervals = {u32(), u32(), u32()};
        b.quiet_when_busy = coin();
        b.active_hours = {coin(), text(), text()};
        // Drops what the list holds from the start, so that the drawn list, which may be empty, is
        // the whole of it.
        b.days.clear();
        // The cast keeps the low 8 bits, so days go from 0 to 255, far beyond a week. The record
        // has to carry them all the same.
        for (int n = pick(8); n > 0; --n) b.days.push_back(static_cast<std::uint8_t>(random()));
        b.snooze_min = u32();
        b.dismiss_sec = u32();
        b.sound = coin();
        b.notify_fallback = coin();
        s.auto_update = coin();
        s.announcements = coin();
        s.pals_on_screen = coin();
        s.pals_sound = coin();
        if (coin()) s.birthday = MyBirthday{u32(), u32(), maybe([&] { return i32(); }), text()};
        s.birthday_share = coin();
        s.unlocked_accessories = texts();
        return s;
    }

    // Makes files of 0 to 3 characters. The definition of each is arbitrary JSON up to three
    // containers deep, since the record has to carry it whole without understanding it.
    OverlaysFile overlays() {
        OverlaysFile file{text(), coin(), {}};
        for (int n = pick(4); n > 0; --n) {
            OverlayInstance c;
            c.id = text();
            c.source = {text(), text(), text(), text(), text(), value(3), maybe([&] { return text(); }),
                        maybe([&] { return text(); }), number(), number()};
            c.display_id = text();
            c.x = number();
            c.y = number();
            c.size = number();
            c.opacity = number();
            c.speed = number();
            c.mirror = coin();
            c.paused = coin();
            c.click_through = coin();
            c.locked = coin();
            c.always_on_top = coin();
            c.pet_mode = coin();
            c.accessories.head = maybe([&] { return text(); });
            // Half the characters have no countdown, which exercises the case where the key is
            // left out.
            if (coin()) {
                c.countdown = Countdown{text(), maybe([&] { return text(); }), text(), text(), text(), text(),
                                        coin(), coin(), maybe([&] { return text(); })};
            }
            c.created_at = text();
            file.overlays.push_back(std::move(c));
        }
        return file;
    }

private:
    bool coin() { return random() % 2 == 0; }
    // A number from 0 to below - 1. `below` must be greater than 0, because it is the divisor.
    int pick(int below) { return static_cast<int>(random() % static_cast<std::uint64_t>(below)); }
    // About half the numbers are below 100 and the rest are spread over the full range, so short
    // and ten-digit forms both occur often.
    std::uint32_t u32() { return coin() ? static_cast<std::uint32_t>(random()) : static_cast<std::uint32_t>(pick(100)); }
    // Keeps the low 32 bits, which gives negative numbers about half the time.
    std::int32_t i32() { return static_cast<std::int32_t>(random()); }
    // `make` is a function and not a value so that it runs only when a value is wanted; an empty
    // result then costs one draw and no more.
    template <typename F>
    auto maybe(F make) -> std::optional<decltype(make())> {
        if (coin()) return std::nullopt;
        return make();
    }
    // Strings of 0 to 9 pieces, chosen for what can go wrong in JSON: quotes, backslashes and
    // control characters that need escaping, brackets and commas that mean something outside a
    // string, and characters of several bytes. Drawing whole pieces keeps the result valid UTF-8.
    std::string text() {
        static const char* const kPieces[] = {"a", "Z", " ", "\"", "\\", "/", "\n", "\t", "\x01", "\x1f", "\x7f",
                                              "ç", "ğ", "🐱", "\u2028", "{", "]", ":", ","};
        std::string out;
        for (int n = pick(10); n > 0; --n) out += kPieces[pick(std::size(kPieces))];
        return out;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (int n = pick(4); n > 0; --n) out.push_back(text());
        return out;
    }
    // Mixes four kinds of double: whole numbers from -1000 to 999, which need a decimal point
    // added, large ones within roughly 9.5e12 of zero, exact eighths up to 124.875, and arbitrary
    // bit patterns.
    double number() {
        switch (pick(4)) {
            case 0: return pick(2000) - 1000;
            case 1: return (static_cast<double>(random()) / 1e6) - 9e12;
            case 2: return pick(1000) / 8.0;
            default: {
                double value;
                // Random bits can spell an infinity or NaN. JSON has no form for them, so the draw
                // is repeated until the value is finite.
                do {
                    const std::uint64_t bits = random();
                    std::memcpy(&value, &bits, sizeof value);
                } while (!std::isfinite(value));
                return value;
            }
        }
    }
    json::Value value(int depth) {
        // With no depth left, only the six simple kinds can be chosen, which ends the recursion.
        // From value(3), containers nest at most three deep.
        switch (pick(depth > 0 ? 8 : 6)) {
            case 0: return nullptr;
            case 1: return coin();
            case 2: return static_cast<std::int64_t>(random());
            // Signed and unsigned integers are drawn separately, so negative values and values
            // above the signed limit both occur.
            case 3: return static_cast<std::uint64_t>(random());
            case 4: return number();
            case 5: return text();
            case 6: {
                json::Value array = json::Value::array();
                for (int n = pick(4); n > 0; --n) array.push_back(value(depth - 1));
                return array;
            }
            default: {
                json::Value object = json::Value::object();
                // Two equal names leave one member, so the object may be smaller than the number
                // drawn. An empty name is possible as well.
                for (int n = pick(4); n > 0; --n) object[text()] = value(depth - 1);
                return object;
            }
        }
    }
    std::mt19937_64 random;
};

// Compares records and bytes, as either alone can miss something: -0.0 and 0.0 are equal as
// doubles but differ when written. The pretty and the compact form are checked separately. An
// ASSERT here leaves this function only, so the caller has to ask whether anything failed.
template <typename T>
void expect_round_trip(const T& record) {
    const std::string pretty = json::write_pretty(record);
    auto back = json::read_text<T>(pretty);
    ASSERT_TRUE(back) << back.failure().describe() << "\n" << pretty;
    EXPECT_EQ(*back, record) << pretty;
    EXPECT_EQ(json::write_pretty(*back), pretty);

    const std::string compact = json::write_compact(record);
    auto from_compact = json::read_text<T>(compact);
    ASSERT_TRUE(from_compact) << from_compact.error();
    EXPECT_EQ(json::write_compact(*from_compact), compact);
    EXPECT_EQ(*from_compact, record);
}

TEST(RecordRoundTrip, WhatIsWrittenReadsBackEqualAndWritesTheSameBytes) {
    // Both kinds of record are drawn from one generator, so swapping the two calls in the loop
    // would change every record after the first.
    RandomRecords make(0x7B1E5EEDULL);
    for (int i = 0; i < 300; ++i) {
        expect_round_trip(make.settings());
        expect_round_trip(make.overlays());
        // Stops after the first pair that fails; otherwise one broken rule could print hundreds of
        // long records.
        if (::testing::Test::HasFailure()) return;
    }
}

// Damaged files: a few bytes deleted, inserted or replaced. The reader must either read the
// text (and then what it read writes and reads back the same) or say why not; it never reads
// past the text or the tape.
TEST(RecordRoundTrip, DamagedTextsReadOrFailWithAMessage) {
    RandomRecords make(20261218);
    // The damage has a generator of its own, so a different number of edits doesn't change which
    // records are made.
    std::mt19937_64 random(42);
    // Mostly bytes with a meaning in JSON: brackets, number characters and the letters of its
    // literals, so that an edit often gives something close to valid. The last three are the two
    // halves of "ç", which may be inserted singly, and 0xFF, which no UTF-8 text contains.
    const char kBytes[] = "{}[]\",:0123456789.eE+-tfnul \n\\\xC3\xA7\xFF";
    for (int i = 0; i < 200; ++i) {
        // Odd rounds take settings and even ones overlays. The same test below picks the reader,
        // so the two conditions have to stay alike.
        std::string text = i % 2 ? settings_text(make.settings()) : overlays_text(make.overlays());
        // Makes one to three edits. The check for an empty text matters because the position is
        // drawn modulo its size, and a deletion may have removed everything.
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0 && !text.empty(); --edits) {
            const std::size_t at = random() % text.size();
            // The subtraction leaves out the string's closing zero byte.
            const char byte = kBytes[random() % (sizeof kBytes - 1)];
            switch (random() % 3) {
                // Removes 1 to 4 bytes; near the end erase() stops at the last byte, so no further
                // check is needed.
                case 0: text.erase(at, 1 + random() % 4); break;
                case 1: text.insert(at, 1, byte); break;
                default: text[at] = byte; break;
            }
        }
        if (i % 2) {
            auto read = parse_app_settings(text);
            if (read) {
                // Damage can leave a readable text, such as one with a changed digit, so success
                // is allowed. What was read must then survive being written and read again.
                EXPECT_EQ(parse_app_settings(settings_text(*read)).value(), *read);
            } else {
                // The damage is random, so the test can't know which message to expect and asks
                // only that there is one.
                EXPECT_FALSE(read.error().empty());
            }
        } else {
            auto read = parse_overlays_file(text);
            if (read) {
                // Compares written texts here, not records: the first writing must equal the one
                // made after reading it back.
                EXPECT_EQ(overlays_text(parse_overlays_file(overlays_text(*read)).value()), overlays_text(*read));
            } else {
                EXPECT_FALSE(read.error().empty());
            }
        }
    }
}

}  // namespace
}  // namespace tumbleby
