// Where the dispatcher answers: the quick commands on the caller's thread before it returns,
// every other command on a task of the run time.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/dispatch.h"
#include "support/fake_app.h"

namespace tumbleby {
namespace {

using namespace std::chrono_literals;

// Keeps the delivering thread beside the reply, because by the time the test reads the future
// nothing else tells which thread answered.
struct Answered {
    platform::Reply reply;
    std::thread::id thread;
};

struct RecordingSink final : platform::ReplySink {
    // A promise takes one value, and a second set_value throws std::future_error, so every
    // invocation needs a sink of its own.
    void deliver(platform::Reply reply) override { answer.set_value({std::move(reply), std::this_thread::get_id()}); }
    std::promise<Answered> answer;
};

TEST(Dispatch, OnlyCommandsThatNeverBlockAreAnsweredAtOnce) {
    for (const CommandInfo& command : command_table()) {
        // Either mark promises an answer on the caller's thread, and a command carrying one must
        // still have Placement::task as its `runs`.
        if (command.at_once || command.at_once_for_stages) {
            EXPECT_EQ(command.runs, Placement::task) << command.name;
        }
    }
}

TEST(Dispatch, QuickCommandsAnswerBeforeTheDispatcherReturnsAndTheOthersOnATask) {
    struct Case {
        std::string command;
        std::string args;
        bool at_once;
        bool ok;
        // The window matters as well as the command: get_state is answered at once for this stage
        // label but on a task for "library".
        std::string label = "stage-0-top";
    };
    const Case cases[] = {
        {"birthday_pending", "{}", true, true},
        {"get_flags", "{}", true, true},
        {"stage_overlay_moved", R"({"id":"gone","x":1,"y":2})", true, true},
        {"stage_overlay_moved", R"({"id":3,"x":1,"y":2})", true, false},  // refused as quickly
        {"set_hidden", R"({"hidden":false})", false, true},
        {"get_state", "{}", true, true},
        {"get_state", "{}", false, true, "library"},
    };
    test_support::FakeApp fake;
    for (const Case& c : cases) {
        auto sink = std::make_shared<RecordingSink>();
        auto answered = sink->answer.get_future();
        platform::Invocation call;
        call.command = c.command;
        call.window_label = c.label;
        call.payload.emplace<0>(c.args);
        call.resolver = platform::Resolver(sink, c.command);
        ASSERT_TRUE(invoke_handler(*fake.app, std::move(call))) << c.command;
        if (c.at_once) {
            // A wait of zero merely polls, so a reply still on its way from a task fails here.
            ASSERT_EQ(answered.wait_for(0s), std::future_status::ready) << c.command << " was not answered at once";
        } else {
            // The 20 s are an upper bound; the wait ends as soon as the reply arrives.
            ASSERT_EQ(answered.wait_for(20s), std::future_status::ready) << c.command << " was never answered";
        }
        const Answered answer = answered.get();
        EXPECT_EQ(answer.reply.ok, c.ok) << c.command << ": " << answer.reply.value;
        // Compares both ways: a quick command must answer on this thread, and any other must not.
        EXPECT_EQ(answer.thread == std::this_thread::get_id(), c.at_once) << c.command;
    }
}

}  // namespace
}  // namespace tumbleby
