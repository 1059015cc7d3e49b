// The social features against the fake web service on the fake clock: the inbox loop, pal
// messages and duels, visits and notifications, and friends' birthdays.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/setup.h"
#include "base/time_format.h"
#include "core/run_events.h"
#include "core/settings.h"
#include "pals/friends_birthdays.h"
#include "pals/inbox.h"
#include "pals/messages.h"
#include "pals/session.h"
#include "pals/status.h"
#include "pals/visits.h"
#include "pals/wiring.h"
#include "reminders/commands.h"
#include "reminders/present.h"
#include "support/online_fixture.h"
#include "support/setup_program.h"

namespace tumbleby {
namespace {

using json::Value;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// kFriends is the leading part of the two paths above it, so its own route is registered under
// "path"; a "pathPrefix" route on it would cover the inbox and the messages as well.
constexpr const char* kInbox = "/api/v1/social/inbox";
constexpr const char* kMessages = "/api/v1/social/messages";
constexpr const char* kFriends = "/api/v1/social";
// These labels have to agree with the stage windows that the fixture lists and creates. Events are
// looked up by label, so a mismatch would show as an empty list, not as an error.
constexpr const char* kStage = "stage-0-normal";
constexpr const char* kTopStage = "stage-0-top";

AccountState signed_in(const std::string& user, const std::string& token) {
    AccountState account;
    account.token = token;
    account.user_id = user;
    account.is_anonymous = false;
    return account;
}

// A signed-in user "u1" (token "tok-1") with one character "pal" on a stage window that
// exists, the library window open and ready, and an English locale.
struct Pals : test_support::OnlineFixture {
    Pals() {
        // The hooks read the members at the time of the call, so a test can change idle_ms or
        // fullscreen later and the next presence check sees it. They hold the fixture's address,
        // so the fixture has to stay where it was built.
        app.neighbours.idle_millis = [this](App&) { return idle_ms; };
        app.neighbours.fullscreen_app_reported = [this](App&, const CoreState&) { return fullscreen; };
        {
            // The guard lives just for this block, so the state is unlocked again before the code
            // under test needs it.
            auto state = core().lock_state();
            state->account = signed_in("u1", "tok-1");
            state->settings.locale = "en";
            DisplayInfo display;
            display.id = "display-1";
            state->displays.push_back(display);
            OverlayInstance pal;
            pal.id = "pal";
            pal.display_id = "display-1";
            state->overlays.overlays.push_back(pal);
            state->library_ready = true;
        }
        // Both windows are on the display that the character names as its own and differ in the
        // layer. A character with always_on_top set is looked for on the "top" one, which the duel
        // tests use.
        app.neighbours.stage_windows = [](App&) {
            return std::vector<StageName>{{kStage, "display-1", "normal"}, {kTopStage, "display-1", "top"}};
        };
        // The three windows can share one page because the tests never load it; they just read
        // what was emitted to each label.
        for (const char* label : {kStage, kTopStage, "library"}) {
            platform::WindowSpec spec;
            spec.label = label;
            spec.page = "/stage.html";
            EXPECT_TRUE(platform.fake_windows_ref().create(spec));
        }
    }
    // The loop ends at once on the exit, also in the middle of a poll.
    ~Pals() {
        // The flag is set before the signal, so a loop woken by it already finds the exit. The
        // other way round it could wake, see no reason to stop and go back to waiting.
        core().quitting = true;
        app.pals_wake.signal();
    }

    // Returns once the loop has its first timer on the fake clock. Without that wait, a test's
    // advance could run before the timer exists, and the wait would then be counted from a later
    // moment.
    void start_loop() {
        pals::start_pals_inbox_loop(app);
        asleep();
    }
    // Until the loop waits on the fake clock.
    void asleep() { ASSERT_TRUE(runtime.wait_for_pending_timers(1, 10s)); }
    // Moves the clock and waits until the loop has sent its `n`th poll.
    void poll_after(Duration step, int n) {
        // Here n is the total number of polls since the start, not the number of new ones. The
        // wait for the request is in real time, since the loop runs on its own thread and needs a
        // moment after the clock has moved.
        clock.advance(step);
        ASSERT_EQ(service->wait_for(kInbox, n), n);
    }
    Value polls() { return service->requests(kInbox); }
    std::string poll_query(size_t index) { return polls().at(index)["query"].get<std::string>(); }

    // Payloads come back parsed and in the order they were emitted, so a test can check the
    // sequence as well as the count.
    std::vector<Value> events(const std::string& label, std::string_view name) {
        std::vector<Value> payloads;
        for (const auto& event : platform.fake_transport_ref().emitted_to(label)) {
            if (event.name == name) payloads.push_back(Value::parse(event.payload));
        }
        return payloads;
    }
    std::vector<std::string> analytics_names() {
        std::vector<std::string> names;
        for (const auto& event : core().lock_analytics()->events) names.push_back(event["name"]);
        return names;
    }
    std::vector<platform::fake::FakeNotification> notifications() { return services.fake_notifier.notifications(); }

    // A command as the library page calls it: its answer, or "error: " and the rejection.
    std::string transport_call(const std::string& command, std::string args = "{}") {
        struct Sink final : platform::ReplySink {
            // The reply may be delivered on another thread, so it crosses over through a promise.
            // A promise takes one value: a second delivery would throw.
            void deliver(platform::Reply reply) override { answer.set_value(std::move(reply)); }
            std::promise<platform::Reply> answer;
        };
        // The sink is shared with the resolver instead of living on this stack frame, because a
        // command may answer after this function has given up waiting.
        auto sink = std::make_shared<Sink>();
        // The future is taken before the command runs, as the answer may be delivered before
        // invoke_handler even returns.
        auto answered = sink->answer.get_future();
        platform::Invocation call;
        call.command = command;
        call.window_label = "library";
        // Index 0 picks the payload alternative that carries the arguments as JSON text, the form
        // in which the page sends them.
        call.payload.emplace<0>(std::move(args));
        call.resolver = platform::Resolver(sink, command);
        if (!invoke_handler(app, std::move(call))) return "error: no such command";
        // The limit is real time, not the fake clock, so a command that never answers gives a
        // readable failure instead of a hanging test.
        if (answered.wait_for(20s) != std::future_status::ready) return "error: no answer";
        const platform::Reply reply = answered.get();
        return reply.ok ? reply.value : "error: " + reply.value;
    }

