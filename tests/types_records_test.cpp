/*
 * Checks how JSON text becomes the program's records and back: which keys may be missing, what
 * null means for a key, and the exact message when a value is refused. Text takes one of two
 * routes: argument() parses it into a json::Value and reads the record from that, while
 * json::read_text reads the record straight from the text, as for stored files.
 * expect_rejections() sends a table of bad texts down either route and compares the messages word
 * for word. The tests share no state, so they can run in any order.
 */
#include "base/json/json.h"
#include "types/overlay_args.h"
#include "types/reminders.h"
#include "types/settings_patch.h"
#include "types/stored_records.h"

#include <gtest/gtest.h>

namespace tumbleby {
namespace {

// Decodes `text` as a command argument would arrive: parsed first, then read as the record.
template <typename T>
json::Decoded<T> argument(std::string_view text) {
    // The text must be well-formed JSON, since the value is dereferenced below. A syntax error
    // counts as a mistake in the test, not as a rejection by the record.
    auto value = json::parse_value(text);
    EXPECT_TRUE(value.ok()) << text;
    return json::read_value<T>(*value);
}

// A text that must be refused and the complete message expected for it.
struct Rejection {
    const char* text;
    const char* message;
};

// `as_argument` picks the route: true goes through argument(), false through json::read_text. The
// choice matters for repeated keys, which are refused on the direct route. A text that is read
// after all ends this helper at the ASSERT, so later cases of the table don't run, but the calling
// test goes on.
template <typename T>
void expect_rejections(std::initializer_list<Rejection> cases, bool as_argument = true) {
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = as_argument ? argument<T>(c.text) : json::read_text<T>(c.text);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), c.message);
    }
}

// The birthday is an optional inside an optional. An empty outer one means the key was absent, and
// a set outer one with an empty inner one means null, which removes the birthday. Theme and
// breakBuddy have one level, so for them null and absent look the same.
TEST(SettingsPatch, AbsentAndNullChangeNothingButBirthdayNullRemoves) {
    auto empty = argument<SettingsPatch>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->theme || empty->break_buddy || empty->birthday);

    auto nulls = argument<SettingsPatch>(R"({"theme":null,"breakBuddy":null,"birthday":null})");
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->theme || nulls->break_buddy);
    ASSERT_TRUE(nulls->birthday.has_value());
    EXPECT_FALSE(nulls->birthday->has_value()) << "null removes the birthday";

    auto birthday = argument<SettingsPatch>(R"({"birthday":{"month":2,"day":29},"locale":"en","x":[1]})");
    ASSERT_TRUE(birthday.ok());
    // The first star unwraps the decoded patch's optional, the second the birthday that was given.
    // The unknown key "x" in the text is skipped.
    EXPECT_EQ(**birthday->birthday, (MyBirthday{2, 29, std::nullopt, ""}));
    EXPECT_EQ(birthday->locale, "en");

    // An empty object is still a birthday, with month 0 and day 0: reading doesn't check that the
    // date exists.
    auto no_keys = argument<SettingsPatch>(R"({"birthday":{}})");
    ASSERT_TRUE(no_keys.ok());
    EXPECT_EQ(**no_keys->birthday, (MyBirthday{0, 0, std::nullopt, ""}));

    // Reading a patch checks types, not sensible ranges. A cap of 59.5, a dismiss time of -3 and
    // day 9 all pass, and the days keep the order given. A null inside activeHours leaves that one
    // member unset.
    auto numbers = argument<SettingsPatch>(
        R"({"fpsCap":59.5,"breakBuddy":{"dismissSec":-3,"days":[9,1],"activeHours":{"from":null,"to":"10:00"}}})");
    ASSERT_TRUE(numbers.ok());
    EXPECT_EQ(numbers->fps_cap, 59.5);
    EXPECT_EQ(numbers->break_buddy->dismiss_sec, -3);
    EXPECT_EQ(numbers->break_buddy->days, (std::vector<std::uint8_t>{9, 1}));
    EXPECT_FALSE(numbers->break_buddy->active_hours->from.has_value());
    EXPECT_EQ(numbers->break_buddy->active_hours->to, "10:00");
}

