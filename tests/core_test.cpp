// Core, the change hub, the library window's queue, analytics recording, deep-link reading and
// the exit sequence, on the fake platform with a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/analytics.h"
#include "core/app.h"
#include "core/deep_links.h"
#include "core/hub.h"
#include "core/library_window.h"
#include "core/run_events.h"
#include "core/settings.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "store/loading.h"
#include "support/temp_dir.h"

namespace tumbleby {
namespace {

using json::Value;
using namespace std::chrono_literals;

// A Core over a fresh data directory on the fake platform, in one line.
struct Fixture {
    // The runtime is built on the fake clock and the app on the fake platform, its services and
    // that runtime. The body then loads the stores from the empty directory and hands the Core to
    // the app, which must happen before a test asks for core_state(app).
    Fixture() : runtime(clock), app(desktop_of(platform, services), runtime) {
        auto loaded = store::init_storage(dir.path(), "1.2.3", clock, &services.credentials());
        // The clock's reading here is the start of the session. The exit test advances the clock
        // by 1234 ms from this point and expects exactly that as the session's duration.
        app.manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
    }
    // A destructor's body runs before the members are destroyed, so the runtime is shut down while
    // the app, the services and the platform still exist.
    ~Fixture() { runtime.shutdown(); }

    // Waits up to five seconds for the app to be idle before it reads, so events still on their
    // way are counted. The list grows over a test: a later call returns the earlier events too,
    // which is why sizes go from 2 to 3 below.
    std::vector<platform::fake::EmittedEvent> library_events() {
        app.wait_idle(5s);
        return platform.fake_transport_ref().emitted_to("library");
    }