    // In milliseconds. Up to and including 120000 the user counts as present; 120001 is the first
    // value that counts as away.
    std::uint64_t idle_ms = 0;
    bool fullscreen = false;
};

Value message(const std::string& id, const std::string& to, Value extra = Value::object()) {
    Value item{{"id", id}, {"toId", to}, {"kind", "nudge"}, {"from", {{"displayName", "Ada"}, {"username", "ada"}}}};
    // The update replaces whole top-level keys and does not merge nested objects. Passing a "from"
    // with just a displayName therefore also drops the username "ada".
    item.update(extra);
    return item;
}

// ---- the inbox loop

TEST(InboxLoop, FirstPollAfterFourSecondsThenAQuietReplyWaitsThreeSeconds) {
    Pals f;
    // One reply is queued, so the first poll is answered and the second stays open at the service.
    // That keeps the number of polls fixed while the test checks it.
    f.service->queue_inbox(Value{{"cursor", ""}});
    f.start_loop();
    // One millisecond short of the limit nothing may be sent, and the next single millisecond
    // brings the poll. The pair pins the first wait to exactly 4 s; the 2999 ms and 1 ms below do
    // the same for 3 s.
    f.clock.advance(3999ms);
    EXPECT_EQ(f.polls().size(), 0u);
    f.poll_after(1ms, 1);
    const Value first = f.polls()[0];
    // With no cursor yet, the poll still carries an empty since. The URL builder drops the
    // parameter just for a missing value, as PureRules shows.
    EXPECT_EQ(first["query"], "wait=25&since=");
    EXPECT_EQ(first["headers"]["authorization"], "Bearer tok-1");
    EXPECT_EQ(first["headers"]["x-tumbleby-app-version"], "1.2.3");
    // The stored identity starts absent, so the first round tells the stages to start over.
    EXPECT_EQ(f.events(kStage, pals::kResetEvent).size(), 1u);
    EXPECT_EQ(f.events(kTopStage, pals::kResetEvent).size(), 1u);

    // The loop goes back to sleep after it has dealt with the reply, so waiting for that lets the
    // status and the events be read without a race.
    f.asleep();
    EXPECT_EQ(pals::pals_status(f.app), R"({"connected":true,"pendingRequests":0})");
    EXPECT_THAT(f.events(kStage, pals::kStatusEvent), ElementsAre(Value{{"connected", true}, {"pendingRequests", 0}}));
    f.clock.advance(2999ms);
    EXPECT_EQ(f.polls().size(), 1u);
    f.poll_after(1ms, 2);
}

TEST(InboxLoop, NewItemsPollAgainAtOnceAcknowledgingEveryValidIdAndShowingEachMessageOnce) {
    Pals f;
    // The first reply mixes four kinds of item: one for this user, one whose id has a space in it,
    // one valid but meant for somebody else, and one that is no object. The second reply repeats
    // m1 under a new cursor.
    f.service->queue_inbox(Value::array({
        Value{{"cursor", "c1"},
              {"items", Value::array({message("m1", "u1"), Value{{"id", "bad id"}, {"toId", "u1"}},
                                      message("m2", "someone-else"), "not an object"})}},
        Value{{"cursor", "c2"}, {"items", Value::array({message("m1", "u1")})}},
    }));
    f.start_loop();
    // One advance yields three polls: both replies bring valid items and a new cursor, so the loop
    // asks again without a wait. The third poll finds the queue empty and is held.
    f.poll_after(4s, 3);
    // m2 is acknowledged although it belongs to another user and is not shown, while "bad id"
    // never gets into the query. Acknowledging depends on the id alone, showing also on the
    // recipient.
    EXPECT_EQ(f.poll_query(1), "wait=25&ack=m1,m2&since=c1");
    // The repeated m1 is acknowledged a second time even though it is not shown a second time.
    EXPECT_EQ(f.poll_query(2), "wait=25&ack=m1&since=c2");

    // m1 reached the library once, and a visit by the character on screen at once.
    const auto library = f.events("library", pals::kMessageEvent);
    ASSERT_EQ(library.size(), 1u);
    EXPECT_EQ(library[0]["id"], "m1");
    const auto visits = f.events(kStage, pals::kVisitEvent);
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0]["overlayId"], "pal");
    EXPECT_EQ(visits[0]["message"], message("m1", "u1"));
    EXPECT_EQ(visits[0]["sound"], true);
    EXPECT_THAT(f.analytics_names(), ElementsAre("pal_message_received"));
    EXPECT_TRUE(f.notifications().empty());
}