// One wrong value anywhere refuses the patch as a whole. The wording depends on the kind of
// mismatch: 256 and -1 are integers outside u8 and give "invalid value", while 2.5 is no integer
// and gives "invalid type". A null name inside a birthday is refused, although a null birthday is
// accepted.
TEST(SettingsPatch, WrongTypesRejectTheWholePatch) {
    expect_rejections<SettingsPatch>({
        {R"({"fpsCap":"60"})", "invalid type: string \"60\", expected f64"},
        {R"({"birthday":{"month":2,"day":3,"name":null}})", "invalid type: null, expected a string"},
        {R"({"birthday":"soon"})", "invalid type: string \"soon\", expected struct MyBirthday"},
        {R"({"breakBuddy":{"days":[256]}})", "invalid value: integer `256`, expected u8"},
        {R"({"breakBuddy":{"days":[-1]}})", "invalid value: integer `-1`, expected u8"},
        {R"({"breakBuddy":{"days":[2.5]}})", "invalid type: floating point `2.5`, expected u8"},
        {R"({"unlockedAccessories":["crown",1]})", "invalid type: integer `1`, expected a string"},
        {R"(null)", "invalid type: null, expected struct SettingsPatch"},
        {R"("x")", "invalid type: string \"x\", expected struct SettingsPatch"},
        {R"(5)", "invalid type: integer `5`, expected struct SettingsPatch"},
        {R"(true)", "invalid type: boolean `true`, expected struct SettingsPatch"},
        {R"({"shortcuts":[1]})", "invalid type: integer `1`, expected a string"},
    });
}

// As with the birthday, the countdown keeps absent and null apart, so a page can take a countdown
// off. The other keys tried here treat null as no change, and "id" is skipped.
TEST(OverlayPatch, CountdownNullRemovesWhileOtherNullsChangeNothing) {
    auto empty = argument<OverlayPatch>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->countdown.has_value());

    auto nulls = argument<OverlayPatch>(R"({"x":null,"mirror":null,"accessories":null,"id":"ignored"})");
    ASSERT_TRUE(nulls.ok());
    EXPECT_FALSE(nulls->x || nulls->mirror || nulls->accessories || nulls->countdown);

    auto removal = argument<OverlayPatch>(R"({"countdown":null})");
    ASSERT_TRUE(removal.ok());
    ASSERT_TRUE(removal->countdown.has_value());
    EXPECT_FALSE(removal->countdown->has_value());

    // An empty object and a null head both give a set but empty WornAccessories, which takes the
    // hat off. That differs from "accessories": null above, which leaves the patch member unset.
    for (const char* hat_off : {R"({"accessories":{}})", R"({"accessories":{"head":null}})"}) {
        auto patch = argument<OverlayPatch>(hat_off);
        ASSERT_TRUE(patch.ok());
        EXPECT_EQ(patch->accessories, WornAccessories{});
    }
    expect_rejections<OverlayPatch>({{R"({"opacity":"0.5"})", "invalid type: string \"0.5\", expected f64"}});
}

// A member without surrounding braces, so that tests can join it with others into one object.
// "character" is null but present.
constexpr const char* kSource =
    R"("source":{"assetId":"seed:cat","slug":"cat","name":"Cat","assetType":"svg","origin":"builtin","character":null})";

