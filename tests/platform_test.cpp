// The portable half of the platform layer and the in-memory platform tests run against.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/asset_scope.h"
#include "platform/byte_range.h"
#include "platform/content_policy.h"
#include "platform/fake/platform.h"
#include "platform/mime_types.h"
#include "platform/page_settings.h"
#include "platform/rendering.h"
#include "platform/work_areas.h"

namespace tumbleby::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the main-thread hand-off ----

TEST(MainQueue, RunsTasksOnTheMainThreadInPostingOrder) {
    MainQueue queue({});
    std::vector<int> ran;
    std::thread worker([&] {
        // The tasks touch ran without a lock. That holds because post just queues them and
        // run_pending later runs them on this thread, after the worker has been joined.
        for (int i = 0; i < 100; ++i) queue.post([&ran, i] { ran.push_back(i); });
    });
    worker.join();
    queue.post([&ran] { ran.push_back(100); });
    queue.run_pending();
    ASSERT_EQ(ran.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(ran[static_cast<size_t>(i)], i);
}

TEST(MainQueue, WakesOnlyWhenTheQueueTurnsNonEmpty) {
    int wakes = 0;
    // The hook fires when an empty queue gets its first task: the first post makes 1, the second
    // finds the queue filled, and after the drain the third makes 2. Whoever is woken must drain
    // what is queued, since later posts on top of it bring no new wake.
    MainQueue queue([&wakes] { ++wakes; });
    queue.post([] {});
    queue.post([] {});
    EXPECT_EQ(wakes, 1);
    queue.run_pending();
    queue.post([] {});
    EXPECT_EQ(wakes, 2);
}

TEST(MainQueue, ATaskPostedWhileDrainingWaitsForTheNextRound) {
    MainQueue queue({});
    int second = 0;
    // run_pending takes the tasks present when it starts and returns how many it ran. The inner
    // post lands in the next round; if it joined the current one, a task that keeps reposting
    // itself would hold the main thread without end.
    queue.post([&] { queue.post([&] { ++second; }); });
    EXPECT_EQ(queue.run_pending(), 1u);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(queue.run_pending(), 1u);
    EXPECT_EQ(second, 1);
}

TEST(MainQueue, AThrowingTaskDoesNotStopTheOthers) {
    MainQueue queue({});
    bool after = false;
    // The exception has to end inside run_pending. If it escaped, the second task would stay unrun
    // and this test would fail.
    queue.post([] { throw std::runtime_error("boom"); });
    queue.post([&] { after = true; });
    queue.run_pending();
    EXPECT_TRUE(after);
}

TEST(MainQueue, CallOnTheMainThreadRunsInline) {
    MainQueue queue({});
    bool ran = false;
    // This thread is the queue's main thread. Waiting for itself could never end, so the task runs
    // inside call, and even a limit of 0 ms does not time out. Nothing is left in the queue, as
    // pending shows.
    EXPECT_TRUE(queue.call([&] { ran = true; }, 0ms).ok());
    EXPECT_TRUE(ran);
    EXPECT_EQ(queue.pending(), 0u);
}

TEST(MainQueue, CallFromAWorkerWaitsForTheMainThread) {
    MainQueue queue({});
    std::atomic<std::thread::id> ran_on{};
    // Starts as an error, so the ok at the end can come from call alone. The worker writes it and
    // this thread reads it after the join, which makes a lock unnecessary.
    Status result = make_error("not called");
    std::thread worker([&] { result = queue.call([&] { ran_on = std::this_thread::get_id(); }, 60s); });
    // The main thread drains until the worker's task has run.
    while (ran_on.load() == std::thread::id{}) queue.run_pending();
    worker.join();
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(ran_on.load(), std::this_thread::get_id());
}

TEST(MainQueue, ACallThatTimedOutIsNeverRunLate) {
    MainQueue queue({});
    bool ran = false;
    Status result;
    // The task refers to a local outside itself. After a timeout a caller moves on and such locals
    // may be gone, so the queue has to drop the task instead of running it in a later round; the
    // drain below checks that.
    std::thread worker([&] { result = queue.call([&] { ran = true; }, 1ms); });
    worker.join();  // the main thread never pumped
    EXPECT_FALSE(result.ok());
    queue.run_pending();
    EXPECT_FALSE(ran);
}

TEST(MainQueue, ClosedQueueRefusesWork) {
    MainQueue queue({});
    bool ran = false;
    queue.post([&] { ran = true; });
    queue.close();
    queue.post([&] { ran = true; });
    queue.run_pending();
    EXPECT_FALSE(ran);
    Status result;
    // Made from a worker because a call on the main thread runs inline and would not test the
    // queue's refusal.
    std::thread worker([&] { result = queue.call([] {}, 1s); });
    worker.join();
    EXPECT_FALSE(result.ok());
}

// Work handed to the main thread while the loop is ending (a start-up task opening a window
// when a SIGTERM came) is let go when the loop ends, not after its wait runs out.
TEST(MainQueue, ClosingLetsGoOfCallersStillWaiting) {
    MainQueue queue({});
    bool ran = false;
    Status result;
    std::thread worker([&] { result = queue.call([&] { ran = true; }, std::chrono::hours(1)); });
    while (queue.pending() == 0) std::this_thread::yield();
    // pending() has turned non-zero, so the caller is known to be queued. Its limit is an hour: if
    // close did not release it, the join would hang rather than pass by luck.
    queue.close();
    worker.join();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "the main loop has ended");
    queue.run_pending();
    EXPECT_FALSE(ran);
}