TEST(InboxLoop, UnavailableIdlesTenMinutesWithOneLogLineAndOtherFailuresBackOff) {
    Pals f;
    // Each route serves its number of requests and then gives way to the next. Poll 1 succeeds,
    // poll 2 gets the 401, polls 3 and 4 get the 500, and poll 5 is past them all.
    f.service->add_route({{"path", kInbox}, {"times", 1}, {"body", {{"cursor", ""}, {"pendingRequests", 2}}}});
    f.service->add_route({{"path", kInbox}, {"times", 1}, {"status", 401}});
    f.service->add_route({{"path", kInbox}, {"times", 2}, {"status", 500}});
    ::testing::internal::CaptureStderr();
    f.start_loop();
    f.poll_after(4s, 1);
    f.asleep();
    f.poll_after(3s, 2);  // 401
    f.asleep();
    EXPECT_EQ(pals::pals_status(f.app), R"({"connected":false,"pendingRequests":0})");
    // 599 s and then 1 s make the 600 s of the idle wait. The 500 after it starts at 5 s, so the
    // idle time does not count as a step of the backoff.
    f.clock.advance(599s);
    EXPECT_EQ(f.polls().size(), 2u);
    f.poll_after(1s, 3);  // 500: logged, 5 s
    f.asleep();
    f.clock.advance(4999ms);
    EXPECT_EQ(f.polls().size(), 3u);
    f.poll_after(1ms, 4);  // 500 again: not logged, 10 s
    f.asleep();
    f.clock.advance(9999ms);
    EXPECT_EQ(f.polls().size(), 4u);
    f.poll_after(1ms, 5);
    const std::string log = ::testing::internal::GetCapturedStderr();

    const auto count = [&](const std::string& line) {
        size_t n = 0;
        // The search moves on by one character after each hit, so two equal log lines would be
        // counted as two.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("pals: inbox unavailable (401), idle"), 1u);
    EXPECT_EQ(count("pals: inbox poll failed (status 500)"), 1u);
    // Five polls lead to two status events: the status is sent when it changes, and the 500s after
    // the 401 leave it disconnected with no pending requests.
    EXPECT_THAT(f.events(kStage, pals::kStatusEvent),
                ElementsAre(Value{{"connected", true}, {"pendingRequests", 2}},
                            Value{{"connected", false}, {"pendingRequests", 0}}));
}

TEST(InboxLoop, ALiveDuelRetriesEightTimesQuicklyUnlessTheServiceIsBusy) {
    struct Case {
        int status;
        int quick_retries;
    };
    // For 500, poll 1 brings the duel and poll 2 fails at once. Eight retries 2 s apart are polls
    // 3 to 10, and poll 11 comes after the ordinary 5 s. For 503 and 429 there is no quick retry,
    // so poll 3 already waits the 5 s.
    for (const auto& c : std::vector<Case>{{500, 8}, {503, 0}, {429, 0}}) {
        Pals f;
        const Value live = Value::array({{{"id", "d1"}, {"rev", 1}, {"status", "active"}}});
        f.service->add_route({{"path", kInbox}, {"times", 1}, {"body", {{"cursor", ""}, {"duels", live}}}});
        // One more failure than there are quick retries, because the poll that goes out right
        // after the duel has to fail first.
        f.service->add_route({{"path", kInbox}, {"times", c.quick_retries + 1}, {"status", c.status}});
        f.start_loop();
        f.poll_after(4s, 2);  // a duel was applied: the next poll at once
        for (int retry = 1; retry <= c.quick_retries; ++retry) {
            f.asleep();
            f.poll_after(2s, 2 + retry);
        }
        f.asleep();
        f.clock.advance(4999ms);
        EXPECT_EQ(f.polls().size(), size_t(c.quick_retries + 2)) << c.status;
        f.poll_after(1ms, c.quick_retries + 3);
    }
}

TEST(InboxLoop, SigningOutAbandonsAHeldPollAndTheNextAccountStartsAfresh) {
    Pals f;
    f.service->queue_inbox(Value{{"cursor", "c5"}, {"items", Value::array({message("m1", "u1")})}});
    f.start_loop();
    f.poll_after(4s, 2);  // held by the service
    EXPECT_EQ(f.poll_query(1), "wait=25&ack=m1&since=c5");

    // The sign-out has to reach the loop while its request is open. The clock is not moved here,
    // so it is the account change itself that ends the poll.
    set_account(f.app, AccountState{});
    // The last argument makes the wait count requests that the client broke off instead of
    // requests that arrived.
    EXPECT_EQ(f.service->wait_for(kInbox, 1, true), 1);
    f.asleep();
    EXPECT_EQ(f.events(kStage, pals::kResetEvent).size(), 2u);
    // Messages still waiting to be shown belong to the account that left and must not appear under
    // the next one.
    EXPECT_TRUE(f.core().lock_pals_state()->queue.empty());

    // Again no time passes: signing in wakes the loop by itself. The new poll has neither the ack
    // for m1 nor the cursor c5, both of which belonged to u1.
    set_account(f.app, signed_in("u2", "tok-2"));
    ASSERT_EQ(f.service->wait_for(kInbox, 3), 3);
    const Value third = f.polls()[2];
    EXPECT_EQ(third["query"], "wait=25&since=");
    EXPECT_EQ(third["headers"]["authorization"], "Bearer tok-2");
    // Three resets in total: at the first round for u1, at the sign-out, and for u2.
    EXPECT_EQ(f.events(kStage, pals::kResetEvent).size(), 3u);
}

TEST(InboxLoop, AnotherAccountDuringAWaitDoesNotInheritTheCursor) {
    Pals f;
    // The first c7 differs from the empty start and so causes an immediate poll. The second c7
    // changes nothing, which puts the loop into its quiet wait, the state this test needs.
    f.service->queue_inbox(Value::array({Value{{"cursor", "c7"}}, Value{{"cursor", "c7"}}}));
    f.start_loop();
    f.poll_after(4s, 2);  // the cursor moved: at once
    f.asleep();                                     // the same cursor again: a quiet wait
    // Unlike the sign-out test, no request is open here. The change has to cut a timed wait short
    // and still drop c7 before the next query is built.
    set_account(f.app, signed_in("u2", "tok-2"));
    ASSERT_EQ(f.service->wait_for(kInbox, 3), 3);
    EXPECT_EQ(f.poll_query(2), "wait=25&since=");
}

TEST(InboxLoop, RefreshDuringAPollWithTheSameAccountKeepsThePoll) {
    Pals f;
    f.start_loop();
    f.poll_after(4s, 1);  // held by the service
    // The refresh wakes the loop during its poll. As the account is the same, the open request
    // must survive; breaking it off would show as an aborted first request.
    ASSERT_EQ(f.transport_call("pals_refresh"), "null");
    f.service->queue_inbox(Value{{"cursor", "c1"}});  // answers the held poll
    ASSERT_EQ(f.service->wait_for(kInbox, 2), 2);
    EXPECT_TRUE(f.service->requests(kInbox)[0]["aborted"] == false);
    EXPECT_EQ(f.poll_query(1), "wait=25&since=c1");
}

TEST(InboxLoop, AnOlderDuelRevisionIsIgnored) {
    Pals f;
    const auto duel = [](int rev) { return Value{{"id", "d1"}, {"rev", rev}, {"status", "active"}}; };
    // The cursor stays empty in both replies, so the duels alone decide whether the loop polls
    // again. Revision 3 is applied and leads to poll 2 at once; revision 2 is older and does not
    // count as news.
    f.service->queue_inbox(Value::array({Value{{"cursor", ""}, {"duels", Value::array({duel(3)})}},
                                         Value{{"cursor", ""}, {"duels", Value::array({duel(2)})}}}));
    f.start_loop();
    f.poll_after(4s, 2);
    f.asleep();  // nothing applied, nothing new: a quiet wait
    const auto shown = f.events(kStage, pals::kDuelEvent);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (Value{{"duel", duel(3)}, {"overlayId", "pal"}}));
    // The older revision is held back from the library too, not just from the stage.
    EXPECT_EQ(f.events("library", pals::kDuelEvent).size(), 1u);
}

TEST(InboxLoop, FriendRequestsNotifyOnlyWhenTheyRiseBetweenTwoSuccessfulPolls) {
    Pals f;
    const auto pending = [](int n) { return Value{{"cursor", ""}, {"pendingRequests", n}}; };
    // The counts go 1, 2, 1. The first has nothing to compare with, the step to 2 is the one rise,
    // and the fall back to 1 stays silent, so one notification is expected.
    f.service->queue_inbox(Value::array({pending(1), pending(2), pending(1)}));
    f.start_loop();
    f.poll_after(4s, 1);
    f.asleep();
    EXPECT_TRUE(f.notifications().empty());  // the first poll only learns the count
    f.poll_after(3s, 2);
    f.asleep();
    f.poll_after(3s, 3);
    f.asleep();
    EXPECT_THAT(f.notifications(),
                ElementsAre(platform::fake::FakeNotification{"🤝 New friend request", "Accept it in Tumbleby → Pals."}));
}

