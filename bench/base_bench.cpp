// What the groundwork costs on paths that run often: the log line's clock, the tick loop's
// local reading, reading stored instants, new identifiers and a task round trip.
#include "base/clock.h"
#include "base/runtime.h"
#include "base/time_format.h"
#include "base/uuid.h"

#include <benchmark/benchmark.h>

using namespace tumbleby;

static void LocalNow(benchmark::State& state) {
    const SystemClock clock;
    for (auto _ : state) benchmark::DoNotOptimize(clock.local_now());
}
BENCHMARK(LocalNow);

static void LogClockText(benchmark::State& state) {
    const SystemClock clock;
    for (auto _ : state) benchmark::DoNotOptimize(format_log_clock(clock.local_now()));
}
BENCHMARK(LogClockText);

static void ResolveLocalDateTime(benchmark::State& state) {
    const SystemClock clock;
    for (auto _ : state) benchmark::DoNotOptimize(clock.from_local({2026, 11, 1, 1, 30}));
}
BENCHMARK(ResolveLocalDateTime);

static void ParseRfc3339(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_rfc3339("2026-12-18T12:05:03.007+03:00").ok());
}
BENCHMARK(ParseRfc3339);

static void NewUuid(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(new_uuid_v4());
}
BENCHMARK(NewUuid);

static void SpawnRoundTrip(benchmark::State& state) {
    const SystemClock clock;
    Runtime runtime(clock);
    for (auto _ : state) benchmark::DoNotOptimize(runtime.spawn([] { return 1; }).get());
}
BENCHMARK(SpawnRoundTrip);

BENCHMARK_MAIN();