// ---- run events ----

TEST(RunEvents, TheHandlerDecidesWhetherAnExitGoesThrough) {
    struct Case {
        std::optional<int> requested;
        bool prevent;
        // No value here means the program keeps running. An exit without a code that goes through
        // ends with 0, while a given code such as 3 is kept.
        std::optional<int> ends_with;
    };
    const Case cases[] = {
        {0, false, 0},
        {3, false, 3},
        {std::nullopt, false, 0},  // closing the last window asks without a code
        {std::nullopt, true, std::nullopt},
        {0, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Minus one appears in none of the cases, so a match with the requested value proves the
        // handler was called and saw it.
        std::optional<int> seen_code = -1;
        const auto ends = decide_exit(
            [&](RunEvent& event) {
                seen_code = event.exit_code;
                if (c.prevent) event.prevent_exit();
            },
            c.requested);
        EXPECT_EQ(ends, c.ends_with);
        EXPECT_EQ(seen_code, c.requested);
    }
}

// ---- admission ----

TEST(Admission, GlobMatchesTheWholeLabel) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    // A star matches any run of characters, the empty one included: stage-* takes stage- but not
    // stage, which lacks the dash. In a*b*c the stars take XX and YY of aXXbYYc; without the
    // closing c there is no match. Case counts, and both ends are anchored.
    const Case cases[] = {
        {"library", "library", true},     {"library", "Library", false},       {"library", "library2", false},
        {"library", "my-library", false}, {"stage-*", "stage-0-normal", true}, {"stage-*", "stage-", true},
        {"stage-*", "stage", false},      {"stage-*", "Stage-0", false},       {"stage-*", "xstage-0", false},
        {"*", "", true},                  {"a*b*c", "aXXbYYc", true},          {"a*b*c", "aXXbYY", false},
        {"*-top", "stage-1-top", true},   {"**", "anything", true},
    };
    for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.label), c.matches) << c.pattern << " / " << c.label;
}

GrantTable program_grants() {
    GrantTable grants;
    // The table maps a command name to label patterns. set_settings is granted to the library
    // window alone, so a stage calling it is refused, while get_state from a stage is admitted;
    // the transport tests below rely on both.
    grants.allowed["set_settings"] = {"library"};
    grants.allowed["get_state"] = {"library", "stage-*"};
    grants.allowed["plugin:event|listen"] = {"library", "stage-*"};
    return grants;
}

TEST(Admission, AdmitsOnlyGrantedWindowsOnOurPages) {
    struct Case {
        const char* command;
        const char* label;
        bool ours;
        bool admitted;
    };
    // A call passes when the command has an entry, a pattern of that entry matches the whole
    // label, and the page is the program's own. Command names are compared with case, as labels
    // are: Get_State finds no entry.
    const Case cases[] = {
        {"set_settings", "library", true, true},
        {"set_settings", "stage-0-normal", true, false},
        {"get_state", "stage-0-normal", true, true},
        {"plugin:event|listen", "stage-1-top", true, true},
        {"get_state", "Library", true, false},
        {"get_state", "library-extra", true, false},
        {"get_state", "stage-", true, true},
        {"get_state", "library", false, false},  // a page of another origin matches no grant
        {"no_such_command", "library", true, false},
        {"Get_State", "library", true, false},
    };
    const GrantTable grants = program_grants();
    for (const auto& c : cases) {
        const Status result = admit(grants, c.command, c.label, c.ours);
        EXPECT_EQ(result.ok(), c.admitted) << c.command << " from " << c.label;
        if (!result.ok()) {
            // An unknown command, an ungranted window and a foreign page get the same text, so the
            // caller cannot tell from the answer which check refused it.
            EXPECT_EQ(result.error(), std::string("Command ") + c.command + " not allowed by ACL");
        }
    }
}