TEST(InboxLoop, PureRules) {
    // A missing cursor leaves since out, while an empty string keeps it with no value. The two are
    // different inputs and must not be folded together.
    EXPECT_EQ(pals::inbox_poll_url("https://a.test", {}, std::nullopt), "https://a.test/api/v1/social/inbox?wait=25");
    EXPECT_EQ(pals::inbox_poll_url("https://a.test", {"x", "y"}, std::string()),
              "https://a.test/api/v1/social/inbox?wait=25&ack=x,y&since=");

    std::vector<std::uint32_t> waits;
    std::uint32_t backoff = 0;
    // From 0 the wait starts at 5 and doubles. After 80 the next would be 160, which is cut to
    // 120, and 120 then stays.
    for (int i = 0; i < 7; ++i) waits.push_back(backoff = pals::next_backoff(backoff));
    EXPECT_THAT(waits, ElementsAre(5, 10, 20, 40, 80, 120, 120));

    struct Jitter {
        std::int64_t wall_ns;
        std::uint64_t n;
        std::uint64_t expected;
    };
    // The first time is 1,234,567 ns past a whole second, and 617 × 2000 = 1,234,000 leaves 567. A
    // range of 0 must not be divided by and gives 0, and so does a time before 1970.
    for (const auto& c : std::vector<Jitter>{{1'767'225'600'001'234'567, 2000, 567}, {1'767'225'600'001'234'567, 0, 0},
                                             {-5'000'000'123, 2000, 0}}) {
        FakeClock clock(WallTime{std::chrono::nanoseconds{c.wall_ns}});
        EXPECT_EQ(pals::random_below(clock, c.n), c.expected) << c.wall_ns;
    }

    // Acknowledgements of an unfinished poll go first; repeats side by side count once; 50 stay.
    test_support::OnlineFixture f;
    f.core().lock_pals_state()->pending_acks = {"b", "c"};
    // The new ids go in front of the pending ones: a, a, b and then b, c. Dropping equal
    // neighbours from a, a, b, b, c leaves a, b, c.
    pals::merge_ack_ids(f.core(), {"a", "a", "b"});
    EXPECT_THAT(f.core().lock_pals_state()->pending_acks, ElementsAre("a", "b", "c"));
    std::vector<std::string> taken;
    for (int i = 0; i < 60; ++i) taken.push_back("t" + std::to_string(i));
    // 60 new ids and the 3 pending ones make 63. The list is cut at the end, so t50 to t59 and a,
    // b, c are lost and t0 to t49 stay.
    pals::merge_ack_ids(f.core(), taken);
    const auto kept = f.core().lock_pals_state()->pending_acks;
    ASSERT_EQ(kept.size(), 50u);
    EXPECT_EQ(kept.front(), "t0");
    EXPECT_EQ(kept.back(), "t49");
}

// ---- messages and duels

TEST(PalMessages, InvalidInputAndNoSessionFailBeforeAnyRequestInTheLocalesLanguage) {
    struct Case {
        Value input;
        bool signed_in;
        std::string locale;
        std::string error;
    };
    // The input is refused for a phrase of 65 characters, an unknown field, an unknown kind, a
    // missing or numeric recipient, and a value that is no object. The last two rows have good
    // input but no session; "de" gets the Turkish text, so English is not the fallback.
    const std::vector<Case> cases = {
        {{{"to", "u2"}, {"kind", "phrase"}, {"phrase", std::string(65, 'p')}}, true, "en", "Couldn't send."},
        {{{"to", "u2"}, {"kind", "phrase"}, {"phrase", std::string(65, 'p')}}, true, "tr", "Gönderilemedi."},
        {{{"to", "u2"}, {"kind", "nudge"}, {"extra", "x"}}, true, "en", "Couldn't send."},
        {{{"to", "u2"}, {"kind", "wave"}}, true, "en", "Couldn't send."},
        {{{"kind", "nudge"}}, true, "en", "Couldn't send."},
        {{{"to", 7}, {"kind", "nudge"}}, true, "en", "Couldn't send."},
        {"nudge", true, "en", "Couldn't send."},
        {{{"to", "u2"}, {"kind", "nudge"}}, false, "en", "Sign in first."},
        {{{"to", "u2"}, {"kind", "nudge"}}, false, "de", "Önce hesabına giriş yap."},
    };
    // One fixture serves all the rows, so the request count at the end covers the whole table.
    Pals f;
    for (const auto& c : cases) {
        {
            // The guard is released before the send below, which takes the account and the locale
            // from this same state.
            auto state = f.core().lock_state();
            state->settings.locale = c.locale;
            state->account = c.signed_in ? signed_in("u1", "tok-1") : AccountState{};
        }
        const auto sent = pals::send_pal_message(f.app, c.input);
        ASSERT_FALSE(sent) << c.input.dump();
        EXPECT_EQ(sent.error(), c.error) << c.input.dump();
    }
    EXPECT_EQ(f.requests_to(kMessages), 0u);
}

TEST(PalMessages, ASentMessageReachesTheServiceAsGivenAndTheLibrary) {
    Pals f;
    const Value input{{"to", "u2"}, {"kind", "nudge"}};
    const auto reply = f.transport_call("pals_send", Value{{"input", input}}.dump());
    const Value answered = Value::parse(reply);
    EXPECT_EQ(answered["to"], "u2");
    const auto sent = f.service->requests(kMessages);
    ASSERT_EQ(sent.size(), 1u);
    // The service gets the inner input object, not the {"input": ...} wrapper in which the page
    // passes its arguments.
    EXPECT_EQ(Value::parse(sent[0]["body"].get<std::string>()), input);
    EXPECT_EQ(sent[0]["headers"]["authorization"], "Bearer tok-1");
    // The library is told with the service's answer, the same object that the caller gets, not
    // with the input that was sent.
    EXPECT_THAT(f.events("library", pals::kMessageEvent), ElementsAre(answered));
    EXPECT_THAT(f.analytics_names(), ElementsAre("pal_message_sent"));
    EXPECT_EQ(f.core().lock_analytics()->events[0]["props"], (Value{{"via", "stage"}}));
}

TEST(PalMessages, RefusalsAnswerTheServicesWords) {
    struct Case {
        Value body;
        std::string message_error;
        std::string duel_error;
    };
    // The same body is read in two ways. A message takes the words alone and also accepts them at
    // the top level; a duel puts the code in front and ignores top-level words. An empty code, a
    // message that is no string or a body that is no object falls back to the general text.
    const std::vector<Case> cases = {
        {{{"error", {{"code", "rate_limited"}, {"message", "Slow down"}}}}, "Slow down", "rate_limited: Slow down"},
        {{{"message", "Top-level words"}}, "Top-level words", "Couldn't send, try again later."},
        {{{"error", {{"code", ""}, {"message", 5}}}}, "Couldn't send, try again later.", "Couldn't send, try again later."},
        {"", "Couldn't send, try again later.", "Couldn't send, try again later."},
    };
    for (const auto& c : cases) {
        Pals f;
        // The prefix covers the messages path and the duels path, so one route refuses both calls.
        f.service->add_route({{"pathPrefix", "/api/v1/social/"}, {"status", 429}, {"body", c.body}});
        const auto sent = pals::send_pal_message(f.app, Value{{"to", "u2"}, {"kind", "nudge"}});
        ASSERT_FALSE(sent);
        EXPECT_EQ(sent.error(), c.message_error) << c.body.dump();
        const auto acted = pals::duel_action(f.app, Value{{"action", "decline"}, {"duelId", "D"}});
        ASSERT_FALSE(acted);
        EXPECT_EQ(acted.error(), c.duel_error) << c.body.dump();
        // A refused action leaves no trace in the analytics, which record what the service
        // accepted.
        EXPECT_TRUE(f.analytics_names().empty());
    }
}

TEST(Duels, ActionsAreCheckedThenPostedToTheirPaths) {
    struct Case {
        Value input;
        std::string path;  // empty: refused before any request
        Value body;
    };
    // Round 2 passes, while 3 and the fraction 1.5 do not. The duel id becomes part of the path,
    // so "../x" must be stopped before a URL is built from it. A field that does not belong to the
    // action, such as "to" in a cancel, refuses the whole input.
    const std::vector<Case> cases = {
        {{{"action", "pick"}, {"duelId", "D"}, {"move", "shield"}, {"round", 3}}, "", nullptr},
        {{{"action", "pick"}, {"duelId", "D"}, {"move", "shield"}, {"round", 1.5}}, "", nullptr},
        {{{"action", "pick"}, {"duelId", "D"}, {"move", "kick"}}, "", nullptr},
        {{{"action", "pick"}, {"duelId", "D"}, {"move", "shield"}, {"round", 2}},
         "/api/v1/social/duels/D/pick",
         {{"move", "shield"}, {"round", 2}}},
        {{{"action", "decline"}, {"duelId", "D"}}, "/api/v1/social/duels/D/decline", Value::object()},
        {{{"action", "accept"}, {"duelId", "../x"}}, "", nullptr},
        {{{"action", "cancel"}, {"duelId", "D"}, {"to", "u2"}}, "", nullptr},
        {{{"action", "invite"}, {"to", "u2"}, {"theme", "snow"}}, "/api/v1/social/duels", {{"to", "u2"}, {"theme", "snow"}}},
        {{{"action", "invite"}, {"to", "u2"}, {"theme", "lava"}}, "", nullptr},
        {{{"action", "surrender"}, {"duelId", "D"}}, "", nullptr},
    };
    for (const auto& c : cases) {
        Pals f;
        const auto reply = pals::duel_action(f.app, c.input);
        // Without a path this lists every request the service got, so one sent to a wrong address
        // would be noticed too.
        const auto sent = f.service->requests();
        if (c.path.empty()) {
            ASSERT_FALSE(reply) << c.input.dump();
            EXPECT_EQ(reply.error(), "Couldn't send.");
            EXPECT_EQ(sent.size(), 0u);
            continue;
        }
        ASSERT_TRUE(reply) << reply.error();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["method"], "POST");
        EXPECT_EQ(sent[0]["path"], c.path);
        EXPECT_EQ(Value::parse(sent[0]["body"].get<std::string>()), c.body);
        EXPECT_THAT(f.analytics_names(), ElementsAre("duel_action"));
        // The reply is a duel: it is applied at once.
        EXPECT_EQ(f.events(kStage, pals::kDuelEvent).size(), 1u) << c.input.dump();
    }
}

TEST(Duels, RevisionsPresentersAndInvitesWhileAway) {
    Pals f;
    const auto duel = [](Value rev, Value extra = Value::object()) {
        Value d{{"id", "d1"}, {"rev", rev}, {"status", "active"}};
        d.update(extra);
        return d;
    };
    // The answer is 1 when a revision was put on a stage and 0 when it was not. Here 5 and then 6
    // are shown, the repeated 5 is not, and the id with a space is refused whatever its revision.
    EXPECT_EQ(pals::apply_duel(f.app, duel(5)), 1);
    EXPECT_EQ(pals::apply_duel(f.app, duel(5)), 0);
    EXPECT_EQ(pals::apply_duel(f.app, duel(6)), 1);
    EXPECT_EQ(pals::apply_duel(f.app, Value{{"id", "no good"}, {"rev", 9}}), 0);
    EXPECT_EQ(f.events(kStage, pals::kDuelEvent).size(), 2u);

    // The presenter was removed: the next revision finds another, on the top layer.
    {
        auto state = f.core().lock_state();
        // Renaming the one character makes the remembered presenter disappear, and always_on_top
        // moves its replacement to the other stage window. Revision 7 therefore has to turn up
        // there under the new id.
        state->overlays.overlays[0].id = "other";
        state->overlays.overlays[0].always_on_top = true;
    }
    EXPECT_EQ(pals::apply_duel(f.app, duel(7)), 1);
    const auto top = f.events(kTopStage, pals::kDuelEvent);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0]["overlayId"], "other");

    // An incoming invite while the user is away reaches only the library, and counts again.
    const Value invite{{"id", "d2"}, {"rev", 1}, {"status", "invited"}, {"inviter", false}};
    f.idle_ms = 120001;
    // The earlier revisions reached the library as well, so the check compares with the count at
    // this point instead of with zero.
    const size_t library_before = f.events("library", pals::kDuelEvent).size();
    // The withheld invite's revision is not remembered. That is why the same revision 1 goes to
    // the library twice and, once the user is back, is still new enough to be shown and answer 1.
    EXPECT_EQ(pals::apply_duel(f.app, invite), 0);
    EXPECT_EQ(pals::apply_duel(f.app, invite), 0);
    EXPECT_EQ(f.events("library", pals::kDuelEvent).size(), library_before + 2);
    f.idle_ms = 0;
    EXPECT_EQ(pals::apply_duel(f.app, invite), 1);

    struct Rev {
        Value rev;
        std::int64_t expected;
    };
    // A float with a whole value counts as an integer, so 7.0 is 7. Fractions, strings, null and
    // numbers outside the signed 64-bit range, such as 1e30 or the largest unsigned value, become
    // 0.
    for (const auto& c : std::vector<Rev>{{-3, -3}, {7.0, 7}, {7.5, 0}, {"7", 0}, {1e30, 0},
                                          {Value(std::uint64_t(18446744073709551615ULL)), 0}, {nullptr, 0}}) {
        EXPECT_EQ(pals::duel_rev(Value{{"id", "x"}, {"rev", c.rev}}), c.expected) << c.rev.dump();
    }
    EXPECT_EQ(pals::duel_rev(Value{{"id", "x"}}), 0);
}

