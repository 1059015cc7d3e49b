// 1,000 small GETs, one after the other, against the fake service on loopback. Reports the
// requests per second and how many TLS connections carried them (1 when the pool works).
#include "net/endpoints.h"
#include "net/http_client.h"
#include "support/fake_service.h"

#include <benchmark/benchmark.h>

#include <set>

using namespace tumbleby;
using namespace std::chrono_literals;

static void BM_PooledSmallGets(benchmark::State& state) {
    auto service = test_support::FakeService::start(1);
    if (!service.ok()) {
        state.SkipWithError(service.error().c_str());
        return;
    }
    auto client = net::HttpClient::create({.test_access = (*service)->test_access()});
    if (!client.ok()) {
        state.SkipWithError(client.error().c_str());
        return;
    }
    const std::string url = (*service)->url(net::kFlagsPath);
    if (!(*client)->send(net::get(url, 5s)).ok()) {  // the first request opens the connection
        state.SkipWithError("warm-up request failed");
        return;
    }
    for (auto _ : state) {
        auto response = (*client)->send(net::get(url, 5s));
        if (!response.ok() || response->status != 200) {
            state.SkipWithError("request failed");
            break;
        }
        benchmark::DoNotOptimize(response->body.data());
    }
    std::set<long> connections;
    for (const auto& request : (*service)->requests(net::kFlagsPath)) connections.insert(request["connection"].get<long>());
    state.counters["requests_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["connections"] = double(connections.size());
}
BENCHMARK(BM_PooledSmallGets)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