TEST(Admission, RecognisesOnlyOurOwnPages) {
    struct Case {
        const char* uri;
        bool ours;
    };
    // Scheme and host ignore case, but the host has to end right at the slash: a longer host that
    // merely begins with localhost is refused, and so is an address with no slash after the host.
    const Case cases[] = {
        {"tumbleby-app://localhost/index.html", true},
        {"TUMBLEBY-APP://LOCALHOST/stage.html?d=0", true},
        {"tumbleby-app://localhost.evil.example/index.html", false},
        {"tumbleby-app://other/index.html", false},
        {"tumbleby-app://localhost", false},
        {"tumbleby://localhost/index.html", false},  // the deep-link scheme serves no page
        {"https://localhost/index.html", false},
        {"data:text/html,hi", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_app_page_uri(c.uri, "tumbleby-app"), c.ours) << c.uri;
    EXPECT_FALSE(is_app_page_uri("tumbleby-app://localhost/", ""));
}

WindowSpec window_spec(std::string label) {
    WindowSpec spec;
    spec.label = std::move(label);
    spec.page = "/index.html";
    return spec;
}

// ---- the transport, through the fake ----

struct FakeFixture : ::testing::Test {
    fake::FakePlatform platform{CallPolicy{"tumbleby-app", program_grants()}};
    // Bound to the platform above, so the declaration order matters: members are built top to
    // bottom, and the platform has to exist first.
    fake::FakeTransport& transport = platform.fake_transport_ref();
    std::vector<std::string> handled;

    void SetUp() override {
        transport.set_command_handler([this](Invocation&& call) {
            // Returning false tells the transport that no handler knows the command, and it then
            // answers "not found". Returning true is a promise that the resolver has been or will
            // be used.
            if (call.command != "get_state" && call.command != "set_settings") return false;
            // args() is empty when the body came as raw bytes, so such calls are logged with the
            // word bytes instead of JSON text.
            handled.push_back(call.window_label + " " + call.command + " " + (call.args() ? *call.args() : "bytes"));
            call.resolver.resolve(R"({"ok":true})");
            return true;
        });
    }
};

TEST_F(FakeFixture, RefusedCallsNeverReachTheHandler) {
    const auto reply = transport.invoke_as("stage-0-normal", "set_settings", R"({"patch":{}})").get();
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->value, "Command set_settings not allowed by ACL");
    const auto elsewhere = transport.invoke_as("library", "get_state", "{}", "https://example.org/").get();
    ASSERT_TRUE(elsewhere);
    EXPECT_EQ(elsewhere->value, "Command get_state not allowed by ACL");
    EXPECT_TRUE(handled.empty());
}

TEST_F(FakeFixture, AdmittedCallsCarryTheWindowLabelAndArguments) {
    // The page claims to be library in its JSON. The handler still sees stage-2-top, since the
    // label comes from the transport and not from the arguments the page sends.
    const auto reply = transport.invoke_as("stage-2-top", "get_state", R"({"label":"library"})").get();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->value, R"({"ok":true})");
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], R"(stage-2-top get_state {"label":"library"})");
}

TEST_F(FakeFixture, AnUnknownNameIsAnsweredNotFound) {
    GrantTable grants = program_grants();
    // Without this grant the call would stop at admission with the ACL message and never get to
    // the handler that declines it.
    grants.allowed["no_handler"] = {"library"};
    fake::FakePlatform other{CallPolicy{"tumbleby-app", grants}};
    other.transport().set_command_handler([](Invocation&&) { return false; });
    const auto reply = other.fake_transport_ref().invoke_as("library", "no_handler").get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->value, "Command no_handler not found");
}

TEST_F(FakeFixture, ABodyOverTheLimitIsRefused) {
    // The limit itself is still allowed; one byte more is refused before the handler, which is why
    // handled ends with a single entry.
    const auto at_limit = transport.invoke_bytes_as("library", "set_settings", Bytes(kMaxBodyBytes, 'x'), {}).get();
    ASSERT_TRUE(at_limit);
    EXPECT_TRUE(at_limit->ok);
    const auto over = transport.invoke_bytes_as("library", "set_settings", Bytes(kMaxBodyBytes + 1, 'x'), {}).get();
    ASSERT_TRUE(over);
    EXPECT_EQ(over->value, "File is larger than 25 MB");
    EXPECT_EQ(handled.size(), 1u);
}

TEST(Transport, AnswersFromAnotherThreadAndOnlyOnce) {
    fake::FakePlatform platform{CallPolicy{"tumbleby-app", program_grants()}};
    std::thread worker;
    platform.transport().set_command_handler([&worker](Invocation&& call) {
        // The handler takes ownership of the call by moving it into the thread and can return
        // before an answer exists. The caller gets a pending reply and waits for it, here 60
        // seconds at most.
        worker = std::thread([call = std::move(call)]() mutable {
            call.resolver.resolve("1");
            // The first answer stands. This later rejection has no effect, and the reply stays ok
            // with value 1.
            call.resolver.reject("too late");
        });
        return true;
    });
    const auto pending = platform.fake_transport_ref().invoke_as("library", "get_state");
    const auto reply = pending.wait(60s);
    worker.join();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->value, "1");
}

TEST(Transport, ACallDroppedWithoutAnAnswerIsRejected) {
    fake::FakePlatform platform{CallPolicy{"tumbleby-app", program_grants()}};
    platform.transport().set_command_handler([](Invocation&& call) {
        // The local dies when the lambda returns, and the call is rejected on the way out. Without
        // that, the page would wait for ever, because the handler said true and nobody else will
        // answer.
        Invocation taken = std::move(call);  // taken, then dropped unanswered
        return true;
    });
    const auto reply = platform.fake_transport_ref().invoke_as("library", "get_state").get();
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->ok);
    EXPECT_EQ(reply->value, "command get_state ended without an answer");
}