// ---- visits and notifications

TEST(PalVisits, AMessageDuringAMeetingIsNeitherShownNorNotified) {
    // A meeting silences both ways of showing a message. With characters on screen it stays queued
    // for later; with them off it is not queued at all, and the notification that would replace
    // the visit is withheld too.
    for (const bool on_screen : {true, false}) {
        Pals f;
        {
            auto state = f.core().lock_state();
            state->settings.pals_on_screen = on_screen;
            state->auto_hide.active = {AutoHideReason::meeting};
            state->auto_hidden = true;
        }
        f.service->queue_inbox(Value{{"cursor", ""}, {"items", Value::array({message("m1", "u1")})}});
        f.start_loop();
        // The item makes the loop poll again at once, after it has handled the first reply.
        // Waiting for poll 2 thus gives the missing visit and notification a real chance to appear
        // before they are checked.
        f.poll_after(4s, 2);
        EXPECT_EQ(f.events("library", pals::kMessageEvent).size(), 1u);
        EXPECT_TRUE(f.events(kStage, pals::kVisitEvent).empty());
        EXPECT_TRUE(f.notifications().empty());
        EXPECT_EQ(f.core().lock_pals_state()->queue.size(), on_screen ? 1u : 0u);
    }
}

TEST(PalVisits, WithCharactersOffScreenTheSenderIsNamedInANotification) {
    Pals f;
    f.core().lock_state()->settings.pals_on_screen = false;
    f.service->queue_inbox(
        Value{{"cursor", ""},
              {"items", Value::array({message("m1", "u1", {{"from", {{"displayName", "<b>Ada</b> & \"co\""}}}})})}});
    f.start_loop();
    f.poll_after(4s, 2);
    // Plain text for the notifier, which keeps markup from taking effect on its side.
    EXPECT_THAT(f.notifications(),
                ElementsAre(platform::fake::FakeNotification{"💬 <b>Ada</b> & \"co\"", "Nudged you! 📳"}));
    EXPECT_TRUE(f.events(kStage, pals::kVisitEvent).empty());
}

