// `get_state` as a stage page calls it, with 1, 5 and 50 built-in characters placed (their
// definitions from the shipped catalogue): the dispatch, the snapshot under the state lock and
// its text, answered through the fake transport. `reply_bytes` is what the page then receives
// and parses (about 4 ms per 100 KB through the real transport).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <future>

#include "app/dispatch.h"
#include "core/hub.h"
#include "support/fake_app.h"
#include "types/overlays.h"

namespace {

using namespace tumbleby;

// The overlays store file with the first `count` characters of the catalogue on one display.
std::string catalogue_overlays(int count) {
    std::ifstream file(std::string(TUMBLEBY_SOURCE_DIR) + "/web/seed/catalog.json");
    const auto catalogue = nlohmann::json::parse(file);
    nlohmann::json overlays = nlohmann::json::array();
    for (const auto& entry : catalogue["entries"]) {
        if (entry.value("kind", "") != "character" || int(overlays.size()) == count) continue;
        const std::string slug = entry["slug"];
        overlays.push_back({{"id", "c" + std::to_string(overlays.size())},
                            {"source", {{"assetId", "seed:" + slug}, {"slug", slug}, {"name", entry["name"]},
                                        {"assetType", entry["assetType"]}, {"origin", "builtin"},
                                        {"character", entry["character"]}, {"width", entry["width"]},
                                        {"height", entry["height"]}}},
                            {"displayId", "display-1"}, {"x", 340 * double(overlays.size() % 6)}, {"y", 900},
                            {"size", 120}, {"opacity", 1}, {"speed", 1}, {"mirror", false}, {"paused", false},
                            {"clickThrough", false}, {"locked", false}, {"alwaysOnTop", false}, {"petMode", true},
                            {"createdAt", "2026-01-01T00:00:00.000Z"}});
    }
    return nlohmann::json{{"mode", "edit"}, {"allPaused", false}, {"overlays", overlays}}.dump();
}

struct Sink final : platform::ReplySink {
    void deliver(platform::Reply reply) override { answer.set_value(std::move(reply)); }
    std::promise<platform::Reply> answer;
};

void BM_GetStateFromStage(benchmark::State& state) {
    test_support::FakeApp fake;
    auto placed = parse_overlays_file(catalogue_overlays(int(state.range(0))));
    if (!placed.ok() || placed->overlays.size() != std::size_t(state.range(0))) {
        state.SkipWithError("the catalogue has too few characters");
        return;
    }
    fake.core().lock_state()->overlays = std::move(*placed);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto sink = std::make_shared<Sink>();
        auto answered = sink->answer.get_future();
        platform::Invocation call;
        call.command = "get_state";
        call.window_label = "stage-0-normal";
        call.payload.emplace<0>("{}");
        call.resolver = platform::Resolver(sink, "get_state");
        invoke_handler(*fake.app, std::move(call));
        const platform::Reply reply = answered.get();
        bytes = reply.value.size();
    }
    state.counters["reply_bytes"] = double(bytes);
}
BENCHMARK(BM_GetStateFromStage)->Arg(1)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The snapshot's text without the dispatch around it, as a stage page gets it and as the
// library gets it (with the characters' definitions, as every caller got it before).
void state_text(benchmark::State& state, const char* caller) {
    test_support::FakeApp fake;
    auto placed = parse_overlays_file(catalogue_overlays(int(state.range(0))));
    fake.core().lock_state()->overlays = std::move(*placed);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = state_for_caller(*fake.app, caller);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = double(bytes);
}
void BM_StateTextForStage(benchmark::State& state) { state_text(state, "stage-0-normal"); }
void BM_StateTextForLibrary(benchmark::State& state) { state_text(state, "library"); }
BENCHMARK(BM_StateTextForStage)->Arg(1)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StateTextForLibrary)->Arg(1)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