// Any string is accepted as a name, "somewhere" included, and a point may carry extra keys such as
// "z". A null position reads as no position.
TEST(AddOverlayInput, PositionIsANameOrAPoint) {
    struct Case {
        const char* position;
        std::optional<PositionInput> expected;
    };
    const Case cases[] = {
        {R"("center")", PositionInput{std::string("center")}},
        {R"("somewhere")", PositionInput{std::string("somewhere")}},
        {R"({"x":10,"y":20,"z":1})", PositionInput{Point{10, 20}}},
        {R"(null)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        auto input = argument<AddOverlayInput>(std::string("{") + kSource + R"(,"position":)" + c.position + "}");
        ASSERT_TRUE(input.ok()) << input.error();
        EXPECT_EQ(input->position, c.expected);
    }
    const std::string prefix = std::string("{") + kSource + R"(,"position":)";
    // None of these fits a name or a point: the first lacks "y" and the last has a string for "x".
    // The message is the same for all five, because it says that no variant matched and not why.
    for (const char* bad : {R"({"x":10})", "5", "true", "[1]", R"({"x":"1","y":2})"}) {
        SCOPED_TRACE(bad);
        auto input = argument<AddOverlayInput>(prefix + bad + "}");
        ASSERT_FALSE(input.ok());
        EXPECT_EQ(input.error(), "data did not match any variant of untagged enum PositionInput");
    }
    expect_rejections<AddOverlayInput>({{R"({"displayId":"display-1"})", "missing field `source`"}});
}

// Without "height" the whole list is refused, while an empty list is fine. A negative x is an
// ordinary value.
TEST(HitRect, EveryKeyIsRequired) {
    auto rects = argument<std::vector<HitRect>>(R"([{"id":"ui:menu","x":-5,"y":0,"width":10,"height":4}])");
    ASSERT_TRUE(rects.ok());
    EXPECT_EQ(rects->front(), (HitRect{"ui:menu", -5, 0, 10, 4}));
    EXPECT_TRUE(argument<std::vector<HitRect>>("[]").ok());
    expect_rejections<std::vector<HitRect>>({{R"([{"id":"a","x":0,"y":0,"width":1}])", "missing field `height`"}});
}

// Keys missing from a stored reminder take their values from default_custom_reminder(), so a file
// with just an id and a title still gives a complete reminder.
TEST(Reminders, MissingKeysTakeTheDefaultReminder) {
    auto file = json::read_text<RemindersFile>(R"({"reminders":[{"id":"r1","title":"Tea","lastFiredAt":null}]})");
    ASSERT_TRUE(file.ok()) << file.error();
    CustomReminder expected = default_custom_reminder();
    expected.id = "r1";
    expected.title = "Tea";
    EXPECT_EQ(file->reminders.front(), expected);
    EXPECT_EQ(file->stats, ReminderStats{});
    EXPECT_EQ(json::write_pretty(file->reminders.front()),
              "{\n  \"id\": \"r1\",\n  \"title\": \"Tea\",\n  \"message\": \"\",\n  \"emoji\": \"\u23F0\",\n"
              "  \"enabled\": true,\n  \"schedule\": {\n    \"kind\": \"interval\",\n    \"everyMin\": 60,\n"
              "    \"time\": \"09:00\",\n    \"days\": [\n      1,\n      2,\n      3,\n      4,\n      5\n    ],\n"
              "    \"at\": \"\"\n  },\n  \"activeHoursOnly\": false,\n  \"leadMin\": 0,\n  \"important\": false,\n"
              "  \"skipNext\": false,\n  \"createdAt\": \"\",\n  \"lastFiredAt\": null,\n  \"snoozeUntil\": null,\n"
              "  \"nextAt\": null\n}");
    // A schedule read on its own fills in the same time and days, even for another kind.
    auto daily = json::read_text<ReminderSchedule>(R"({"kind":"daily"})");
    ASSERT_TRUE(daily.ok());
    EXPECT_EQ(daily->time, "09:00");
    EXPECT_EQ(daily->days, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    // Day 7 is read because the limit here is that of u8, not of a week.
    EXPECT_TRUE(json::read_text<RemindersFile>(R"({"reminders":[{"schedule":{"days":[7]}}]})").ok());
}

// These go down the direct route, which is why the repeated "id" is refused. 4294967296 is one
// more than u32 can hold; 1.5 fails by its type instead.
TEST(Reminders, OneBadValueMakesTheFileUnreadable) {
    expect_rejections<RemindersFile>(
        {
            {R"({"history":[{"ts":"t","id":"i","title":"x","emoji":"e"}]})", "missing field `action`"},
            {R"({"reminders":[{"leadMin":-1}]})", "invalid value: integer `-1`, expected u32"},
            {R"({"reminders":[{"leadMin":4294967296}]})", "invalid value: integer `4294967296`, expected u32"},
            {R"({"reminders":[{"leadMin":1.5}]})", "invalid type: floating point `1.5`, expected u32"},
            {R"({"reminders":[{"schedule":{"days":[256]}}]})", "invalid value: integer `256`, expected u8"},
            {R"({"reminders":[{"enabled":"yes"}]})", "invalid type: string \"yes\", expected a boolean"},
            {R"({"reminders":[{"title":null}]})", "invalid type: null, expected a string"},
            {R"({"reminders":[{"id":"a","id":"b"}]})", "duplicate field `id`"},
        },
        false);
}

// Both keys must be there, but the schedule may be an empty object and then equals the default
// one. The emoji is left empty here, unlike in a stored reminder, where a missing emoji becomes
// the clock.
TEST(Reminders, InputNeedsATitleAndASchedule) {
    expect_rejections<ReminderInput>({
        {R"({"title":"x"})", "missing field `schedule`"},
        {R"({"schedule":{}})", "missing field `title`"},
    });
    auto input = argument<ReminderInput>(R"({"title":"x","schedule":{}})");
    ASSERT_TRUE(input.ok());
    EXPECT_EQ(input->schedule, ReminderSchedule{});
    EXPECT_EQ(input->emoji, "");
}

TEST(StoredRecords, ReadTheirDefaultsAndRefuseWrongTypes) {
    auto install = json::read_text<InstallFile>("{}");
    ASSERT_TRUE(install.ok());
    EXPECT_EQ(*install, InstallFile{});

    // The final `true` in the expected record is a default, since the text has no key for it.
    auto account = json::read_text<AccountState>(R"({"token":null,"userId":"u1"})");
    ASSERT_TRUE(account.ok());
    EXPECT_EQ(*account, (AccountState{std::nullopt, "u1", std::nullopt, std::nullopt, true}));

    // A null user id is read as none, but the token has to be present, as the rejection further
    // down shows. Writing puts userId first, whatever the order in the text was.
    auto stored = json::read_text<Stored>(R"({"token":"t","userId":null})");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(*stored, (Stored{std::nullopt, "t"}));
    EXPECT_EQ(json::write_compact(Stored{"u1", "t"}), R"({"userId":"u1","token":"t"})");

    // Whole numbers are accepted for width and height and written back as 1.0 and 2.0, while
    // fileSize stays an integer. The three keys missing from the text are written as null.
    auto asset = json::read_text<LocalAsset>(
        R"({"id":"a","name":"n","path":"/p","assetType":"gif","fileSize":3,"width":1,"height":2,"createdAt":"c"})");
    ASSERT_TRUE(asset.ok());
    EXPECT_EQ(json::write_compact(*asset),
              R"({"id":"a","name":"n","path":"/p","assetType":"gif","fileSize":3,"width":1.0,"height":2.0,)"
              R"("motionPreset":null,"frames":null,"fps":null,"createdAt":"c"})");

    // A null body reads as an empty string and is written as "", not as null. A missing title, by
    // contrast, is refused below.
    auto announcement = json::read_text<Announcement>(R"({"id":"a","title":"t","body":null})");
    ASSERT_TRUE(announcement.ok());
    EXPECT_EQ(json::write_compact(*announcement),
              R"({"id":"a","title":"t","body":"","emoji":null,"ctaLabel":null,"ctaTarget":null,)"
              R"("imageUrl":null,"startsAt":"","endsAt":null,"priority":0})");

    // Flags are written in the order of their names, not in the order they were given.
    FeatureFlags flags{{"zeta", true}, {"alpha", false}};
    EXPECT_EQ(json::write_pretty(flags), "{\n  \"alpha\": false,\n  \"zeta\": true\n}");
    EXPECT_EQ(json::write_pretty(FeatureFlags{}), "{}");
    EXPECT_EQ(json::write_pretty(std::vector<LocalAsset>{}), "[]");

    auto events = json::read_text<AnalyticsEvents>(R"([{"ts":"1","name":"x"}])");
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(json::write_compact(*events), R"([{"name":"x","ts":"1"}])");

    // 3.0 is refused for a u64 although its value is whole: the decimal point makes it a floating
    // point number.
    expect_rejections<InstallFile>({{R"({"launches":3.0})", "invalid type: floating point `3.0`, expected u64"},
                                    {R"({"launches":-1})", "invalid value: integer `-1`, expected u64"}},
                                   false);
    expect_rejections<AccountState>({{R"({"isAnonymous":null})", "invalid type: null, expected a boolean"}}, false);
    expect_rejections<Stored>({{R"({"userId":"u1"})", "missing field `token`"}}, false);
    expect_rejections<Announcement>({{R"({"id":"a"})", "missing field `title`"},
                                     {R"({"id":"a","title":"t","priority":-1})",
                                      "invalid value: integer `-1`, expected u32"}},
                                    false);
    expect_rejections<FeatureFlags>({{R"({"a":1})", "invalid type: integer `1`, expected a boolean"}}, false);
    expect_rejections<std::vector<LocalAsset>>(
        {{R"([{"id":"a","name":"n","path":"/p","assetType":"gif","width":1,"height":2,"createdAt":"c"}])",
          "missing field `fileSize`"}},
        false);
}

// Null removes the motion preset, since that member has the two levels a birthday has in
// SettingsPatch; a null name changes nothing.
TEST(LocalAssetPatch, MotionPresetNullRemovesIt) {
    auto removal = argument<LocalAssetPatch>(R"({"motionPreset":null,"name":null})");
    ASSERT_TRUE(removal.ok());
    EXPECT_FALSE(removal->name.has_value());
    ASSERT_TRUE(removal->motion_preset.has_value());
    EXPECT_FALSE(removal->motion_preset->has_value());
    auto empty = argument<LocalAssetPatch>("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_FALSE(empty->motion_preset.has_value());
}

// The largest double is about 1.8e308, so 1e400 must fail the read instead of turning into
// infinity.
TEST(Numbers, TheReaderRefusesWhatADoubleCannotHold) {
    auto asset = json::read_text<std::vector<LocalAsset>>(
        R"([{"id":"a","name":"n","path":"/p","assetType":"gif","fileSize":3,"width":1e400,"height":2,"createdAt":"c"}])");
    EXPECT_FALSE(asset.ok());
}

}  // namespace
}  // namespace tumbleby