TEST(PalVisits, NotificationTexts) {
    struct Case {
        Value message;
        bool english;
        std::string title;
        std::string body;
    };
    const std::string long_name(100, 'n');
    // The letter takes two bytes in UTF-8, so this name shows whether the title is cut by
    // characters or by bytes.
    const std::string long_turkish_name = [] {
        std::string s;
        for (int i = 0; i < 90; ++i) s += "ş";
        return s;
    }();
    // The title has room for 78 characters of the name, which is 156 bytes for the Turkish one. A
    // missing sender becomes "Tumbleby", but a sender whose names are blank leaves the title
    // empty. Spaces around a name stay, a message without a kind reads as a nudge, and unknown
    // emotes and phrases get a general text.
    const std::vector<Case> cases = {
        {{{"kind", "emote"}, {"emote", "hug"}, {"from", {{"username", "fox"}}}}, true, "💬 fox", "🤗"},
        {{{"kind", "emote"}, {"emote", "dance"}}, false, "💬 Tumbleby", "✨"},
        {{{"kind", "phrase"}, {"phrase", "tea"}, {"from", {{"displayName", "   "}, {"username", ""}}}},
         false,
         "💬 ",
         "🍵 Çay molası? Demlik hazır."},
        {{{"kind", "phrase"}, {"phrase", "nope"}}, true, "💬 Tumbleby", "💬 Sent you a quick message."},
        {{{"kind", "birthday"}, {"from", {{"displayName", " Ela "}}}}, false, "💬  Ela ", "Doğum gününü kutluyor! 🎂"},
        {{{"from", {{"displayName", long_name}}}}, true, "💬 " + long_name.substr(0, 78), "Nudged you! 📳"},
        {{{"kind", "nudge"}, {"from", {{"displayName", long_turkish_name}}}}, false,
         "💬 " + long_turkish_name.substr(0, 78 * 2), "Seni titretti! 📳"},
    };
    for (const auto& c : cases) {
        const auto text = pals::pal_message_notification(c.message, c.english);
        EXPECT_EQ(text.title, c.title) << c.message.dump();
        EXPECT_EQ(text.body, c.body) << c.message.dump();
    }
}

TEST(PalVisits, QueuedMessagesWaitForTheUserExpireAndFallBackToNotifications) {
    Pals f;
    // Puts a message straight into the queue, stamped with the clock's present time and the next
    // sequence number. Expiry is measured from that stamp.
    const auto queue = [&f](const std::string& id) {
        auto pals = f.core().lock_pals_state();
        pals->queue.push_back({pals->next_seq++, f.clock.monotonic_now(), message(id, "u1")});
    };
    queue("old");
    f.clock.advance(1801s);
    // At this point "old" is 1801 s old and past its time, while "new" has just arrived. The next
    // call has to drop the one without touching the other.
    queue("new");
    f.idle_ms = 121000;
    pals::handle_pal_visit(f.app);  // away: the expired one goes, the new one waits
    EXPECT_TRUE(f.events(kStage, pals::kVisitEvent).empty());
    EXPECT_EQ(f.core().lock_pals_state()->queue.size(), 1u);
    f.idle_ms = 0;
    pals::handle_pal_visit(f.app);
    ASSERT_EQ(f.events(kStage, pals::kVisitEvent).size(), 1u);
    EXPECT_EQ(f.events(kStage, pals::kVisitEvent)[0]["message"]["id"], "new");

    // No character to present: a notification at once.
    f.core().lock_state()->overlays.overlays.clear();
    // With no characters left, waiting would not help, so the message leaves the queue as a
    // notification instead of staying there.
    queue("lonely");
    pals::handle_pal_visit(f.app);
    EXPECT_EQ(f.notifications().size(), 1u);
    EXPECT_TRUE(f.core().lock_pals_state()->queue.empty());
}