    // Members are constructed in the order declared here and destroyed in reverse. The clock must
    // precede the runtime, and the platform, services and runtime must precede the app that is
    // built on them. The directory comes first and so outlives them all.
    test_support::TempDir dir;
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    App app;
};

TEST(DeepLinkReading, KindsAndSlugsFollowTheirRules) {
    struct Case {
        std::string link;
        std::optional<std::pair<std::string, std::string>> target;  // none: only opens the library
    };
    // The longest slug that an add link may have: 80 letters are accepted, and the row with one
    // more letter gives no target.
    const std::string slug80(80, 'a');
    const std::vector<Case> cases = {
        {"tumbleby://add/my-pal", std::pair{"add", "my-pal"}},
        {"TUMBLEBY://ADD/my-pal/", std::pair{"add", "my-pal"}},
        {" tumbleby://scene//x// ", std::pair{"scene", "x"}},
        {"tumbleby://add/x?y=1#z", std::pair{"add", "x"}},
        {"tumbleby://gif/AbC12", std::pair{"gif", "AbC12"}},
        {"tumbleby://add/" + slug80, std::pair{"add", slug80}},
        {"tumbleby://add/" + slug80 + "a", std::nullopt},
        {"tumbleby://add/My-Pal", std::nullopt},
        {"tumbleby://scene/a/b", std::nullopt},
        {"tumbleby://gif/AbC1", std::nullopt},
        {"tumbleby://gif/" + std::string(41, 'A'), std::nullopt},
        {"tumbleby://add", std::nullopt},
        {"tumbleby://settings", std::nullopt},
        {"tumbleby:foo", std::nullopt},
        {"tumbleby://add:x/y", std::nullopt},
        {"https://add/my-pal", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto target = parse_deep_link(c.link);
        // An ASSERT ends the test at the first row that disagrees. It has to come before the block
        // below, which dereferences c.target on the strength of target alone having a value.
        ASSERT_EQ(target.has_value(), c.target.has_value()) << c.link;
        if (target) {
            EXPECT_EQ(target->kind, c.target->first) << c.link;
            EXPECT_EQ(target->slug, c.target->second) << c.link;
        }
    }
    EXPECT_TRUE(is_deep_link_arg("TUMBLEBY://x"));
    EXPECT_FALSE(is_deep_link_arg("tumbleby:/x"));
    EXPECT_TRUE(is_deep_link_arg("tumbleby://"));
    // Matching arguments come back as they were typed, capitals included. The program's name,
    // switches and other words are dropped.
    EXPECT_THAT(filter_deep_link_args({"tumbleby", "--autostart", "Tumbleby://a", "x"}), testing::ElementsAre("Tumbleby://a"));
}

TEST(RecentLinks, ALinkCountsOnceForTwoSecondsFromItsFirstEntry) {
    RecentLinks recent;
    // The times are handed in by the caller, so the test needs no clock: it starts from the zero
    // point and adds to it.
    const MonoTime start{};
    EXPECT_FALSE(recent.seen_recently("add/x", start));
    EXPECT_TRUE(recent.seen_recently("add/x", start + 1500ms));  // does not renew the entry
    // Keys are compared by exact case, so this is a first entry of its own.
    EXPECT_FALSE(recent.seen_recently("ADD/x", start + 1500ms));
    // Two seconds after the first entry the link is new again. Had the hit at 1500 ms renewed the
    // entry, it would be just 500 ms old here and the answer would be true.
    EXPECT_FALSE(recent.seen_recently("add/x", start + 2000ms));
}

TEST(WakeSignal, ASignalWaitsForTheNextWaitAndSeveralCountAsOne) {
    WakeSignal wake;
    int heard = 0;
    // The listener hears each signal, so two signals make two calls, although together they leave
    // a single pending wake that one take() uses up.
    wake.set_listener([&] { ++heard; });
    EXPECT_FALSE(wake.take());
    wake.signal();
    wake.signal();
    EXPECT_EQ(heard, 2);
    EXPECT_TRUE(wake.pending());
    EXPECT_TRUE(wake.take());
    EXPECT_FALSE(wake.take());
    wake.signal();
    // With a signal already pending, a wait of zero length succeeds at once. It also uses the
    // signal up, as take() does, so nothing is pending afterwards.
    EXPECT_TRUE(wake.wait_for(std::chrono::milliseconds(0)));
    EXPECT_FALSE(wake.pending());
}

TEST(Hub, SyncAllSetsTheFlagsAndRequestsTheOverlaysSaveOnlyWhenAsked) {
    Fixture f;
    Core& core = core_state(f.app);
    {
        // The state stays locked for as long as this variable lives. The inner block ends the lock
        // before sync_all runs.
        auto state = core.lock_state();
        // The mode is matched exactly: "Edit" with a capital leaves the edit flag false, and
        // "edit" further down sets it.
        state->overlays.mode = "Edit";
        state->auto_hidden = true;
    }
    sync_all(f.app, false);
    EXPECT_FALSE(core.edit.load());
    EXPECT_TRUE(core.hidden.load());
    {
        auto state = core.lock_state();
        state->overlays.mode = "edit";
        state->auto_hidden = false;
    }
    sync_all(f.app, true);
    EXPECT_TRUE(core.edit.load());
    EXPECT_FALSE(core.hidden.load());
}

TEST(Hub, AStagePageGetsWhereEachCharacterStandsWithoutTheDefinitions) {
    Fixture f;
    {
        auto state = core_state(f.app).lock_state();
        for (const char* id : {"a", "b"}) {
            OverlayInstance overlay;
            overlay.id = id;
            overlay.display_id = "display-1";
            // One side has to be a std::string, or the comparison would be between two pointers
            // and not between the letters.
            overlay.always_on_top = id == std::string("b");
            overlay.source.slug = "cat";
            overlay.source.character = Value{{"states", {{"idle", {{"src", "seed/cat/idle.svg"}}}}}};
            state->overlays.overlays.push_back(overlay);
        }
    }
    {
        // Every other field of a character comes as the library gets it.
        auto state = core_state(f.app).lock_state();
        // A reference into the vector, good as long as nothing is added to the list while it is in
        // use.
        OverlayInstance& full = state->overlays.overlays[0];
        // The right side is built in full before it is assigned, so the character set in the loop
        // above is read first and carried over. The values go by position and must follow the
        // order of the fields.
        full.source = {"seed:cat", "cat", "Cat", "character", "builtin", full.source.character, "bounce", "thumb.png", 10, 20};
        full.x = 1, full.y = 2, full.size = 3, full.opacity = 0.5, full.speed = 2;
        full.mirror = full.paused = full.click_through = full.locked = full.pet_mode = true;
        full.accessories.head = "crown";
        full.countdown = Countdown{};
        full.created_at = "2026-01-01T00:00:00.000+00:00";
    }
    // The expected value is the library's own answer with just the character blanked. Comparing
    // whole overlays means that a field left out of the stage's answer, or changed in it, shows up
    // without being listed here.
    Value library_first = Value::parse(state_for_caller(f.app, "library"))["overlays"][0];
    library_first["source"]["character"] = nullptr;
    const Value stage = Value::parse(state_for_caller(f.app, "stage-0-normal"));
    EXPECT_EQ(stage["overlays"][0], library_first);
    ASSERT_EQ(stage["overlays"].size(), 2u);
    for (const auto& overlay : stage["overlays"]) {
        EXPECT_EQ(overlay["displayId"], "display-1");
        EXPECT_EQ(overlay["source"]["slug"], "cat");
        EXPECT_EQ(overlay["source"]["character"], nullptr);
    }
    EXPECT_EQ(stage["overlays"][1]["alwaysOnTop"], true);
    const Value library = Value::parse(state_for_caller(f.app, "library"));
    EXPECT_EQ(library["overlays"][0]["source"]["character"]["states"]["idle"]["src"], "seed/cat/idle.svg");
    // Leaving them out of an answer leaves them in the state.
    EXPECT_FALSE(core_state(f.app).lock_state()->overlays.overlays[1].source.character.is_null());
}

TEST(Hub, TheStateGoesToAnExistingLibraryWindowWithoutItsToken) {
    Fixture f;
    // The temporary lock ends with this statement, so the state is free again when the push reads
    // it.
    core_state(f.app).lock_state()->account.token = "secret";
    push_library_state(f.app);
    EXPECT_TRUE(f.library_events().empty());  // no window: nothing sent, nothing kept

    ASSERT_TRUE(f.platform.windows().create(library_window_spec()));
    push_library_state(f.app);  // not ready yet, sent all the same
    const auto events = f.library_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "tumbleby://state");
    const Value snapshot = Value::parse(events[0].payload);
    EXPECT_EQ(snapshot["account"]["token"], nullptr);
    EXPECT_EQ(snapshot["appVersion"], "1.2.3");
    EXPECT_EQ(snapshot["distribution"], "direct");
    // The token depends on who asks: the library's own request gets it, while the pushed event
    // above and a stage's request do not.
    EXPECT_EQ(state_for_caller(f.app, "library").find("secret") != std::string::npos, true);
    EXPECT_EQ(state_for_caller(f.app, "stage-0-normal").find("secret"), std::string::npos);
    // The keys in their documented order.
    std::vector<std::string> keys;
    // This view points into the payload held by events, which therefore has to stay alive and
    // unchanged until the loop below is done.
    std::string_view text = events[0].payload;
    for (const char* key : {"mode", "hidden", "allPaused", "overlays", "settings", "displays", "account", "accountRev",
                            "installId", "appVersion", "firstRun", "shortcutErrors", "update", "distribution",
                            "reminders", "announcements", "autoHidden"}) {
        keys.push_back(key);
    }
    // Each search starts where the previous key was found. A key that stands only before its
    // predecessor is therefore not found, and the test fails with its name.
    size_t at = 0;
    for (const auto& key : keys) {
        const size_t found = text.find("\"" + key + "\":", at);
        ASSERT_NE(found, std::string_view::npos) << key;
        at = found;
    }
}

TEST(Hub, ReminderCountersOfAnotherDayShowAsTodaysZeros) {
    Fixture f;  // the fake clock's day is 2026-01-01
    // The stored day is not the clock's day, so the counts 4 and 1 must not appear: the answer
    // carries today's date with zeros. The same counts under today's date, set below, come through
    // unchanged.
    core_state(f.app).lock_state()->reminders.stats = {"2025-12-31", 4, 1, 0, 0};
    EXPECT_EQ(Value::parse(state_for_caller(f.app, "library"))["reminders"]["stats"],
              Value::parse(R"({"day":"2026-01-01","shown":0,"done":0,"snoozed":0,"missed":0})"));
    core_state(f.app).lock_state()->reminders.stats = {"2026-01-01", 4, 1, 0, 0};
    EXPECT_EQ(Value::parse(state_for_caller(f.app, "library"))["reminders"]["stats"]["shown"], 4);
}

TEST(LibraryWindow, QueuedEventsWaitForReadinessAndArriveInOrder) {
    Fixture f;
    // The name of a view is cut to 200 characters, so 500 go in here and 200 arrive in the
    // navigate event.
    open_library_window(f.app, std::string(500, 'v'));
    emit_to_library(f.app, "tumbleby://deep-link", R"({"kind":"add","slug":"a"})");
    // Sent before the page is ready, this one is dropped and not queued. That is why two events
    // arrive below and not three.
    emit_to_library_if_ready(f.app, "tumbleby://pals-message", "{}");
    EXPECT_TRUE(f.library_events().empty());

    // The page's request for its state starts a delay of 400 ms before the queue is sent. At 399
    // ms nothing has gone out; one more millisecond releases the navigation and the deep link, in
    // the order they were made.
    on_library_state_requested(f.app);
    f.clock.advance(399ms);
    EXPECT_TRUE(f.library_events().empty());
    f.clock.advance(1ms);
    const auto events = f.library_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "tumbleby://navigate");
    EXPECT_EQ(Value::parse(events[0].payload)["view"], std::string(200, 'v'));
    EXPECT_EQ(events[1].name, "tumbleby://deep-link");

