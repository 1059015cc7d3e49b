// The native side of a command's road without the web view: admission, dispatch and the
// one-shot reply; and the hand-off to the main thread.
#include <benchmark/benchmark.h>

#include "platform/fake/platform.h"

namespace {

using namespace tumbleby::platform;

// Both benchmarks below depend on this table: stage_set_hit_rects is listed for stage windows,
// while quit_app is left out.
GrantTable grants() {
    GrantTable table;
    for (const char* command : {"get_state", "set_settings", "stage_set_hit_rects", "update_overlay"}) {
        table.allowed[command] = {"library", "stage-*"};
    }
    return table;
}

void BM_AdmitAndDispatch(benchmark::State& state) {
    fake::FakePlatform platform{CallPolicy{"tumbleby-app", grants()}};
    // The handler answers at once with a fixed text, so the figure holds the road to it and back,
    // not a command's work.
    platform.transport().set_command_handler([](Invocation&& call) {
        call.resolver.resolve("null");
        return true;
    });
    auto& transport = platform.fake_transport_ref();
    for (auto _ : state) {
        auto reply = transport.invoke_as("stage-0-normal", "stage_set_hit_rects", R"({"rects":[{"x":1,"y":2,"w":3,"h":4}]})");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_AdmitAndDispatch);

// No handler is set, since a call without a grant is to be turned away before dispatch.
void BM_RefusedByAdmission(benchmark::State& state) {
    fake::FakePlatform platform{CallPolicy{"tumbleby-app", grants()}};
    auto& transport = platform.fake_transport_ref();
    for (auto _ : state) {
        auto reply = transport.invoke_as("stage-0-normal", "quit_app", "{}");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_RefusedByAdmission);

void BM_PostAndDrain(benchmark::State& state) {
    MainQueue queue({});
    int ran = 0;
    for (auto _ : state) {
        // Posting 64 tasks before one drain spreads the cost of run_pending over the batch.
        for (int i = 0; i < 64; ++i) queue.post([&ran] { ++ran; });
        queue.run_pending();
    }
    benchmark::DoNotOptimize(ran);
    // Counts tasks, not passes: 1,000 iterations are 64,000 items, so the rate is per task.
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_PostAndDrain);

}  // namespace

BENCHMARK_MAIN();
