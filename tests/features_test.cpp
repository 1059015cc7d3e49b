// Feature flags: the lookup, the reading of the service's answer, and the refresh against the
// fake web service on a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "features/flags.h"
#include "store/loading.h"
#include "support/online_fixture.h"

namespace tumbleby {
namespace {

using json::Value;
using store::StoreKey;
using test_support::OnlineFixture;

// Drives refresh_flags through an app whose neighbour hooks are swapped for counters, so a test
// can tell apart what was sent, which flags are in force, which stores asked to be saved and
// whether the stages were disturbed. A refresh test builds a Refresh, gives the fake service a
// route for /api/v1/flags, calls refresh and compares the results. Reading saves_requested empties
// it, so a test reads it once beforehand to start from nothing. The lookup and parsing tests need
// no app and call plain functions.
constexpr const char* kUnreachableLine = "flags: API unreachable, using cached/default flags";

TEST(FlagLookup, OnlyAStoredFalseSwitchesAFlagOff) {
    // A flag that is not stored has no value yet counts as on; flag_value is what tells a missing
    // flag from a stored true.
    const FeatureFlags flags{{"off", false}, {"on", true}};
    EXPECT_EQ(features::flag_value(flags, "off"), false);
    EXPECT_EQ(features::flag_value(flags, "missing"), std::nullopt);
    EXPECT_FALSE(features::flag_on(flags, "off"));
    EXPECT_TRUE(features::flag_on(flags, "on"));
    EXPECT_TRUE(features::flag_on(flags, "missing"));
}

TEST(FlagAnswer, OnlyTheBooleanMembersOfAFlagsObjectAreTaken) {
    struct Case {
        std::string body;
        std::optional<FeatureFlags> taken;
    };
    // nullopt means the answer is refused as a whole, an empty map that it was understood but held
    // nothing usable. Of a repeated name the last value counts: "a" given as true and then false
    // is taken as false.
    const std::vector<Case> cases = {
        {R"({"flags":{"weather_enabled":false,"brand_new":true}})", FeatureFlags{{"brand_new", true}, {"weather_enabled", false}}},
        {R"({"flags":{"a":"false","b":0,"c":null,"d":[false],"e":{"x":false}}})", FeatureFlags{}},
        {R"({"flags":{"a":true,"a":false},"other":1})", FeatureFlags{{"a", false}}},
        {R"({"flags":{}})", FeatureFlags{}},
        {R"({"flags":[{"a":true}]})", std::nullopt},
        {R"({"flags":null})", std::nullopt},
        {R"({})", std::nullopt},
        {R"([{"flags":{"a":true}}])", std::nullopt},
        {R"({"flags":{"a":true}} trailing)", std::nullopt},
        {"<html>busy</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(features::read_flags_answer(c.body), c.taken) << c.body;
}

struct Refresh : OnlineFixture {
    Refresh() {
        // The hooks capture this, so the fixture has to stay where it was built; a copy would
        // count into the original.
        app.neighbours.sync_stages = [this](App&) { ++stage_syncs; };
        app.neighbours.push_stage_update = [this](App&) { ++stage_updates; };
        // With the weather already off, a flag that switches it off would change nothing and the
        // counters would stay at zero.
        core().lock_state()->settings.weather = "auto";
    }
    // Runs one refresh and answers what it logged.
    std::string refresh() {
        ::testing::internal::CaptureStderr();
        features::refresh_flags(app);
        return ::testing::internal::GetCapturedStderr();
    }
    FeatureFlags flags() { return core().lock_state()->flags; }

    int stage_syncs = 0;
    int stage_updates = 0;
};

TEST(FlagRefresh, AnAnswerMergesOverTheDefaultsSavesAndTurnsTheWeatherOffAtOnce) {
    Refresh f;
    // Drops whatever was asked to be saved before the refresh under test.
    f.saves_requested();
    f.service->add_route({{"path", "/api/v1/flags"},
                          {"body", {{"flags", {{"weather_enabled", false}, {"social_enabled", true},
                                               {"scenes_enabled", "no"}, {"ai_generation_enabled", 1}}}}}});
    const std::string logged = f.refresh();

    const auto sent = f.service->requests("/api/v1/flags");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "GET");
    EXPECT_EQ(sent[0]["headers"]["x-tumbleby-install"], f.core().lock_state()->install.install_id);
    EXPECT_FALSE(sent[0]["headers"].contains("authorization"));

    // Starts from the defaults because an answer is merged, not swapped in: the text given for
    // scenes_enabled and the number for ai_generation_enabled are passed over, and both keep their
    // default.
    FeatureFlags expected = feature_flag_defaults();
    expected["weather_enabled"] = false;
    expected["social_enabled"] = true;
    EXPECT_EQ(f.flags(), expected);
    EXPECT_EQ(f.saves_requested(), std::vector{StoreKey::flags});
    EXPECT_EQ(f.stage_syncs, 1);
    EXPECT_EQ(f.stage_updates, 1);
    EXPECT_THAT(logged, ::testing::HasSubstr("flags refreshed"));

    // The same answer again changes nothing in force: saved and logged, the stages left alone.
    EXPECT_THAT(f.refresh(), ::testing::HasSubstr("flags refreshed"));
    EXPECT_EQ(f.flags(), expected);
    EXPECT_EQ(f.saves_requested(), std::vector{StoreKey::flags});
    EXPECT_EQ(f.stage_syncs, 1);

    // What was saved comes back on the next start, names outside the defaults included.
    f.core().save_store(StoreKey::flags);
    auto reloaded = store::init_storage(f.dir.path(), "1.2.3", f.clock, &f.services.credentials());
    EXPECT_EQ(reloaded.records.flags, expected);
}

TEST(FlagRefresh, AWeatherSettingOfOffIsNotChangedByTheFlag) {
    Refresh f;
    // The flag is still stored, but the weather is off before and after, so neither hook has a
    // reason to run.
    f.core().lock_state()->settings.weather = "off";
    f.service->add_route({{"path", "/api/v1/flags"}, {"body", {{"flags", {{"weather_enabled", false}}}}}});
    f.refresh();
    EXPECT_FALSE(f.flags().at("weather_enabled"));
    EXPECT_EQ(f.stage_syncs, 0);
    EXPECT_EQ(f.stage_updates, 0);
}

TEST(FlagRefresh, ABadAnswerOrNoAnswerKeepsTheLastGoodFlags) {
    struct Case {
        std::string name;
        Value route;  // see answer_with
        bool logs_unreachable;
    };
    // The 503 carries well-formed flags, so a good body must not make up for a bad status. The
    // redirect and the refused address end without an answer, and those alone log the unreachable
    // line.
    const std::vector<Case> cases = {
        {"status 503", {{"status", 503}, {"body", {{"flags", {{"scenes_enabled", false}}}}}}, false},
        {"status 304", {{"status", 304}}, false},
        {"not JSON", {{"body", "{\"flags\":{\"scenes_enabled\":false}"}}, false},
        {"flags array", {{"body", {{"flags", Value::array({false})}}}}, false},
        {"empty object", {{"body", Value::object()}}, false},
        {"redirect to http", {{"redirect", "http://api.tumbleby.test/api/v1/flags"}}, true},
        {"refused address", Value(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Refresh f;
        // Meant for one request, so that the second refresh meets the case's own route.
        f.service->add_route({{"path", "/api/v1/flags"}, {"body", {{"flags", {{"brand_new", true}}}}}, {"times", 1}});
        f.refresh();
        const FeatureFlags good = f.flags();
        ASSERT_TRUE(good.at("brand_new"));
        f.saves_requested();
        f.stage_syncs = 0;

        f.answer_with("/api/v1/flags", c.route);
        const std::string logged = f.refresh();
        EXPECT_EQ(f.flags(), good);
        EXPECT_TRUE(f.saves_requested().empty());
        EXPECT_EQ(f.stage_syncs, 0);
        EXPECT_THAT(logged, ::testing::Not(::testing::HasSubstr("flags refreshed")));
        // Compares two truths, so a missing line and a line too many both fail.
        EXPECT_EQ(logged.find(kUnreachableLine) != std::string::npos, c.logs_unreachable) << logged;
    }
}

TEST(FlagRefresh, NothingIsSentWithoutAClient) {
    Refresh f;
    // Without a client the refresh leaves the flags as they were, here still the defaults.
    f.app.http.reset();
    f.refresh();
    EXPECT_EQ(f.requests_to("/api/v1/flags"), 0u);
    EXPECT_EQ(f.flags(), feature_flag_defaults());
}

}  // namespace
}  // namespace tumbleby