    emit_to_library_if_ready(f.app, "tumbleby://pals-message", "{}");
    EXPECT_EQ(f.library_events().size(), 3u);

    const auto created = f.platform.fake_windows_ref().created();
    ASSERT_EQ(created.size(), 1u);
    open_library_window(f.app, std::string("   "));  // shown again: no second window, no navigation
    EXPECT_EQ(f.platform.fake_windows_ref().created().size(), 1u);
    EXPECT_EQ(f.library_events().size(), 3u);
}

TEST(LibraryWindow, ADestroyedWindowMakesTheNextPageWaitAgain) {
    Fixture f;
    open_library_window(f.app);
    mark_library_ready(f.app);
    on_library_window_event(f.app, {platform::WindowEventKind::destroyed, "library"});
    EXPECT_FALSE(core_state(f.app).lock_state()->library_ready);
    on_library_window_event(f.app, {platform::WindowEventKind::destroyed, "stage-0-normal"});
}

// While the page reloads, or after its web process ended, nobody listens: what is sent then
// waits for the next page, and a readiness delay started for the old page does not count.
TEST(LibraryWindow, EventsSentWhileThePageIsGoneWaitForTheNextPage) {
    using platform::WindowEventKind;
    // Both ways of losing the page must give the same result, so each runs through the whole
    // sequence with a fixture of its own.
    for (const WindowEventKind gone : {WindowEventKind::load_started, WindowEventKind::web_process_ended}) {
        Fixture f;
        open_library_window(f.app);
        on_library_window_event(f.app, {WindowEventKind::load_finished, "library"});
        on_library_state_requested(f.app);
        f.clock.advance(400ms);
        f.app.wait_idle(5s);
        ASSERT_TRUE(core_state(f.app).lock_state()->library_ready);

        on_library_state_requested(f.app);  // ready already: starts nothing
        on_library_window_event(f.app, {platform::WindowEventKind::load_finished, "library"});  // 1.5 s from now
        // The delay of the old page has 500 ms left when the page goes. The second 1000 ms step
        // takes the clock past its end, and the events must still be held back.
        f.clock.advance(1000ms);
        on_library_window_event(f.app, {gone, "library"});
        emit_to_library(f.app, "tumbleby://deep-link", R"({"kind":"add","slug":"a"})");
        emit_to_library_if_ready(f.app, "tumbleby://pals-message", "{}");
        f.clock.advance(1000ms);  // the old page's delay has run out
        EXPECT_TRUE(f.library_events().empty());

        // An ended web process needs a reload to bring the page back, and exactly one is expected.
        // A started load is already the next page on its way, so there is nothing to count.
        if (gone == WindowEventKind::web_process_ended) {
            const auto changes = f.platform.fake_windows_ref().changes();
            EXPECT_EQ(std::count_if(changes.begin(), changes.end(), [](const auto& c) { return c.what == "reload"; }), 1);
        }
        on_library_state_requested(f.app);  // the new page asks for its state
        f.clock.advance(400ms);
        const auto events = f.library_events();
        // The deep link was queued for the new page, while the event meant for a ready page was
        // dropped.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "tumbleby://deep-link");
    }
}

TEST(LibraryWindow, APageWhoseProcessEndsBeforeItLoadsIsNotReloadedInALoop) {
    Fixture f;
    open_library_window(f.app);
    on_library_window_event(f.app, {platform::WindowEventKind::load_finished, "library"});
    on_library_window_event(f.app, {platform::WindowEventKind::web_process_ended, "library"});
    // No load has finished since the first reload, so this second end asks for no other. The count
    // stays at one.
    on_library_window_event(f.app, {platform::WindowEventKind::web_process_ended, "library"});
    const auto changes = f.platform.fake_windows_ref().changes();
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(), [](const auto& c) { return c.what == "reload"; }), 1);
}