TEST(PalVisits, TwoCallersAtOnceNeverPresentOneMessageTwice) {
    Pals f;
    for (int i = 0; i < 20; ++i) {
        auto pals = f.core().lock_pals_state();
        pals->queue.push_back({pals->next_seq++, f.clock.monotonic_now(), message("m" + std::to_string(i), "u1")});
    }
    // The same queue is drained from two threads. Each message has to be taken out under the lock
    // by one of them; a look first and a removal later would let both present it.
    auto other = std::async(std::launch::async, [&f] { pals::handle_pal_visit(f.app); });
    pals::handle_pal_visit(f.app);
    // Both drains have ended after this, so the events read below are complete.
    other.get();
    std::vector<std::string> ids;
    for (const auto& visit : f.events(kStage, pals::kVisitEvent)) ids.push_back(visit["message"]["id"]);
    std::sort(ids.begin(), ids.end());
    // The count shows that no message was lost, and the sorted neighbours show that none came
    // twice. Sorting is needed because the two threads may emit in any order.
    EXPECT_EQ(ids.size(), 20u);
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

TEST(PalVisits, BusyOrAway) {
    struct Case {
        std::string what;
        std::function<void(CoreState&, pals::Presence&)> change;
        bool busy;
    };
    // Each row changes one thing in a default state, so one condition alone decides the answer. A
    // fullscreen app reported directly counts as busy, but fullscreen as the mere reason for
    // hiding does not, and the idle limit itself still counts as present.
    const std::vector<Case> cases = {
        {"present", [](CoreState&, pals::Presence&) {}, false},
        {"hidden by hand", [](CoreState& s, pals::Presence&) { s.manual_hidden = true; }, true},
        {"auto-hidden", [](CoreState& s, pals::Presence&) { s.auto_hidden = true; }, true},
        {"fullscreen", [](CoreState&, pals::Presence& p) { p.fullscreen_reported = true; }, true},
        {"projecting", [](CoreState& s, pals::Presence&) { s.auto_hide.active = {AutoHideReason::projecting}; }, true},
        {"fullscreen reason only", [](CoreState& s, pals::Presence&) { s.auto_hide.active = {AutoHideReason::fullscreen}; }, false},
        {"idle 120 s", [](CoreState&, pals::Presence& p) { p.idle_ms = 120000; }, false},
        {"idle 120.001 s", [](CoreState&, pals::Presence& p) { p.idle_ms = 120001; }, true},
    };
    for (const auto& c : cases) {
        CoreState state;
        pals::Presence presence;
        c.change(state, presence);
        EXPECT_EQ(pals::user_busy_or_away(state, presence), c.busy) << c.what;
    }
}

// ---- friends' birthdays

Value friend_entry(const std::string& id, Value extra = Value::object()) {
    Value entry{{"id", id}, {"displayName", "Zeba"}, {"birthday", {{"month", 3}, {"day", 14}}}};
    entry.update(extra);
    return entry;
}

TEST(FriendBirthdays, ParsingKeepsTodaysBirthdaysWithCleanNames) {
    const CivilTime march_14{2026, 3, 14};
    const CivilTime feb_28_common{2026, 2, 28};
    const CivilTime feb_28_leap{2028, 2, 28};
    struct Case {
        Value entry;
        CivilTime today;
        std::optional<FriendBirthday> expected;
    };
    // A birthday on 29 February is kept on the 28th in 2026, which has no 29th, and not in 2028,
    // which has one. The day must be a JSON integer, so 14.0 is refused. A wish already sent drops
    // the friend, but a null there does not. Names lose control characters and outer spaces and
    // end after 40 characters.
    const std::vector<Case> cases = {
        {friend_entry("f1"), march_14, FriendBirthday{"f1", "Zeba"}},
        {friend_entry("f1", {{"birthday", {{"month", 2}, {"day", 29}}}}), feb_28_common, FriendBirthday{"f1", "Zeba"}},
        {friend_entry("f1", {{"birthday", {{"month", 2}, {"day", 29}}}}), feb_28_leap, std::nullopt},
        {friend_entry("f1", {{"birthday", {{"month", 2}, {"day", 30}}}}), march_14, std::nullopt},
        {friend_entry("f1", {{"birthday", {{"month", 3}, {"day", 14.0}}}}), march_14, std::nullopt},
        {friend_entry("f1", {{"birthday", {{"month", -3}, {"day", 14}}}}), march_14, std::nullopt},
        {friend_entry("f1", {{"birthday", nullptr}}), march_14, std::nullopt},
        {friend_entry("f1", {{"birthdayWishSentAt", "2026-03-14T08:00:00Z"}}), march_14, std::nullopt},
        {friend_entry("f1", {{"birthdayWishSentAt", nullptr}}), march_14, FriendBirthday{"f1", "Zeba"}},
        {friend_entry("f 1"), march_14, std::nullopt},
        {friend_entry(std::string(65, 'f')), march_14, std::nullopt},
        {friend_entry("f1", {{"id", 7}}), march_14, std::nullopt},
        {friend_entry("f1", {{"displayName", "   "}, {"username", "tiny_fox"}}), march_14, FriendBirthday{"f1", "tiny_fox"}},
        {friend_entry("f1", {{"displayName", nullptr}}), march_14, FriendBirthday{"f1", ""}},
        {friend_entry("f1", {{"displayName", "  Ze\tba\u0085  "}}), march_14, FriendBirthday{"f1", "Zeba"}},
        {friend_entry("f1", {{"displayName", std::string(45, 'x')}}), march_14, FriendBirthday{"f1", std::string(40, 'x')}},
        {"f1", march_14, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pals::parse_friend(c.entry, c.today), c.expected) << c.entry.dump();
    }
    Value many = Value::array();
    // 25 valid entries check the limit: the first 20 are kept in their order and the rest are
    // dropped.
    for (int i = 0; i < 25; ++i) many.push_back(friend_entry("f" + std::to_string(i)));
    const auto kept = pals::parse_friends(many, march_14);
    ASSERT_EQ(kept.size(), 20u);
    EXPECT_EQ(kept.front().id, "f0");
    EXPECT_EQ(kept.back().id, "f19");
}

TEST(FriendBirthdays, PromptTextsFollowTheLastVowel) {
    struct Case {
        std::string name;
        bool turkish;
        std::string text;
    };
    // The suffix takes its vowel from the last vowel of the name: Zeba gives ı, Kelin i, Dorun u,
    // Nüsü ü. A name that ends in a vowel gets an n before it. Names without a vowel or ending in
    // a digit use a sentence that needs no suffix. English adds 's to whatever it is given, even
    // nothing.
    const std::vector<Case> cases = {
        {"Zeba", true, "Bugün Zeba'nın doğum günü! Kutlamak ister misin?"},
        {"Kelin", true, "Bugün Kelin'in doğum günü! Kutlamak ister misin?"},
        {"Dorun", true, "Bugün Dorun'un doğum günü! Kutlamak ister misin?"},
        {"Nüsü", true, "Bugün Nüsü'nün doğum günü! Kutlamak ister misin?"},
        {"Çağ", true, "Bugün Çağ'ın doğum günü! Kutlamak ister misin?"},
        {"İDİL", true, "Bugün İDİL'in doğum günü! Kutlamak ister misin?"},
        {"Brx", true, "Bugün arkadaşın Brx için doğum günü! Kutlamak ister misin?"},
        {"Ela7", true, "Bugün arkadaşın Ela7 için doğum günü! Kutlamak ister misin?"},
        {"", true, "Bugün arkadaşın  için doğum günü! Kutlamak ister misin?"},
        {"Zeba", false, "It's Zeba's birthday today! Want to celebrate?"},
        {"", false, "It's 's birthday today! Want to celebrate?"},
    };
    for (const auto& c : cases) EXPECT_EQ(pals::birthday_prompt_text(c.name, c.turkish), c.text) << c.name;
}

// Friends' birthdays on 14 March 2026, from the start of the session.
struct Birthdays : Pals {
    Birthdays() {
        // The date has to match the 14 March that friend_entry gives by default, or none of the
        // friends would have a birthday.
        clock.set_wall(parse_rfc3339("2026-03-14T09:00:00Z").value());
        service->add_route({{"path", kFriends},
                            {"method", "GET"},
                            {"body", {{"friends", Value::array({friend_entry("f1"), friend_entry("f2", {{"displayName", "Kelin"}})})}}}});
        pals::connect_pals(app, nullptr);
    }
    // One tick a second, as the tick loop calls it, then what the tick started has ended.
    void ticks(int count) {
        // The step may start work in the background. Waiting for it after each tick ties a fetch
        // or a prompt to one definite second, which the exact tick counts in the tests rely on.
        for (int i = 0; i < count; ++i) {
            clock.advance(1s);
            pals::friend_birthdays_step(app);
            ASSERT_TRUE(app.wait_idle(10s));
        }
    }
    std::vector<std::string> prompted() {
        std::vector<std::string> ids;
        for (const auto& bubble : events(kStage, kBubbleEvent)) ids.push_back(bubble["id"]);
        return ids;
    }
};

TEST(FriendBirthdays, OneFetchADayPerUserFromAMinuteAfterTheStart) {
    Birthdays f;
    f.ticks(59);
    EXPECT_EQ(f.requests_to(kFriends), 0u);
    f.ticks(1);
    EXPECT_EQ(f.requests_to(kFriends), 1u);
    EXPECT_EQ(f.service->requests(kFriends)[0]["headers"]["authorization"], "Bearer tok-1");
    // The fetch belongs to tick 60 and the first prompt to tick 61, since the step that starts the
    // fetch does not have the list yet.
    f.ticks(1);
    EXPECT_THAT(f.prompted(), ElementsAre("bday:f1"));
    const Value bubble = f.events(kStage, kBubbleEvent)[0];
    EXPECT_EQ(bubble, (Value{{"id", "bday:f1"}, {"kind", "birthday"},
                             {"title", "It's Zeba's birthday today! Want to celebrate?"},
                             {"text", "It's Zeba's birthday today! Want to celebrate?"}, {"emoji", "🎂"},
                             {"okLabel", "Celebrate 🎂"}, {"snoozeLabel", "Later"}, {"closeLabel", "Close"},
                             {"snoozeMin", 0}, {"dismissSec", 60}, {"sound", true}, {"overlayId", "pal"}}));
    EXPECT_THAT(f.saves_requested(), ::testing::Contains(store::StoreKey::birthday));
    // After 89 more ticks there is still one prompt, and the 90th brings the second, so prompts
    // are 90 s apart.
    f.ticks(89);
    EXPECT_THAT(f.prompted(), ElementsAre("bday:f1"));
    f.ticks(1);
    EXPECT_THAT(f.prompted(), ElementsAre("bday:f1", "bday:f2"));
    // An hour later it is still the same local day for the same user: no new fetch, and neither
    // friend is prompted again.
    f.ticks(3600);
    EXPECT_EQ(f.requests_to(kFriends), 1u);
    EXPECT_EQ(f.prompted().size(), 2u);

    // Another account the same day: one new fetch, no earlier than 900 s after the last one.
    f.core().lock_state()->account = signed_in("u2", "tok-2");
    // More than 900 s have gone by since the first fetch, so the new account gets its own on the
    // very next tick.
    f.ticks(1);
    EXPECT_EQ(f.requests_to(kFriends), 2u);
    // The next local day: the list is fetched again and the friends are prompted anew.
    f.clock.set_wall(parse_rfc3339("2026-03-15T00:00:30Z").value());
    // The wall clock has jumped by more than 13 hours, yet 900 ticks must pass after the last
    // fetch. The gap is therefore not measured on the wall clock, which just decides that a new
    // day has begun.
    f.ticks(899);
    EXPECT_EQ(f.requests_to(kFriends), 2u);
    f.ticks(1);
    EXPECT_EQ(f.requests_to(kFriends), 3u);
}

TEST(FriendBirthdays, DoneOnTheBubbleMarksTheFriendAndSendsTheWishOnce) {
    Birthdays f;
    // 60 ticks lead to the fetch and one more to the first prompt.
    f.ticks(61);
    ASSERT_THAT(f.prompted(), ElementsAre("bday:f1"));
    ASSERT_TRUE(reminder_action(f.app, "bday:f1", "done", std::nullopt));
    // The wish is sent in the background, so the request can be counted only once that work has
    // ended.
    ASSERT_TRUE(f.app.wait_idle(10s));
    const auto sent = f.service->requests(kMessages);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Value::parse(sent[0]["body"].get<std::string>()), (Value{{"to", "f1"}, {"kind", "birthday"}}));
    EXPECT_EQ(sent[0]["headers"]["authorization"], "Bearer tok-1");
    EXPECT_THAT(f.core().lock_state()->birthday.reminded, ElementsAre("f1"));
    // The friend just wished leaves the list of those still to be asked, so the next prompt starts
    // with f2.
    EXPECT_THAT(f.core().lock_state()->friend_birthdays.friends, ElementsAre(FriendBirthday{"f2", "Kelin"}));

    // The next friend comes 90 s later; any other answer sends nothing, and nobody is asked twice.
    f.ticks(200);
    EXPECT_THAT(f.prompted(), ElementsAre("bday:f1", "bday:f2"));
    ASSERT_TRUE(reminder_action(f.app, "bday:f2", "dismiss", std::nullopt));
    ASSERT_TRUE(f.app.wait_idle(10s));
    f.ticks(200);
    EXPECT_THAT(f.prompted(), ElementsAre("bday:f1", "bday:f2"));
    EXPECT_EQ(f.requests_to(kMessages), 1u);
}

