// The analytics upload (batches, answers, back-off, the exit's bounded attempt) and the
// start-up network task, against the fake web service on a fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <string>
#include <vector>

#include "analytics/startup_network.h"
#include "analytics/upload.h"
#include "app/setup.h"
#include "core/analytics.h"
#include "core/run_events.h"
#include "features/flags.h"
#include "platform/fake/awareness.h"
#include "stage/host.h"
#include "support/online_fixture.h"
#include "support/setup_program.h"

namespace tumbleby {
namespace {

using json::Value;
using namespace std::chrono_literals;
using store::StoreKey;
using test_support::OnlineFixture;

constexpr std::string_view kEvents = "/api/v1/events";

// Built as a local variable rather than a gtest fixture, so a test that loops over cases can give
// each case a new queue, clock and service and carry no back-off or leftover events from one case
// to the next.
struct Upload : OnlineFixture {
    // The number in each name is the event's place in the order of arrival: track(1000, 3) adds e3
    // to e1002. A name missing from the queue or the request therefore shows exactly which event
    // was removed or sent.
    void track(int count, int first = 0) {
        for (int i = first; i < first + count; ++i) track_analytics_event(app, fmt::format("e{}", i));
    }
    std::vector<std::string> queued_names() {
        std::vector<std::string> names;
        for (const auto& event : core().lock_analytics()->events) names.push_back(event["name"].get<std::string>());
        return names;
    }
    static std::vector<std::string> names(int first, int count) {
        std::vector<std::string> out;
        for (int i = first; i < first + count; ++i) out.push_back(fmt::format("e{}", i));
        return out;
    }
    // The names of the events in the body of the n-th upload request.
    std::vector<std::string> sent_names(std::size_t n) {
        // at() throws when fewer than n + 1 uploads have been recorded, so a missing request fails
        // the test instead of reading past the end. The numbering starts again at 0 after the
        // service is reset.
        const Value body = Value::parse(service->requests(kEvents).at(n)["body"].get<std::string>());
        std::vector<std::string> out;
        for (const auto& event : body["events"]) out.push_back(event["name"].get<std::string>());
        return out;
    }
    // Gives the pause as time left on the fake clock, which lets a test compare it with an exact
    // number of seconds; nullopt means that no pause is set. The named guard keeps the queue
    // locked from the check to the read.
    std::optional<Duration> next_attempt_in() {
        auto queue = core().lock_analytics();
        if (!queue->next_attempt) return std::nullopt;
        return *queue->next_attempt - clock.monotonic_now();
    }
    std::chrono::seconds retry_delay() { return core().lock_analytics()->retry_delay; }
};

TEST(AnalyticsBatch, TheBodyNamesTheAppItsVersionAndThePlatformAroundTheEvents) {
    const std::vector<Value> events = {Value{{"name", "a"}, {"ts", "t"}}, Value{{"name", "b"}}};
    // The comparison is on the text, so it also fixes the order of the keys, which is
    // alphabetical. The second event has no "ts" and must go out as it is, without an added field.
    EXPECT_EQ(analytics::batch_json(events, "1.2.3"),
              R"({"app":"desktop","appVersion":"1.2.3","events":[{"name":"a","ts":"t"},{"name":"b"}],"platform":"linux"})");
}

TEST(AnalyticsBatch, TheAnswersThatTakeTheBatchOffTheQueue) {
    struct Case {
        int status;
        bool accepted;
    };
    // Every 2xx listed takes the batch off, and so does a 4xx, since 400, 404, 413 and 499 are all
    // final answers. 429 is the exception that keeps it, together with the 1xx, 3xx and 5xx
    // statuses and 0, which is no HTTP status at all.
    const Case cases[] = {{200, true}, {204, true},  {299, true},  {100, false}, {199, false}, {302, false},
                          {304, false}, {400, true}, {404, true},  {413, true},  {429, false}, {499, true},
                          {500, false}, {503, false}, {0, false}};
    for (const auto& c : cases) EXPECT_EQ(analytics::upload_accepted(c.status), c.accepted) << c.status;
}

TEST(AnalyticsUpload, SendsTheOldestHundredAtATimeWithTheTokenWhenSignedIn) {
    Upload f;
    f.core().lock_state()->account.token = "secret-token";
    f.track(250);
    // Reading the requested saves also clears them. This call discards those left by tracking, so
    // the check after the upload sees only what the upload itself asked for.
    f.saves_requested();

    analytics::flush_analytics(f.app);
    const auto first = f.service->requests(kEvents).at(0);
    EXPECT_EQ(first["method"], "POST");
    EXPECT_EQ(first["headers"]["authorization"], "Bearer secret-token");
    EXPECT_EQ(first["headers"]["content-type"], "application/json");
    const Value body = Value::parse(first["body"].get<std::string>());
    EXPECT_EQ(body["app"], "desktop");
    EXPECT_EQ(body["appVersion"], "1.2.3");
    EXPECT_EQ(body["platform"], "linux");
    EXPECT_EQ(f.sent_names(0), Upload::names(0, 100));
    EXPECT_EQ(body["events"][0]["sessionId"], f.core().lock_analytics()->session_id);
    // One flush sends one batch even when more is waiting: of e0 to e249 the first hundred leave,
    // and the 150 from e100 on stay for later calls.
    EXPECT_EQ(f.queued_names(), Upload::names(100, 150));
    EXPECT_EQ(f.saves_requested(), std::vector{StoreKey::analytics});

    // Signing out between two uploads shows that the token is looked up for each request: the
    // second one must carry no authorization header at all, not an empty or an old one.
    f.core().lock_state()->account.token.reset();
    analytics::flush_analytics(f.app);
    analytics::flush_analytics(f.app);
    EXPECT_EQ(f.sent_names(1), Upload::names(100, 100));
    EXPECT_EQ(f.sent_names(2), Upload::names(200, 50));
    EXPECT_FALSE(f.service->requests(kEvents).at(1)["headers"].contains("authorization"));
    EXPECT_TRUE(f.queued_names().empty());

    analytics::flush_analytics(f.app);  // an empty queue sends nothing
    EXPECT_EQ(f.requests_to(kEvents), 3u);
}

TEST(AnalyticsUpload, ARefusedBatchIsDroppedWhileAFailureKeepsEveryEventForLater) {
    struct Case {
        std::string name;
        Value route;  // see answer_with
        bool dropped;
    };
    // The last three cases bring no accepted status either: a redirect that leads nowhere, one
    // that would leave https, and an address that refuses the connection. Each must keep the
    // events and start the pause just as a 503 does.
    const std::vector<Case> cases = {
        {"400", {{"status", 400}}, true},
        {"404", {{"status", 404}}, true},
        {"429", {{"status", 429}}, false},
        {"503", {{"status", 503}}, false},
        {"302 without a target", {{"status", 302}}, false},
        {"redirect to http", {{"redirect", "http://api.tumbleby.test/api/v1/events"}}, false},
        {"refused address", Value(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Upload f;
        f.track(3);
        f.saves_requested();
        f.answer_with(kEvents, c.route);
        analytics::flush_analytics(f.app);
        if (c.dropped) {
            EXPECT_TRUE(f.queued_names().empty());
            EXPECT_EQ(f.saves_requested(), std::vector{StoreKey::analytics});
            // A refusal that drops the batch counts as a finished attempt, so it must not delay
            // the events that come next.
            EXPECT_EQ(f.next_attempt_in(), std::nullopt);
        } else {
            EXPECT_EQ(f.queued_names(), Upload::names(0, 3));
            EXPECT_TRUE(f.saves_requested().empty());
            // The pause uses the delay as it stood before the failure, and the stored delay is
            // doubled for the next one. After a first failure that means 30 s to wait now and 60 s
            // already in retry_delay.
            EXPECT_EQ(f.next_attempt_in(), Duration(30s));
            EXPECT_EQ(f.retry_delay(), 60s);
        }
    }
}

TEST(AnalyticsUpload, FailuresWaitLongerEachTimeUpToTenMinutesAndASuccessStartsOver) {
    Upload f;
    f.track(2);
    f.service->add_route({{"path", kEvents}, {"status", 503}});
    std::size_t sent = 0;
    // The delay doubles from 30 s to 480 s. The next step would be 960 s and is cut to 600 s, and
    // the second 600 shows that it stays there.
    for (const auto pause : {30s, 60s, 120s, 240s, 480s, 600s, 600s}) {
        SCOPED_TRACE(pause.count());
        analytics::flush_analytics(f.app);
        ASSERT_EQ(f.requests_to(kEvents), ++sent);
        EXPECT_EQ(f.next_attempt_in(), Duration(pause));
        // Stopping one second short and then adding that second puts the clock exactly on the due
        // time. The next round's flush must send at that moment, so the due time itself already
        // counts as late enough.
        f.clock.advance(pause - 1s);
        analytics::flush_analytics(f.app);  // too early: nothing is sent
        EXPECT_EQ(f.requests_to(kEvents), sent);
        f.clock.advance(1s);
    }
    // The reset removes the 503 route and the recorded requests as well, which is why the count
    // below is 1 and not one more than sent.
    f.service->reset();
    analytics::flush_analytics(f.app);
    EXPECT_EQ(f.requests_to(kEvents), 1u);
    EXPECT_TRUE(f.queued_names().empty());
    EXPECT_EQ(f.next_attempt_in(), std::nullopt);
    EXPECT_EQ(f.retry_delay(), 30s);
}

TEST(AnalyticsUpload, SwitchedOffTheNextAttemptEmptiesTheQueueWithoutARequest) {
    for (const bool by_setting : {true, false}) {
        SCOPED_TRACE(by_setting ? "setting" : "flag");
        Upload f;
        f.track(3);
        f.saves_requested();
        {
            // The block releases the state lock before the flush, which has to read these same
            // switches. Setting and flag live in different places, and turning off either one must
            // be enough.
            auto state = f.core().lock_state();
            if (by_setting) {
                state->settings.analytics_enabled = false;
            } else {
                state->flags["analytics_enabled"] = false;
            }
        }
        analytics::flush_analytics(f.app);
        EXPECT_TRUE(f.queued_names().empty());
        // Emptying the queue has to request a save too; otherwise the stored copy would still hold
        // the three events.
        EXPECT_EQ(f.saves_requested(), std::vector{StoreKey::analytics});
        EXPECT_EQ(f.requests_to(kEvents), 0u);
        analytics::flush_analytics(f.app);  // already empty: nothing more to save
        EXPECT_TRUE(f.saves_requested().empty());
    }
}

TEST(AnalyticsUpload, EventsThatArriveDuringAnUploadAreNeverTakenForTheSentOnes) {
    // While the upload is held, 1000 newer events push the three sent ones out of the queue.
    Upload f;
    f.track(3);
    f.service->add_route({{"path", kEvents}, {"hold", true}});
    // The held request blocks the thread that flushes, so the flush needs a thread of its own
    // while the test goes on adding events.
    auto upload = std::async(std::launch::async, [&] { analytics::flush_analytics(f.app); });
    // The request must have arrived before more events are tracked. Only then is its batch certain
    // to be e0 to e2, with the newer events coming in during the upload.
    ASSERT_EQ(f.service->wait_for(kEvents), 1);
    // The queue holds 1000 events, so 3 + 1000 drops e0 to e2. An upload that then removed the
    // first three by position would lose e3 to e5, which were never sent.
    f.track(1000, 3);
    f.service->release(kEvents);
    upload.get();
    EXPECT_EQ(f.queued_names(), Upload::names(3, 1000));

    // One newer event pushes out only the oldest of the hundred sent: the other 99 go, and the
    // unsent event behind them stays.
    f.service->reset();
    f.service->add_route({{"path", kEvents}, {"hold", true}});
    upload = std::async(std::launch::async, [&] { analytics::flush_analytics(f.app); });
    ASSERT_EQ(f.service->wait_for(kEvents), 1);
    EXPECT_EQ(f.sent_names(0), Upload::names(3, 100));
    // The batch is e3 to e102 and e3000 pushes out e3. Removing the other 99 leaves e103 to e1002,
    // which is 900 events, and e3000; removing a full hundred from the front would also take the
    // unsent e103.
    f.track(1, 3000);
    f.service->release(kEvents);
    upload.get();
    auto expected = Upload::names(103, 900);
    expected.push_back("e3000");
    EXPECT_EQ(f.queued_names(), expected);
}

TEST(AnalyticsExit, TheExitUploadGivesUpAfterOneAndAHalfSecondsAndTheEventsStayStored) {
    struct Case {
        bool held;
        std::vector<std::string> stored;  // the event names of analytics-queue.json after exit
    };
    // "session_end" is recorded by the exit itself, before its upload. It is therefore stored with
    // the others when the attempt is given up, and sent with them when the service answers.
    const std::vector<Case> cases = {
        {true, {"e0", "e1", "session_end"}},
        {false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held ? "held" : "answered");
        Upload f;
        // The exit calls its upload through this hook. start_network_tasks would set it, but is
        // not run here, so the test sets it by hand.
        f.app.neighbours.upload_analytics = analytics::flush_analytics_within;
        f.track(2);
        {
            // An earlier failure's pause does not hold the exit back.
            auto queue = f.core().lock_analytics();
            queue->next_attempt = f.clock.monotonic_now() + 600s;
            queue->retry_delay = 120s;
        }
        if (c.held) f.service->add_route({{"path", kEvents}, {"hold", true}});
        // In the held case the exit returns only after the fake clock has moved, which this thread
        // does; calling it directly would block the test.
        auto exit = std::async(std::launch::async, [&] { exit_sequence(f.app); });
        ASSERT_EQ(f.service->wait_for(kEvents), 1);
        if (c.held) {
            // The clock moves only once the request is at the service, so the 1.5 s limit is
            // tested on an upload under way. One millisecond before the limit the exit must still
            // be waiting.
            f.clock.advance(1499ms);
            EXPECT_EQ(exit.wait_for(0s), std::future_status::timeout);
            f.clock.advance(1ms);
            EXPECT_EQ(f.service->wait_for(kEvents, 1, true), 1);  // the request was cancelled
        }
        // These 20 s are real time and only keep a hung exit from blocking the whole test run; the
        // fake clock has no part in them.
        ASSERT_EQ(exit.wait_for(20s), std::future_status::ready);
        exit.get();

        const Value stored = Value::parse(test_support::read_text(f.dir.path() / "analytics-queue.json"));
        std::vector<std::string> stored_names;
        for (const auto& event : stored) stored_names.push_back(event["name"].get<std::string>());
        EXPECT_EQ(stored_names, c.stored);
        // An abandoned attempt is no failure: the back-off stays as it was.
        EXPECT_EQ(f.retry_delay(), c.held ? 120s : 30s);
        // The exit lifts the ten-minute pause set above, and neither outcome sets a new one. The
        // delay differs: giving up leaves the 120 s alone, while a success returns it to 30 s.
        EXPECT_EQ(f.next_attempt_in(), std::nullopt);
    }
}

TEST(StartupNetworkTask, RefreshesTheFlagsFetchesAnnouncementsThenUploadsFiveSecondsLater) {
    Upload f;
    f.service->add_route({{"path", "/api/v1/flags"}, {"body", {{"flags", {{"brand_new", true}}}}}});
    // The hook runs on the task's thread, so a promise carries its finding to the test. It can be
    // set only once: a second fetch would throw.
    std::promise<bool> fetched;  // whether the flags were already refreshed when it ran
    f.app.neighbours.fetch_announcements = [&](App& app) {
        fetched.set_value(core_state(app).lock_state()->flags.contains("brand_new"));
    };
    f.track(2);
    analytics::start_network_tasks(f.app);
    EXPECT_TRUE(f.app.neighbours.upload_analytics);

    // The clock may move only after the timer exists. Advanced earlier, the five seconds would be
    // counted from the later time and the upload would not come when expected.
    ASSERT_TRUE(f.runtime.wait_for_pending_timers(1, 10s));  // the pause has begun
    EXPECT_TRUE(fetched.get_future().get());
    EXPECT_EQ(f.requests_to("/api/v1/flags"), 1u);
    f.clock.advance(4999ms);
    EXPECT_EQ(f.requests_to(kEvents), 0u);
    f.clock.advance(1ms);
    ASSERT_TRUE(f.app.wait_idle(10s));
    EXPECT_EQ(f.requests_to(kEvents), 1u);
    EXPECT_TRUE(f.queued_names().empty());
}

TEST(StartupNetworkTask, AStopDuringThePauseLeavesTheUploadToTheExit) {
    Upload f;
    f.track(2);
    analytics::start_network_tasks(f.app);
    ASSERT_TRUE(f.runtime.wait_for_pending_timers(1, 10s));
    // The clock has not moved, so the pause is still running when the runtime stops. The task must
    // then end without sending, and the events must stay in the queue for the exit to find.
    f.runtime.shutdown();
    EXPECT_EQ(f.requests_to(kEvents), 0u);
    EXPECT_EQ(f.queued_names(), Upload::names(0, 2));
}

TEST(StartupNetworkTask, NothingStartsWithoutAClient) {
    Upload f;
    f.app.http.reset();
    analytics::start_network_tasks(f.app);
    // A limit of 0 ms asks for the state right now: no task was started at all, rather than one
    // that started and ended early.
    EXPECT_TRUE(f.app.wait_idle(0ms));
    EXPECT_FALSE(f.runtime.wait_for_pending_timers(1, 0ms));
}

TEST(StartupNetworkTask, SetupStartsItAndTheExitUploadsTheSessionsEvents) {
    // Loading the settings keeps the API base on the official host, which a test client
    // cannot reach: the refresh fails, and the exit's upload goes to the fake service.
    test_support::SetupProgram program;
    auto& service = program.service;
    App& app = *program.app;
    std::promise<void> fetched;
    app.neighbours.fetch_announcements = [&](App&) { fetched.set_value(); };
    // The start-up task would open the library and record "library_opened" at a moment of its
    // own, racing the exit upload below; this test is about the network task only.
    app.neighbours.startup_task = nullptr;

    ::testing::internal::CaptureStderr();
    program.set_up();
    // The announcements are fetched after the flag refresh. Once this promise is set, the refresh
    // has already failed and its message is in the captured output.
    ASSERT_EQ(fetched.get_future().wait_for(20s), std::future_status::ready);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("flags: API unreachable, using cached/default flags"));

    // The address is changed only after the failed refresh and before the exit, so the exit's
    // upload is the one request that reaches the fake service.
    core_state(app).lock_state()->settings.api_base_url = service->origin();
    exit_sequence(app);
    const auto sent = service->requests(kEvents);
    ASSERT_EQ(sent.size(), 1u);
    const Value body = Value::parse(sent[0]["body"].get<std::string>());
    std::vector<std::string> names;
    for (const auto& event : body["events"]) names.push_back(event["name"]);
    // The order shows that the exit records "session_end" before it builds the batch. Had it been
    // added afterwards, it would be missing here and left in the stored queue.
    EXPECT_EQ(names, (std::vector<std::string>{"app_installed", "app_opened", "session_start", "session_end"}));
    EXPECT_EQ(Value::parse(test_support::read_text(program.dir.path() / "analytics-queue.json")), Value::array());
}

// The housekeeping loop's uploads and flag refreshes wait on the service, up to their time-out.
// Held there, they must not keep a command from running.
TEST(HousekeepingNetworkJobs, HeldRequestsAtTheServiceDoNotDelayACommand) {
    Upload f;
    platform::fake::FakeDesktop desktop;
    auto host = stage::install_stage_host(f.app, desktop.awareness());
    host->jobs.flush_analytics = analytics::flush_analytics;
    host->jobs.refresh_flags = features::refresh_flags;
    f.service->add_route({{"path", "/api/v1/flags"}, {"hold", true}});
    f.service->add_route({{"path", std::string(kEvents)}, {"hold", true}});
    f.track(2);

    f.clock.advance(3600s);
    for (int pass = 0; pass < 30; ++pass) host->tick_pass();
    // Both requests have to be held at the service before the command is spawned; otherwise the
    // command could run first and prove nothing.
    ASSERT_EQ(f.service->wait_for("/api/v1/flags"), 1);
    ASSERT_EQ(f.service->wait_for(kEvents), 1);

    // A command's task, on the task pool.
    auto command = f.runtime.spawn([] { return 7; });
    // Well inside the requests' own 8 s time-out, after which they would free the pool anyway.
    const bool ran = command.wait_for(4s) == std::future_status::ready;
    // The held requests are released before the result is checked, so they can finish and the app
    // can become idle even when the command did not run in time.
    f.service->release();
    EXPECT_TRUE(ran) << "the command waited behind the held requests";
    EXPECT_TRUE(f.app.wait_idle(20s));
    f.runtime.shutdown();
}

}  // namespace
}  // namespace tumbleby