TEST(Analytics, EventsAreCutCleanedAndBoundedAndOffMeansNothingIsRecorded) {
    Fixture f;
    Value props = Value::object();
    // The numbers are padded to two digits so that order by name equals order by number. The first
    // 20 names are k00 to k19; k20 to k24 fall away, and the array in k00 is dropped as well,
    // which leaves 19.
    for (int i = 0; i < 25; ++i) props[fmt::format("k{:02}", i)] = i;
    props["k00"] = Value::array();
    props["k01"] = std::string(300, 't');
    track_analytics_event(f.app, std::string(70, 'n'), std::string("asset"), props);
    // The q of a search has a tighter limit than other text: 300 characters are cut to 100 here,
    // but to 200 in k01 above.
    track_analytics_event(f.app, "search", std::nullopt, Value{{"q", std::string(300, 'q')}});
    // An event without a name is not recorded, so the queue below holds two events after three
    // calls.
    track_analytics_event(f.app, "");
    {
        auto queue = core_state(f.app).lock_analytics();
        ASSERT_EQ(queue->events.size(), 2u);
        const Value& first = queue->events[0];
        EXPECT_EQ(first["name"], std::string(64, 'n'));
        EXPECT_EQ(first["assetId"], "asset");
        EXPECT_EQ(first["props"].size(), 19u);  // first 20 by name, the array dropped
        EXPECT_FALSE(first["props"].contains("k00"));
        EXPECT_FALSE(first["props"].contains("k20"));
        EXPECT_EQ(first["props"]["k01"].get<std::string>().size(), 200u);
        EXPECT_EQ(queue->events[1]["props"]["q"].get<std::string>().size(), 100u);
        EXPECT_EQ(first["sessionId"], queue->session_id);
    }
    // With the two events from before this makes 1002. The front being e0 shows that exactly two
    // were pushed out, so the limit is 1000.
    for (int i = 0; i < 1000; ++i) track_analytics_event(f.app, fmt::format("e{}", i));
    {
        auto queue = core_state(f.app).lock_analytics();
        EXPECT_EQ(queue->events.size(), kAnalyticsQueueLimit);
        EXPECT_EQ(queue->events.front()["name"], "e0");  // the two oldest pushed out
    }
    // Turning the flag off stops new events but leaves the queue as it was: its last entry is
    // still e999.
    core_state(f.app).lock_state()->flags["analytics_enabled"] = false;
    track_analytics_event(f.app, "ignored");
    EXPECT_EQ(core_state(f.app).lock_analytics()->events.back()["name"], "e999");
}