TEST(FriendBirthdays, APromptWithheldWhileAwayTakesBackOnlyItsOwnFriend) {
    Birthdays f;
    f.ticks(60);  // fetched
    // A wish from the library arrives while the prompt is being prepared.
    f.app.neighbours.idle_millis = [&f](App& app) -> std::uint64_t {
        // This runs in the middle of the presence check. When the prompt for f1 is then withheld,
        // f1 has to be taken out of the list by its id; putting back an earlier copy of the list
        // would lose f9.
        pals::mark_friend_wished(app, "f9");
        f.app.neighbours.idle_millis = [](App&) -> std::uint64_t { return 0; };
        return 120001;
    };
    f.ticks(1);
    EXPECT_TRUE(f.prompted().empty());
    EXPECT_THAT(f.core().lock_state()->birthday.reminded, ElementsAre("f9"));
    // The withheld attempt also starts the 90 s wait: nothing for 89 ticks, then f1 is asked after
    // all, because it was taken off the list of reminded friends.
    f.ticks(89);
    EXPECT_TRUE(f.prompted().empty());
    f.ticks(1);
    EXPECT_THAT(f.prompted(), ElementsAre("bday:f1"));
}

TEST(FriendBirthdays, TheLibrarysWishAndTheFriendsOff) {
    Birthdays f;
    // The list is dated with the present day, so the wish is added to it as one more entry of
    // today.
    f.core().lock_state()->birthday.reminded_on = "2026-03-14";
    for (int i = 0; i < 200; ++i) f.core().lock_state()->birthday.reminded.push_back("old" + std::to_string(i));
    ASSERT_EQ(f.transport_call("birthday_friend_wished", R"({"friendId":"f1"})"), "null");
    const auto reminded = f.core().lock_state()->birthday.reminded;
    // The list holds 200 ids. Adding f1 to old0 up to old199 pushes out the oldest, which leaves
    // old1 at the front.
    EXPECT_EQ(reminded.size(), 200u);
    EXPECT_EQ(reminded.front(), "old1");
    EXPECT_EQ(reminded.back(), "f1");

    f.core().lock_state()->settings.pals_on_screen = false;
    // 120 ticks are twice the minute after which the fetch would otherwise come, so with pals off
    // the screen it is skipped and not merely late.
    f.ticks(120);
    EXPECT_EQ(f.requests_to(kFriends), 0u);
}

// ---- set-up

TEST(PalsSetup, TheRealSetUpStartsTheLoopAndTheExitEndsItsPoll) {
    test_support::SetupProgram program;
    auto& service = program.service;
    App& app = *program.app;
    // The hooks are replaced before set_up, the call that sets the program's work going.
    app.neighbours.startup_task = nullptr;
    app.neighbours.fetch_announcements = [](App&) {};
    program.set_up();
    {
        // Address and account can still be set after the start, because the first poll waits for 4
        // s on a fake clock that has not been moved yet.
        auto state = core_state(app).lock_state();
        state->settings.api_base_url = service->origin();
        state->account = signed_in("u1", "tok-1");
    }
    // The loop's first wait is 4 s on the fake clock, begun whenever its thread got there.
    int seen = 0;
    // The clock moves in small steps because nothing here tells when the loop's timer was set. A
    // single jump of 4 s could come before it and be lost. Each step allows 250 ms of real time
    // for the request to arrive.
    for (int second = 0; second < 40 && seen == 0; ++second) {
        program.clock.advance(1s);
        seen = service->wait_for(kInbox, 1, false, 250);
    }
    ASSERT_EQ(seen, 1);
    EXPECT_EQ(service->requests(kInbox)[0]["query"], "wait=25&since=");
    // The poll is held by the service at this moment, so the exit must break it off instead of
    // waiting for an answer; the check below counts it as aborted.
    exit_sequence(app);
    EXPECT_EQ(service->wait_for(kInbox, 1, true), 1);
}

}  // namespace
}  // namespace tumbleby
