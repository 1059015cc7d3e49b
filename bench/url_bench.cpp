// Parsing the URLs the program meets: API endpoints, remote files, deep links, references.
#include "base/url/url.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using tumbleby::url::parse;

const std::vector<std::string> kAbsolute = {
    "https://api.tumbleby.example/api/v1/pals?page=2&limit=50",
    "https://cdn.tumbleby.example/seed/pals/cat/walk.gif",
    "tumbleby://add/my-pal",
    "HTTPS://Example.COM",
    "https://user:secret@media.gifs.example:8443/v1/gifs/AbC123xyz/download?size=original#top",
    "http://192.168.0.10:8080/status",
    "https://[2001:db8::1]/",
    "mailto:someone@example.com",
};

void BM_ParseAbsolute(benchmark::State& state) {
    const std::string& input = kAbsolute[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(input);
    for (auto _ : state) {
        auto url = parse(input);
        benchmark::DoNotOptimize(url);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ParseAbsolute)->DenseRange(0, static_cast<int>(kAbsolute.size()) - 1);

void BM_ParseRelative(benchmark::State& state) {
    const auto base = parse("https://api.tumbleby.example/api/v1/pals/index.json?x=1");
    const std::string input = "../catalogue/seasons/../winter.json?rev=7";
    for (auto _ : state) {
        auto url = parse(input, *base);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ParseRelative);

void BM_ParseInternationalDomain(benchmark::State& state) {
    const std::string input = "https://b\xC3\xBC" "cher.example/pfad";
    for (auto _ : state) {
        auto url = parse(input);
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(BM_ParseInternationalDomain);

void BM_ParseAndSerialise(benchmark::State& state) {
    const std::string input = kAbsolute[0];
    for (auto _ : state) {
        auto href = parse(input)->href();
        benchmark::DoNotOptimize(href);
    }
}
BENCHMARK(BM_ParseAndSerialise);

}  // namespace

BENCHMARK_MAIN();