TEST(Transport, EventsGoOnlyToWindowsThatExist) {
    fake::FakePlatform platform;
    ASSERT_TRUE(platform.windows().create(window_spec("library")).ok());
    platform.transport().emit("library", "tumbleby://state", R"({"mode":"play"})");
    platform.transport().emit("stage-0-normal", "tumbleby://stage-update", "{}");
    const auto events = platform.fake_transport_ref().emitted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].label, "library");
    EXPECT_EQ(events[0].name, "tumbleby://state");
    EXPECT_EQ(events[0].payload, R"({"mode":"play"})");
}

// ---- windows and the loop, in the fake ----

TEST(FakeWindows, RecordsWindowsAndChanges) {
    fake::FakePlatform platform;
    auto& windows = platform.fake_windows_ref();
    WindowSpec spec = window_spec("stage-0-normal");
    spec.transparent = true;
    spec.focusable = false;
    spec.input = InputShape::nowhere();
    ASSERT_TRUE(windows.create(spec).ok());
    EXPECT_FALSE(windows.create(spec).ok());                                  // the label is taken
    EXPECT_FALSE(windows.create(window_spec("bad label")).ok());                // not a label
    EXPECT_FALSE(windows.create(window_spec("")).ok());
    windows.set_frame("stage-0-normal", {0, 25, 1440, 875});
    windows.set_input_shape("stage-0-normal", InputShape::only({{10, 10, 64, 64}}));
    windows.show("stage-0-normal");
    // A change to an unknown label is ignored and not recorded: three changes stay on the list,
    // although four were asked for.
    windows.set_frame("gone", {1, 2, 3, 4});
    const auto changes = windows.changes();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].what, "frame");
    EXPECT_EQ(changes[1].what, "input");
    EXPECT_EQ(changes[2].what, "show");
    const auto window = windows.window("stage-0-normal");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->frame, (Rect{0, 25, 1440, 875}));
    EXPECT_EQ(window->input, InputShape::only({{10, 10, 64, 64}}));
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(window->focused);  // a window that takes no focus stays unfocused when shown
    EXPECT_TRUE(windows.native_id("stage-0-normal").has_value());
}

TEST(FakeWindows, ClosingTheLastWindowAsksToExitWithoutACode) {
    fake::FakePlatform platform;
    auto& loop = platform.fake_loop_ref();
    std::vector<std::string> events;
    // The handler keeps the program alive when the last window closes, yet lets an exit with a
    // code through.
    loop.set_run_event_handler([](RunEvent& event) {
        if (event.kind == RunEventKind::exit_requested && !event.exit_code) event.prevent_exit();
    });
    platform.windows().set_event_handler([&events](const WindowEvent& event) { events.push_back(event.label); });
    ASSERT_TRUE(platform.windows().create(window_spec("library")).ok());
    ASSERT_TRUE(platform.windows().create(window_spec("stage-0-normal")).ok());
    platform.fake_windows_ref().raise_user_close("library");
    // A close by the user has reported at once, while destroy removes the window now and queues
    // its event: exists is already false, but the event list grows only after pump. The exit
    // request follows from the last window going, so just one is delivered.
    platform.windows().destroy("stage-0-normal");
    EXPECT_FALSE(platform.windows().exists("stage-0-normal"));
    EXPECT_EQ(events.size(), 1u);  // the programmatic destroy reports on the main queue
    loop.pump();
    EXPECT_EQ(events, (std::vector<std::string>{"library", "stage-0-normal"}));
    const auto delivered = loop.delivered();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].kind, RunEventKind::exit_requested);
    EXPECT_FALSE(delivered[0].exit_code);
    EXPECT_FALSE(loop.exit_code());  // prevented: the program keeps running
}

TEST(FakeEventLoop, AnExitRequestFromAWorkerEndsRun) {
    fake::FakeEventLoop loop;
    std::vector<RunEventKind> kinds;
    loop.set_run_event_handler([&kinds](RunEvent& event) { kinds.push_back(event.kind); });
    std::thread worker([&loop] {
        // Returns after the loop has run the empty task, so run() is known to be turning when the
        // exit is requested.
        ASSERT_TRUE(loop.call_main([] {}, 60s).ok());
        loop.request_exit(3);
    });
    EXPECT_EQ(loop.run(), 3);
    worker.join();
    // The request comes first and could be prevented; nobody does so here, so exit follows and run
    // returns the requested 3.
    EXPECT_EQ(kinds, (std::vector<RunEventKind>{RunEventKind::exit_requested, RunEventKind::exit}));
}

// ---- the asset scope ----

struct AssetFixture : ::testing::Test {
    fs::path root;
    fs::path data;
    AssetScope scope;

