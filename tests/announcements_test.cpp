// Announcements: which are shown, the service's answer, the capped lists, the bubble and its
// gates on the fake desktop, the answers with their calls to action, and the fetches at start
// and on the housekeeping loop against the fake web service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics/startup_network.h"
#include "announcements/announcements.h"
#include "announcements/rules.h"
#include "base/time_format.h"
#include "core/hub.h"
#include "stage/host.h"
#include "support/online_fixture.h"
#include "support/stage_world.h"

namespace tumbleby::announcements {
namespace {

using json::Value;
using std::chrono::hours;
using std::chrono::seconds;

constexpr std::string_view kPath = "/api/v1/announcements";

// Without ends_at the announcement has no end. The body and the call to action stay unset, so
// tests add just the fields they are about.
Announcement item(std::string id, std::optional<std::string> ends_at = std::nullopt) {
    Announcement a;
    a.id = std::move(id);
    a.title = "Title " + a.id;
    a.ends_at = std::move(ends_at);
    return a;
}

std::vector<std::string> ids(const std::vector<Announcement>& list) {
    std::vector<std::string> out;
    for (const auto& a : list) out.push_back(a.id);
    return out;
}

// The text must be a valid RFC 3339 instant, because the result is used without a check. It is
// meant for literals in the tests.
WallTime at(std::string_view text) { return *parse_rfc3339(text); }

TEST(AnnouncementRules, ShownAreTheUnseenOnesThatHaveNotEnded) {
    const WallTime now = at("2026-06-01T12:00:00Z");
    // "now" ends at exactly the current time and already counts as ended, while "word" has an end
    // that cannot be read and is treated as having none. The survivors keep the order of the list.
    const std::vector<Announcement> list = {
        item("open"), item("ended", "2026-06-01T11:00:00Z"), item("later", "2026-06-01T13:00:00Z"),
        item("word", "soon"), item("seen"), item("now", "2026-06-01T12:00:00Z"),
    };
    AnnouncementsFile file;
    file.seen = {"seen"};
    file.bubbled = {"open"};  // a dismissed bubble keeps the banner
    EXPECT_THAT(ids(active_announcements(list, file, true, now)), testing::ElementsAre("open", "later", "word"));
    // With the third argument false nothing is shown, whatever the list holds.
    EXPECT_TRUE(active_announcements(list, file, false, now).empty());
}

TEST(AnnouncementRules, AnAnswerWithOneBadItemGivesAnEmptyListAndTextThatIsNotJsonGivesNone) {
    struct Case {
        std::string body;
        std::optional<std::vector<std::string>> ids;
    };
    // The two kinds of failure differ for the caller: nullopt means there was no JSON to read, so
    // an old list can be kept, while an empty list is a real result that replaces it. Null for an
    // optional field and unknown fields are accepted; a missing title, a wrong type, a negative or
    // fractional priority and a repeated key each spoil the whole answer, even when the other
    // items are good.
    const std::vector<Case> cases = {
        {R"({"items":[{"id":"a","title":"A","body":null,"priority":3,"extra":{"x":1}},{"id":"b","title":"B"}]})",
         std::vector<std::string>{"a", "b"}},
        {R"({"items":[]})", std::vector<std::string>{}},
        {R"({"items":[{"id":"a","title":"A"},{"id":"b"}]})", std::vector<std::string>{}},
        {R"({"items":[{"id":"a","title":7}]})", std::vector<std::string>{}},
        {R"({"items":[{"id":"a","title":"A","priority":-1}]})", std::vector<std::string>{}},
        {R"({"items":[{"id":"a","title":"A","priority":1.5}]})", std::vector<std::string>{}},
        {R"({"items":[{"id":"a","id":"b","title":"A"}]})", std::vector<std::string>{}},
        {R"({"items":{}})", std::vector<std::string>{}},
        {R"({"list":[]})", std::vector<std::string>{}},
        {R"([])", std::vector<std::string>{}},
        {R"(<html>)", std::nullopt},
        {R"({"items":[)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = read_announcements_answer(c.body);
        // Both sides must agree on having a value before either is dereferenced below, so a
        // mismatch has to end the test here.
        ASSERT_EQ(read.has_value(), c.ids.has_value()) << c.body;
        if (read) {
            EXPECT_EQ(ids(*read), *c.ids) << c.body;
        }
    }
    // Explicit nulls must read the same as absent fields: imageUrl is present in the text but
    // gives no value.
    const auto kept = read_announcements_answer(
        R"({"items":[{"id":"a","title":"A","emoji":"🎉","ctaLabel":"Go","ctaTarget":"route:pals","imageUrl":null,"endsAt":null}]})");
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ((*kept)[0].emoji, "🎉");
    EXPECT_EQ((*kept)[0].cta_target, "route:pals");
    EXPECT_FALSE((*kept)[0].image_url);
}

TEST(AnnouncementRules, IdListsKeepTheNewest200WithoutRepeats) {
    std::vector<std::string> list;
    for (int i = 0; i < 200; ++i) push_unique_capped(list, "id" + std::to_string(i));
    // "id5" is already in the full list, so adding it again must neither lengthen the list nor
    // push anything out. Then "new" would make 201 entries, and the oldest, "id0", goes, which
    // leaves "id1" at the front.
    push_unique_capped(list, "id5");
    EXPECT_EQ(list.size(), 200u);
    push_unique_capped(list, "new");
    EXPECT_EQ(list.size(), 200u);
    EXPECT_EQ(list.front(), "id1");
    EXPECT_EQ(list.back(), "new");
}

TEST(AnnouncementRules, BubblesComeTwentyHoursApartUnlessTheStoredTimeIsNotAnInstant) {
    const WallTime now = at("2026-06-02T12:00:00Z");
    // No stored time means that no bubble has been shown yet, so nothing has to be waited for.
    // Exactly 20 h is enough, and a stored text that cannot be read must not block bubbles for
    // good.
    EXPECT_TRUE(bubble_gap_passed(std::nullopt, now));
    EXPECT_FALSE(bubble_gap_passed("2026-06-01T17:00:00.000Z", now));  // 19 h
    EXPECT_TRUE(bubble_gap_passed("2026-06-01T16:00:00.000Z", now));   // 20 h
    EXPECT_TRUE(bubble_gap_passed("yesterday", now));
}

TEST(AnnouncementRules, TheBubbleTakesTheCallToActionsLabelOnlyWithItsTarget) {
    Announcement a = item("a");
    // A label without a target would make a button that promises something and leads nowhere, so
    // the default text is used until cta_target is set below. The last argument picks Turkish
    // texts when true and English ones when false.
    a.cta_label = "Read";
    Value bubble = bubble_payload(a, "c1", false);
    EXPECT_EQ(bubble["okLabel"], "Nice!");
    EXPECT_EQ(bubble["text"], "Title a");  // no body: the title
    EXPECT_EQ(bubble_payload(a, "c1", true)["okLabel"], "Harika!");
    a.cta_target = "route:pals";
    a.body.value = "Body";
    a.emoji = "🎉";
    bubble = bubble_payload(a, "c1", true);
    // The whole object is compared, so a field added to or missing from the payload fails here as
    // well as a wrong value.
    EXPECT_EQ(bubble, Value::parse(R"({"id":"a","kind":"announce","title":"Title a","text":"Body","emoji":"🎉",
        "okLabel":"Read","snoozeLabel":"Sonra","closeLabel":"Kapat","snoozeMin":0,"dismissSec":30,"sound":false,
        "overlayId":"c1"})"));
    EXPECT_EQ(default_ok_label(std::string(), false), "");
}

TEST(AnnouncementRules, ACallToActionIsAnHttpsLinkWithAHostOrOneOfTheViewKinds) {
    using Kind = CallToAction::Kind;
    struct Case {
        std::string target;
        std::optional<Kind> kind;
        std::string expected;
    };
    // White space around the target is trimmed. "route:" is removed because the rest is the view's
    // name, while the other view kinds keep their prefix. Links come back in normal form: scheme
    // and host in lower case, a space as %20 and an empty path as "/". A bare word, other schemes
    // and "https:" without a host give no call to action.
    const std::vector<Case> cases = {
        {"  route:pals \n", Kind::view, "pals"},
        {"tag:cats", Kind::view, "tag:cats"},
        {"search:red panda", Kind::view, "search:red panda"},
        {"asset:x1", Kind::view, "asset:x1"},
        {"category:pets", Kind::view, "category:pets"},
        {"HTTPS://Example.COM/a b", Kind::link, "https://example.com/a%20b"},
        {"https://example.com", Kind::link, "https://example.com/"},
        {"http://example.com/", std::nullopt, ""},
        {"mailto:hi@example.com", std::nullopt, ""},
        {"foo:bar", std::nullopt, ""},
        {"javascript:alert(1)", std::nullopt, ""},
        {"file:///etc/passwd", std::nullopt, ""},
        {"pals", std::nullopt, ""},
        {"https:", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto cta = call_to_action(c.target);
        // Checked first because the comparisons below read the value; the rejected targets have
        // nothing more to compare.
        ASSERT_EQ(cta.has_value(), c.kind.has_value()) << c.target;
        if (!cta) continue;
        EXPECT_EQ(cta->kind, *c.kind) << c.target;
        EXPECT_EQ(cta->target, c.expected) << c.target;
    }
}

// ---- the bubble and the answers on the fake desktop

// The announcement list holds "first" and "second".
struct StageWorld : test_support::StageWorld {
    // The fixed start time makes stored times predictable: 120 passes of one second each end at
    // exactly 12:02:00. Connecting the announcements to the host is what lets its passes reach the
    // bubble step.
    StageWorld() : test_support::StageWorld(at("2026-06-01T12:00:00Z")) {
        connect_announcements(*app, host);
        core().lock_state()->announcement_list = {item("first"), item("second")};
    }
    // A click-through character lets clicks pass, so it cannot present a bubble that needs an
    // answer. The flag has to be set before the test lets the step run.
    void place(const std::string& id, bool click_through = false) {
        test_support::StageWorld::place(id).click_through = click_through;
    }
    std::vector<Value> bubbles() { return sent("stage-0-normal", "tumbleby://break-reminder"); }
    std::vector<std::string> analytics_names() {
        std::vector<std::string> names;
        for (const auto& event : core().lock_analytics()->events) names.push_back(event["name"]);
        return names;
    }
};

// Keeping the world apart from the gtest base lets it serve both as a fixture and as a plain local
// variable, which the table of bubble gates needs for a new world per case.
struct AnnouncementsOnStage : StageWorld, ::testing::Test {};

TEST_F(AnnouncementsOnStage, OneBubbleOnTheSixtiethPassAfterTwoMinutesThenNoneForTwentyHours) {
    place("c1");
    sync_all(*app, false);
    // The step is tried on every 60th pass. Pass 60 falls at one minute, which is too early in the
    // session, so the first chance is pass 120, the one that follows.
    ticks(119);
    EXPECT_TRUE(bubbles().empty());  // pass 60 came before the session was two minutes old
    ticks(1);
    ASSERT_EQ(bubbles().size(), 1u);
    EXPECT_EQ(bubbles()[0]["id"], "first");
    EXPECT_EQ(bubbles()[0]["overlayId"], "c1");
    EXPECT_EQ(bubbles()[0]["snoozeLabel"], "Later");
    {
        auto state = core().lock_state();
        // The bubble is recorded together with its time: the id keeps it from coming up as a
        // bubble again, and the time starts the 20-hour gap.
        EXPECT_EQ(state->announcements.bubbled, std::vector<std::string>{"first"});
        EXPECT_EQ(state->announcements.last_shown_at, "2026-06-01T12:02:00.000Z");
    }
    EXPECT_THAT(analytics_names(), testing::Contains("announcement_shown"));

    // 19 h and 60 passes make 19 h 1 min since the bubble, so the due pass must stay silent. One
    // more hour and another 60 passes make 20 h 2 min. "first" has not been seen but has had its
    // bubble, so "second" is next.
    clock.advance(hours(19));
    ticks(60);
    EXPECT_EQ(bubbles().size(), 1u);
    clock.advance(hours(1));
    ticks(60);
    ASSERT_EQ(bubbles().size(), 2u);
    EXPECT_EQ(bubbles()[1]["id"], "second");
}

TEST(AnnouncementBubble, NoneWhenNobodyCanPresentItOrTheUserIsAwayOrInAMeeting) {
    struct Case {
        const char* what;
        std::function<void(StageWorld&)> arrange;
        bool shown = false;
    };
    // The first case shows that a bubble does appear in this setting. Each of the others changes
    // one condition, so a missing bubble can only come from that condition.
    const std::vector<Case> cases = {
        {"a character that takes clicks", [](StageWorld& t) { t.place("c1"); }, true},
        {"every character click-through", [](StageWorld& t) { t.place("c1", true); }},
        {"the setting off",
         [](StageWorld& t) {
             t.place("c1");
             t.core().lock_state()->settings.announcements = false;
         }},
        {"idle over a minute",
         [](StageWorld& t) {
             t.place("c1");
             // One millisecond over a minute, to sit just past the limit for being away.
             t.app->neighbours.idle_millis = [](App&) -> std::uint64_t { return 60'001; };
         }},
        {"in a meeting",
         [](StageWorld& t) {
             t.place("c1");
             t.core().lock_state()->auto_hide.active = {AutoHideReason::meeting};
         }},
        {"all seen", [](StageWorld& t) {
             t.place("c1");
             t.core().lock_state()->announcements.seen = {"first", "second"};
         }},
    };
    for (const auto& c : cases) {
        StageWorld world;
        c.arrange(world);
        sync_all(*world.app, false);
        // The meeting reason would be undone by the detection pass: call the step itself.
        world.clock.advance(seconds(120));
        // Calling the step directly skips the wait for a 60th pass but not the age of the session.
        // Without the two minutes added above, no case would show a bubble and the blocked ones
        // would prove nothing.
        announcement_bubble(*world.app);
        EXPECT_EQ(world.bubbles().size(), c.shown ? 1u : 0u) << c.what;
    }
}

TEST_F(AnnouncementsOnStage, AnswersMarkTheListsAndOnlyAnHttpsOrViewTargetIsFollowed) {
    {
        auto state = core().lock_state();
        auto& list = state->announcement_list;
        list[0].cta_target = "https://tumbleby.app/news";
        // The spaces are deliberate: the target must still be recognised as a view when the answer
        // is given further down.
        list[1].cta_target = "  route:pals ";
        list.push_back(item("plain"));
        list.back().cta_target = "http://tumbleby.app/news";
        list.push_back(item("mail"));
        list.back().cta_target = "mailto:news@tumbleby.app";
    }
    ASSERT_TRUE(announcement_action(*app, "first", "open", "stage-0-normal"));
    EXPECT_EQ(services.fake_opener.opened(), std::vector<std::string>{"https://tumbleby.app/news"});
    // A target that may not be followed is no error for the caller. The answer succeeds and is
    // marked and counted, but the opener's list stays at one entry.
    ASSERT_TRUE(announcement_action(*app, "plain", "open", "library"));
    ASSERT_TRUE(announcement_action(*app, "mail", "open", "library"));
    EXPECT_EQ(services.fake_opener.opened().size(), 1u);
    // An unknown action is refused before anything is recorded: the list of events at the end has
    // no entry for it.
    EXPECT_EQ(announcement_action(*app, "first", "later", "library").error(), "invalid action");

    // The window the answer comes from decides what is marked. From a stage window, dismissing
    // concerns the bubble and goes to bubbled; from the library it concerns the banner and goes to
    // seen.
    ASSERT_TRUE(announcement_action(*app, "second", "dismiss", "stage-0-normal"));
    {
        auto state = core().lock_state();
        EXPECT_THAT(state->announcements.seen, testing::ElementsAre("first", "plain", "mail"));
        EXPECT_THAT(state->announcements.bubbled, testing::ElementsAre("second"));
        // A dismissed bubble keeps the banner; dismissing the banner removes it.
        EXPECT_THAT(ids(active_announcements(state->announcement_list, state->announcements, true, clock.wall_now())),
                    testing::ElementsAre("second"));
    }
    ASSERT_TRUE(announcement_action(*app, "second", "dismiss", "library"));
    // A view target leads to the library instead of the opener. The navigation event waits in
    // library_pending, and its payload holds the trimmed view name.
    ASSERT_TRUE(announcement_action(*app, "second", "open", "stage-0-top"));
    {
        auto state = core().lock_state();
        EXPECT_THAT(state->announcements.seen, testing::Contains("second"));
        ASSERT_FALSE(state->library_pending.empty());
        EXPECT_EQ(state->library_pending.back().event, "tumbleby://navigate");
        EXPECT_EQ(Value::parse(state->library_pending.back().payload), Value({{"view", "pals"}}));
    }
    // An id the list does not hold is still marked and counted.
    ASSERT_TRUE(announcement_action(*app, "gone", "open", "library"));
    EXPECT_THAT(core().lock_state()->announcements.seen, testing::Contains("gone"));
    // Read in order: three opened ("first", "plain", "mail"), two dismissals of "second", then its
    // opening, where showing the library records "library_opened" before the announcement's own
    // event, and last the unknown "gone".
    EXPECT_THAT(analytics_names(), testing::ElementsAre("announcement_opened", "announcement_opened", "announcement_opened",
                                                        "announcement_dismissed", "announcement_dismissed",
                                                        "library_opened", "announcement_opened", "announcement_opened"));
}

// ---- against the fake web service

struct Fetch : test_support::OnlineFixture, ::testing::Test {
    platform::fake::FakeDesktop desktop;
    std::shared_ptr<stage::StageHost> host;

    // The announcements are connected to an installed host, so the host comes first. The locale is
    // fixed because it is part of the request, in the query as well as in a header.
    Fetch() {
        host = stage::install_stage_host(app, desktop.awareness());
        connect_announcements(app, host);
        core().lock_state()->settings.locale = "en";
    }
    // One pass goes with each second of fake time, so numbers of passes and elapsed seconds can be
    // used for one another.
    void ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.advance(seconds(1));
            host->tick_pass();
        }
    }
    std::vector<std::string> listed() {
        auto state = core().lock_state();
        return ids(state->announcement_list);
    }
};

TEST_F(Fetch, TheRequestCarriesThePlatformVersionFlavourAndLocaleAndABadItemEmptiesTheList) {
    // With "times" at 1 the route answers a single request, so each refresh in this test gets the
    // answer prepared just before it.
    answer_with(kPath, {{"body", {{"items", {{{"id", "a"}, {"title", "A"}}}}}}, {"times", 1}});
    ::testing::internal::CaptureStderr();
    refresh_announcements(app);
    const auto requests = service->requests(kPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["method"], "GET");
    EXPECT_EQ(requests[0]["query"], "platform=desktop&version=1.2.3&distribution=direct&lang=en");
    EXPECT_EQ(requests[0]["headers"]["x-tumbleby-locale"], "en");
    EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
    EXPECT_EQ(listed(), std::vector<std::string>{"a"});
    // The state snapshot lists it while the setting is on.
    EXPECT_EQ(Value::parse(state_for_caller(app, "library"))["announcements"][0]["id"], "a");
    core().lock_state()->settings.announcements = false;
    // Switching the setting off hides the announcements from the snapshot without clearing the
    // stored list, which is still there when the setting is on again.
    EXPECT_EQ(Value::parse(state_for_caller(app, "library"))["announcements"], Value::array());
    core().lock_state()->settings.announcements = true;

    // A failure keeps the list; one item without a title empties it.
    answer_with(kPath, {{"status", 503}, {"times", 1}});
    refresh_announcements(app);
    answer_with(kPath, {{"body", "not json"}, {"times", 1}});
    refresh_announcements(app);
    // Checked after both failures, an error status and a body that is not JSON, so either of them
    // clearing the list would show here.
    EXPECT_EQ(listed(), std::vector<std::string>{"a"});
    // "a" is complete, but "b" has no title. The whole answer then counts as empty, and because
    // that is a valid result it replaces the list that the failures left alone.
    answer_with(kPath, {{"body", {{"items", {{{"id", "a"}, {"title", "A"}}, {{"id", "b"}}}}}}, {"times", 1}});
    refresh_announcements(app);
    EXPECT_TRUE(listed().empty());
    const std::string log = ::testing::internal::GetCapturedStderr();
    size_t refreshed = 0;
    // Searching on from one character past the last match counts every occurrence. Four refreshes
    // ran, and the two failed ones must not log this line.
    for (size_t at = log.find("announcements refreshed"); at != std::string::npos; at = log.find("announcements refreshed", at + 1)) {
        ++refreshed;
    }
    EXPECT_EQ(refreshed, 2u);  // the first list and the emptied one
}

TEST_F(Fetch, TheLinkOfAFetchedAnnouncementOpensThroughTheOpenerAndOtherSchemesAreRefused) {
    answer_with(kPath, {{"body", {{"items",
                                   {{{"id", "web"}, {"title", "W"}, {"ctaLabel", "Read"}, {"ctaTarget", "https://tumbleby.app/n"}},
                                    {{"id", "plain"}, {"title", "P"}, {"ctaTarget", "http://tumbleby.app/n"}},
                                    {{"id", "app"}, {"title", "X"}, {"ctaTarget", "tumbleby://add/pal"}}}}}}});
    refresh_announcements(app);
    // All three answers succeed, yet one link is opened. The custom scheme is refused like plain
    // http, even though it is the app's own.
    for (const char* id : {"web", "plain", "app"}) ASSERT_TRUE(announcement_action(app, id, "open", "stage-0-normal"));
    EXPECT_EQ(services.fake_opener.opened(), std::vector<std::string>{"https://tumbleby.app/n"});
}

TEST_F(Fetch, TheStartUpTaskAndEvery10800thPassFetchWhileTheSettingIsOn) {
    app.spawn_blocking([this] { analytics::startup_network_task(app); });
    // The start-up fetch runs on another thread, so the test waits for it before counting passes;
    // otherwise it could be mistaken for one made by the loop.
    EXPECT_EQ(service->wait_for(kPath, 1), 1);
    ticks(10799);
    EXPECT_EQ(service->requests(kPath).size(), 1u);  // no pass before 10800 starts a fetch
    // Pass 10800 is three hours at one pass a second. The pass only starts the fetch, so the test
    // waits for the request to arrive instead of reading the count at once.
    ticks(1);
    EXPECT_EQ(service->wait_for(kPath, 2), 2);
    // A second full round shows that the fetch repeats and is not a single one after the start.
    ticks(10800);
    EXPECT_EQ(service->wait_for(kPath, 3), 3);
}

TEST_F(Fetch, WithTheSettingOffNothingIsAskedAtStartOrOnThePasses) {
    core().lock_state()->settings.announcements = false;
    app.spawn_blocking([this] { analytics::startup_network_task(app); });
    // Waiting for the flags request proves that the start-up task really ran, so the missing
    // announcements request comes from the setting and not from a task that never began.
    EXPECT_EQ(service->wait_for("/api/v1/flags", 1), 1);  // the task's first request
    // Exactly enough passes to reach the one that would fetch if the setting were on.
    ticks(10800);
    runtime.shutdown();  // what was started has finished
    EXPECT_TRUE(service->requests(kPath).empty());
}

}  // namespace
}  // namespace tumbleby::announcements