TEST(ExitSequence, RunsOnceWithTheSessionDurationAndWritesEveryStore) {
    // The duration is cut to whole milliseconds and not rounded: 2.999999999 seconds give 2999,
    // not 3000.
    EXPECT_EQ(session_duration_ms(std::chrono::seconds{2} + std::chrono::nanoseconds{999'999'999}), 2999u);
    Fixture f;
    f.clock.advance(1234ms);
    platform::RunEvent exit(platform::RunEventKind::exit, 0);
    on_run_event(f.app, exit);
    // The second exit event must add nothing. The count of session_end entries in the written file
    // below proves it.
    on_run_event(f.app, exit);
    EXPECT_TRUE(core_state(f.app).quitting.load());
    const Value queue = Value::parse(test_support::read_text(f.dir.path() / "analytics-queue.json"));
    std::vector<Value> ends;
    for (const auto& event : queue) {
        if (event["name"] == "session_end") ends.push_back(event);
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]["props"]["durationMs"], 1234);
    for (const char* file : {"overlays.json", "install.json", "birthday.json", "flags.json"}) {
        EXPECT_TRUE(std::filesystem::exists(f.dir.path() / file)) << file;
    }

    // A request without an exit code is held back, so the program goes on. The one below carries
    // code 0 and is let through.
    platform::RunEvent close(platform::RunEventKind::exit_requested);
    on_run_event(f.app, close);
    EXPECT_TRUE(close.exit_prevented());
    platform::RunEvent quit(platform::RunEventKind::exit_requested, 0);
    on_run_event(f.app, quit);
    EXPECT_FALSE(quit.exit_prevented());
}