    void SetUp() override {
        root = fs::temp_directory_path() / ("tumbleby-asset-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        data = root / "data";
        fs::create_directories(data / "cache");
        fs::create_directories(data / "library" / "a" / "b");
        fs::create_directories(data / "cache-old");
        write(data / "cache" / "clip.webm");
        write(data / "library" / "a" / "b" / "deep.gif");
        write(data / "settings.json");
        write(data / "cache-old" / "x.png");
        write(root / "outside.png");
        // Three links inside cache: one to a file outside both folders, one to a file in library,
        // and one to the root directory, through which outside.png can be named. Whether a request
        // passes depends on where the link ends, not on where it lies.
        fs::create_symlink(data / "settings.json", data / "cache" / "escape.json");
        fs::create_symlink(data / "library" / "a" / "b" / "deep.gif", data / "cache" / "inside.gif");
        fs::create_symlink(root, data / "cache" / "up");
        // The data directory reached through a link: the real folders are compared.
        fs::create_directory_symlink(data, root / "linked-data");
        // The scope is given the folders by way of linked-data, while most requests name the data
        // folder directly. The two agree only after links are resolved; comparing the texts would
        // refuse even clip.webm.
        scope = AssetScope({root / "linked-data" / "cache", root / "linked-data" / "library"});
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& file) { std::ofstream(file) << "x"; }
    std::string url(const fs::path& file) const { return percent_encode_path(file.native()); }
};

TEST_F(AssetFixture, ServesOnlyRegularFilesBelowTheTwoFolders) {
    struct Case {
        std::string path;  // as it arrives in the URL
        std::optional<AssetRefusal> refusal;
    };
    const std::string d = percent_encode_path(data.native());
    // The pages' form: "/" + encodeURIComponent(path), slashes included.
    const auto one_segment_of = [](const fs::path& path) {
        // Turns the slashes into %2F too, so the path arrives as one segment. The scope has to
        // decode before it looks at folders.
        std::string encoded = "/";
        for (const char c : percent_encode_path(path.native())) {
            if (c == '/') encoded += "%2F";
            else encoded += c;
        }
        return encoded;
    };
    const std::string one_segment = one_segment_of(data / "cache" / "clip.webm");
    // No refusal means served. A path outside the folders is forbidden whether or not the file
    // exists, as missing.json shows, so the answer tells nothing about files elsewhere; not_found
    // is kept for places below them. Dot segments are judged after decoding, so %2E%2E fares like
    // the plain form.
    const Case cases[] = {
        {d + "/cache/clip.webm", std::nullopt},
        {one_segment, std::nullopt},
        {one_segment_of(data / "cache" / ".." / "settings.json"), AssetRefusal::forbidden},
        {d + "/library/a/b/deep.gif", std::nullopt},
        {d + "/cache/inside.gif", std::nullopt},  // a link that stays inside
        {percent_encode_path((root / "linked-data" / "cache" / "clip.webm").native()), std::nullopt},
        {d + "/cache/../settings.json", AssetRefusal::forbidden},
        {d + "/cache/%2E%2E/settings.json", AssetRefusal::forbidden},
        {d + "/cache/escape.json", AssetRefusal::forbidden},  // a link pointing outside
        {d + "/cache/up/outside.png", AssetRefusal::forbidden},
        {d + "/settings.json", AssetRefusal::forbidden},
        {d + "/cache-old/x.png", AssetRefusal::forbidden},  // shares a prefix, not a folder
        {d + "/cache", AssetRefusal::forbidden},
        {d + "/library/a", AssetRefusal::not_found},  // a folder is no file
        {d + "/cache/missing.webm", AssetRefusal::not_found},
        {d + "/missing.json", AssetRefusal::forbidden},
        {"/etc/passwd", AssetRefusal::forbidden},
        {"relative/cache/clip.webm", AssetRefusal::forbidden},
        {d + "/cache/clip.webm%00.png", AssetRefusal::forbidden},
        {d + "/cache/%zz", AssetRefusal::forbidden},
        {d + "/cache/%4", AssetRefusal::forbidden},
    };
    for (const auto& c : cases) {
        const AssetLookup found = scope.resolve(c.path);
        EXPECT_EQ(found.refusal, c.refusal) << c.path << ": " << found.reason;
    }
}

TEST_F(AssetFixture, MissingFoldersAdmitNothing) {
    // The folder goes away after the scope was built. The request below it is then forbidden
    // rather than not found, and cache goes on being served.
    fs::remove_all(data / "library");
    EXPECT_EQ(scope.resolve(url(data / "library" / "a" / "b" / "deep.gif")).refusal, AssetRefusal::forbidden);
    EXPECT_FALSE(scope.resolve(url(data / "cache" / "clip.webm")).refusal);
}

TEST(AssetUrls, EncodeAndDecodeEveryByte) {
    const std::string path = "/home/ünï/My Files/a%b#c?d&e.gif";
    const std::string encoded = percent_encode_path(path);
    EXPECT_EQ(encoded.find_first_of(" #?%&\xC3", 0) == std::string::npos || encoded.find('%') != std::string::npos, true);
    // A bare # or ? would end the path part of a URL, and the rest of the file name would be lost.
    EXPECT_EQ(encoded.find('#'), std::string::npos);
    EXPECT_EQ(encoded.find('?'), std::string::npos);
    const auto decoded = percent_decode(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, path);
    EXPECT_EQ(asset_url("asset", "/d/cache/a b.gif"), "asset://localhost/d/cache/a%20b.gif");
    // The question mark is not encoded, so the page's query survives; a missing leading slash is
    // added, as the next line shows.
    EXPECT_EQ(page_url("tumbleby-app", "/stage.html?d=0"), "tumbleby-app://localhost/stage.html?d=0");
    EXPECT_EQ(page_url("tumbleby-app", "index.html"), "tumbleby-app://localhost/index.html");
}

// ---- byte ranges ----

TEST(ByteRange, AnswersSingleRangesAndIgnoresTheRest) {
    struct Case {
        std::optional<std::string> header;
        uint64_t size;
        int status;
        uint64_t offset, length;
        std::string content_range;
    };
    // Far below the 5000-byte case, so the cut shows: bytes=0- is answered with 1000 bytes, 0 to
    // 999, and the client has to ask again for the rest.
    constexpr uint64_t kMax = 1000;
    // Both ends of a range count, so 10-19 is 10 bytes. A suffix counts from the end: -5 of 256
    // starts at 251. A start at or past the end gives 416, also in an empty file. Malformed,
    // multiple or overflowing ranges are ignored and get the whole file with 200, not an error.
    const Case cases[] = {
        {std::nullopt, 256, 200, 0, 256, ""},
        {"bytes=10-19", 256, 206, 10, 10, "bytes 10-19/256"},
        {"bytes=0-", 256, 206, 0, 256, "bytes 0-255/256"},
        {"bytes=250-999", 256, 206, 250, 6, "bytes 250-255/256"},  // cut at the end
        {"bytes=-5", 256, 206, 251, 5, "bytes 251-255/256"},
        {"bytes=-500", 256, 206, 0, 256, "bytes 0-255/256"},
        {"BYTES=1-1", 256, 206, 1, 1, "bytes 1-1/256"},
        {"bytes = 1-1", 256, 200, 0, 256, ""},  // no blanks around "=" in a range header
        {"bytes=0-", 5000, 206, 0, 1000, "bytes 0-999/5000"},  // a long range is served in parts
        {"bytes=256-", 256, 416, 0, 0, "bytes */256"},
        {"bytes=-0", 256, 416, 0, 0, "bytes */256"},
        {"bytes=0-", 0, 416, 0, 0, "bytes */0"},
        {"bytes=5-1", 256, 200, 0, 256, ""},  // malformed: ignored
        {"bytes=0-1,5-6", 256, 200, 0, 256, ""},
        {"items=0-1", 256, 200, 0, 256, ""},
        {"bytes=a-b", 256, 200, 0, 256, ""},
        {"bytes=-", 256, 200, 0, 256, ""},
        {"bytes=99999999999999999999999-", 256, 200, 0, 256, ""},
    };
    for (const auto& c : cases) {
        const auto header = c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
        const RangeAnswer answer = answer_range(header, c.size, kMax);
        const std::string label = c.header.value_or("(none)");
        EXPECT_EQ(answer.status, c.status) << label;
        EXPECT_EQ(answer.offset, c.offset) << label;
        EXPECT_EQ(answer.length, c.length) << label;
        EXPECT_EQ(answer.content_range, c.content_range) << label;
    }
}

// ---- policy text and file types ----

TEST(ContentPolicy, WritesDirectivesInOrder) {
    const ContentPolicy policy{{{"default-src", "'self'"}, {"style-src", "'self' 'unsafe-inline'"}, {"upgrade-insecure-requests", ""}}};
    EXPECT_EQ(policy_header(policy), "default-src 'self'; style-src 'self' 'unsafe-inline'; upgrade-insecure-requests");
    EXPECT_EQ(policy_header({}), "");
}

TEST(MimeTypes, ByExtensionWithoutCase) {
    struct Case {
        const char* path;
        const char* type;
    };
    // The dot has to be in the file name: in /d.dir/noext it belongs to the folder, so there is no
    // extension. Unknown ones such as exe get the general binary type.
    const Case cases[] = {
        {"/d/cache/a.GIF", "image/gif"},       {"/d/library/v.mp4", "video/mp4"},   {"/d/x.webm", "video/webm"},
        {"/d/x.jpeg", "image/jpeg"},           {"/d/x.svg", "image/svg+xml"},       {"/d/noext", "application/octet-stream"},
        {"/d.dir/noext", "application/octet-stream"}, {"/d/x.exe", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(mime_type_for_path(c.path), c.type) << c.path;
}

// ---- how views draw ----

TEST(Rendering, NonAcceleratedOnlyWhereTransparentPagesDrawCorrectly) {
    struct Case {
        EngineVersion version;
        bool sound;
    };
    // One release line passes, 2.52, with the first and a later micro number. Newer even lines do
    // not pass by being newer, and the major number is compared too, so 3.52 fails.
    const Case cases[] = {
        {{2, 50, 6}, false},  // leaves trails behind moving content on transparent pages
        {{2, 50, 99}, false},
        {{2, 48, 0}, false},
        {{2, 51, 90}, false},  // development releases of the next line
        {{2, 52, 0}, true},
        {{2, 52, 6}, true},
        {{2, 53, 1}, false},  // the development line that changed the non-accelerated mode
        {{2, 54, 3}, false},  // loses still content beside moving content
        {{2, 56, 0}, false},  // not seen yet: the safe choice
        {{3, 52, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(non_accelerated_is_sound_on_transparent(c.version), c.sound)
            << c.version.major << "." << c.version.minor << "." << c.version.micro;
    }
}

TEST(Rendering, ChoosesFromTheMachineUnlessTheEnvironmentSaysOtherwise) {
    using enum ViewDrawing;
    constexpr EngineVersion k250{2, 50, 6};
    constexpr EngineVersion k252{2, 52, 1};
    constexpr EngineVersion k254{2, 54, 3};
    struct Case {
        bool software_gl;
        EngineVersion webkit;
        std::optional<std::string> requested;
        ViewDrawing stages, library;
        bool warned;
        const char* line;
    };
    // By default, hardware GL gives accelerated to both. Under software GL the library is
    // non-accelerated, and the stages follow the engine: 2.52 draws transparent pages correctly
    // and gets non-accelerated, while 2.50 and 2.54 get accelerated_damage. A recognised word
    // other than auto overrides both views and is named in the log line.
    const Case cases[] = {
        {true, k250, std::nullopt, accelerated_damage, non_accelerated, false,
         "rendering: stages accelerated+damage, library non-accelerated (software GL, WebKit 2.50.6)"},
        {true, k252, std::nullopt, non_accelerated, non_accelerated, false,
         "rendering: stages non-accelerated, library non-accelerated (software GL, WebKit 2.52.1)"},
        {true, k254, std::nullopt, accelerated_damage, non_accelerated, false,
         "rendering: stages accelerated+damage, library non-accelerated (software GL, WebKit 2.54.3)"},
        // A GPU composites: the views keep WebKit's own mode, whatever the release.
        {false, k250, std::nullopt, accelerated, accelerated, false,
         "rendering: stages accelerated, library accelerated (hardware GL, WebKit 2.50.6)"},
        {false, k252, std::nullopt, accelerated, accelerated, false,
         "rendering: stages accelerated, library accelerated (hardware GL, WebKit 2.52.1)"},
        {true, k250, "", accelerated_damage, non_accelerated, false,
         "rendering: stages accelerated+damage, library non-accelerated (software GL, WebKit 2.50.6)"},
        {true, k250, "auto", accelerated_damage, non_accelerated, false,
         "rendering: stages accelerated+damage, library non-accelerated (software GL, WebKit 2.50.6)"},
        {true, k250, "accelerated", accelerated, accelerated, false,
         "rendering: stages accelerated, library accelerated (TUMBLEBY_RENDERING=accelerated; software GL, WebKit 2.50.6)"},
        {false, k250, "cpu-painting", accelerated_cpu_painting, accelerated_cpu_painting, false,
         "rendering: stages accelerated+cpu-painting, library accelerated+cpu-painting (TUMBLEBY_RENDERING=cpu-painting; hardware GL, WebKit 2.50.6)"},
        {false, k250, "damage", accelerated_damage, accelerated_damage, false,
         "rendering: stages accelerated+damage, library accelerated+damage (TUMBLEBY_RENDERING=damage; hardware GL, WebKit 2.50.6)"},
        {true, k250, "non-accelerated", non_accelerated, non_accelerated, false,
         "rendering: stages non-accelerated, library non-accelerated (TUMBLEBY_RENDERING=non-accelerated; software GL, WebKit 2.50.6)"},
        {true, k250, "cheap", non_accelerated, non_accelerated, false,
         "rendering: stages non-accelerated, library non-accelerated (TUMBLEBY_RENDERING=cheap; software GL, WebKit 2.50.6)"},
        // Unknown, or a known word in another case: the machine's default, and a warning.
        {true, k250, "fast", accelerated_damage, non_accelerated, true,
         "rendering: stages accelerated+damage, library non-accelerated (software GL, WebKit 2.50.6)"},
        {false, k250, "Cheap", accelerated, accelerated, true,
         "rendering: stages accelerated, library accelerated (hardware GL, WebKit 2.50.6)"},
    };
    for (const auto& c : cases) {
        const RenderingChoice choice = choose_rendering({c.software_gl, c.webkit, c.requested});
        const std::string label = c.requested.value_or("(unset)") + (c.software_gl ? " software" : " hardware");
        EXPECT_EQ(choice.stages, c.stages) << label;
        EXPECT_EQ(choice.library, c.library) << label;
        EXPECT_EQ(choice.log_line, c.line) << label;
        EXPECT_EQ(choice.warning.has_value(), c.warned) << label;
    }
    EXPECT_EQ(choose_rendering({true, k250, "fast"}).warning,
              "rendering: unknown TUMBLEBY_RENDERING value \"fast\" (auto, accelerated, cpu-painting, damage or "
              "non-accelerated): the machine's default is used");
}

// ---- work areas of several monitors ----

TEST(WorkAreas, ADockCutsOnlyTheMonitorsItCovers) {
    // Two 1920x1080 monitors side by side unless a case stacks them.
    const PhysRect left{0, 0, 1920, 1080};
    const PhysRect right{1920, 0, 1920, 1080};
    const PhysRect upper{0, 0, 1920, 1080};
    const PhysRect lower{0, 1080, 1920, 1080};
    // Start and end are both covered: 0 to 1919 is the full width of a 1920-pixel monitor. Members
    // not named stay at their defaults, so the panel takes nothing from the other edges.
    auto top_panel = [](std::int64_t height, std::int64_t from_x, std::int64_t to_x) {
        return Strut{.top = height, .top_start_x = from_x, .top_end_x = to_x};
    };
    const Strut right_bottom{.bottom = 40, .bottom_start_x = 1920, .bottom_end_x = 3839};
    const Strut left_dock{.left = 48, .left_start_y = 0, .left_end_y = 1079};
    const Strut right_dock{.right = 60, .right_start_y = 0, .right_end_y = 1079};
    // Thickness counts from the edge of the whole screen, not of a monitor. In the stacked layout
    // 2160 - 30 = 2130, so the lower monitor keeps 2130 - 1080 = 1050 rows and the upper one is
    // untouched.
    const Strut lower_bottom{.bottom = 30, .bottom_start_x = 0, .bottom_end_x = 1919};
    struct Case {
        const char* what;
        std::vector<PhysRect> frames;
        std::int64_t screen_w, screen_h;
        std::vector<Strut> struts;
        std::optional<PhysRect> desktop_area;
        std::vector<PhysRect> expected;
    };
    // The desktop area is one rectangle for all monitors. Where a dock accounts for its margin, it
    // must not cut again: the 30 rows on the left leave the right monitor whole. Where it goes
    // beyond the docks it applies to both: in the last case the dock explains 40 rows, but an area
    // of 1030 takes 50, so both monitors end at 1030.
    const Case cases[] = {
        {"no docks", {left, right}, 3840, 1080, {}, PhysRect{0, 0, 3840, 1080}, {left, right}},
        {"a top panel on the left monitor only", {left, right}, 3840, 1080, {top_panel(30, 0, 1919)},
         PhysRect{0, 30, 3840, 1050}, {{0, 30, 1920, 1050}, right}},
        {"a bottom panel on the right monitor only", {left, right}, 3840, 1080, {right_bottom},
         PhysRect{0, 0, 3840, 1040}, {left, {1920, 0, 1920, 1040}}},
        {"a panel spanning both", {left, right}, 3840, 1080, {top_panel(24, 0, 3839)}, PhysRect{0, 24, 3840, 1056},
         {{0, 24, 1920, 1056}, {1920, 24, 1920, 1056}}},
        {"a plain strut spans its whole edge", {left, right}, 3840, 1080, {Strut::whole_edges(0, 0, 24, 0)},
         std::nullopt, {{0, 24, 1920, 1056}, {1920, 24, 1920, 1056}}},
        {"a left dock leaves the right monitor whole", {left, right}, 3840, 1080, {left_dock}, std::nullopt,
         {{48, 0, 1872, 1080}, right}},
        {"a right dock leaves the left monitor whole", {left, right}, 3840, 1080, {right_dock}, std::nullopt,
         {left, {1920, 0, 1860, 1080}}},
        {"stacked: a bottom panel on the lower monitor", {upper, lower}, 1920, 2160, {lower_bottom},
         PhysRect{0, 0, 1920, 2130}, {upper, {0, 1080, 1920, 1050}}},
        {"the manager's own top bar, without a dock", {left, right}, 3840, 1080, {}, PhysRect{0, 27, 3840, 1053},
         {{0, 27, 1920, 1053}, {1920, 27, 1920, 1053}}},
        {"a band taller than the monitor is ignored", {left, right}, 3840, 1080, {top_panel(2000, 0, 1919)},
         std::nullopt, {left, right}},
        {"a dock on the right monitor and the manager's margin", {left, right}, 3840, 1080,
         {right_bottom}, PhysRect{0, 0, 3840, 1030}, {{0, 0, 1920, 1030}, {1920, 0, 1920, 1030}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monitor_work_areas(c.frames, c.screen_w, c.screen_h, c.struts, c.desktop_area), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace tumbleby::platform