// A keyring started while the program runs takes a token that had to stay in account.json at
// once, not only at the next start.
TEST(Account, ATokenKeptInTheFileMovesOnceACredentialStoreAnswers) {
    Fixture f;
    move_kept_token_when_a_store_answers(f.app);
    // From here on writing to the credential store fails, which forces the token into
    // account.json.
    f.services.fake_credentials.set_failure(platform::fake::CredentialCall::Kind::set, "no secret service");
    // Standard error is captured around the failing call to keep the test's output quiet; the text
    // itself is not checked.
    testing::internal::CaptureStderr();
    set_account(f.app, AccountState{"tok-1", "u1", std::nullopt, std::nullopt, false});
    (void)testing::internal::GetCapturedStderr();
    const auto file = f.dir.path() / "account.json";
    EXPECT_EQ(Value::parse(test_support::read_text(file))["token"], "tok-1");

    // The store now takes writes and says so, which sets off the move asked for at the top of the
    // test. The wait lets that work finish before the file is read.
    f.services.fake_credentials.start_answering();
    ASSERT_TRUE(f.app.wait_idle(5s));
    EXPECT_EQ(Value::parse(test_support::read_text(file))["token"], nullptr);
    const std::string install_id = core_state(f.app).lock_state()->install.install_id;
    EXPECT_EQ(f.services.fake_credentials.stored("app.tumbleby.desktop", "account-token:" + install_id),
              R"({"userId":"u1","token":"tok-1"})");
    // The move empties the token in the file alone: the running program keeps it in memory and
    // stays signed in.
    EXPECT_EQ(core_state(f.app).lock_state()->account.token, "tok-1");
}

}  // namespace
}  // namespace tumbleby
