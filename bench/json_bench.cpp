// Reading and writing an overlays.json of 200 placed characters, each with a full character
// definition, and settings.json; nlohmann's own DOM parse and dump of the same text, and its
// bare SAX parse (the floor for any reader on its lexer), as yardsticks.
#include "base/json/json.h"
#include "types/app_settings.h"
#include "types/overlays.h"

#include <benchmark/benchmark.h>

#include <fmt/format.h>

namespace tumbleby {
namespace {

// Returns one pal's definition, distinct per n through its id, name and sprite paths. The nested
// braces follow nlohmann's list rule: a list whose elements are all pairs starting with a string
// becomes an object, and another list becomes an array. So {"cat", "cute", "small"} is an array,
// while {{"width", 180}, {"height", 160}} is an object. json::Value::array() fixes the kind
// whatever the elements look like.
json::Value character_definition(int n) {
    json::Value states = json::Value::object();
    const char* names[] = {"idle", "walk", "run", "sleep", "jump", "fall"};
    for (const char* name : names) {
        json::Value frames = json::Value::array();
        // Eight paths per state: n = 3, "walk" and f = 0 give /seed/sprites/pal-3/walk-0.webp.
        for (int f = 0; f < 8; ++f) frames.push_back(fmt::format("/seed/sprites/pal-{}/{}-{}.webp", n, name, f));
        // The first use of a name adds its key. Names are compared as string_view below because ==
        // on two const char* would compare addresses, not text.
        states[name] = {
            {"animation", {{"type", "frames"}, {"frames", frames}, {"fps", 12}, {"mirror", false}}},
            {"loop", std::string_view(name) != "jump"},
            {"durationMs", json::Value::array({1200, 4800})},
            {"next", json::Value::array({{{"state", "idle"}, {"weight", 0.6}}, {{"state", "walk"}, {"weight", 0.4}}})},
            {"moves", std::string_view(name) == "walk" || std::string_view(name) == "run"},
            {"speedPxPerSec", 62.5},
            {"emote", "none"},
        };
    }
    // The accented and Turkish lines put multi-byte UTF-8 into the sample, so string handling is
    // not timed on ASCII alone.
    return {
        {"schemaVersion", 1},
        {"id", fmt::format("pal-{}", n)},
        {"name", fmt::format("Pal número {}", n)},
        {"defaultState", "idle"},
        {"baseSize", {{"width", 180}, {"height", 160}}},
        {"facing", "right"},
        {"tags", {"cat", "cute", "small"}},
        {"lines",
         {{"en", {{"greet", {"Hello!", "Hi there"}}, {"pet", {"Purr…", "That tickles"}}}},
          {"tr", {{"greet", {"Merhaba!", "Selam"}}, {"pet", {"Mırr…", "Gıdıklanıyorum"}}}}}},
        {"states", states},
        {"triggers",
         json::Value::array({{{"on", "click"}, {"state", "jump"}},
                             {{"on", "idle"}, {"afterMs", 60000}, {"state", "sleep"}},
                             {{"on", "meet"}, {"tag", "dog"}, {"state", "run"}}})},
        {"behaviors", json::Value::array({{{"type", "wander"}, {"chance", 0.25}}, {{"type", "chase"}, {"tag", "mouse"}}})},
    };
}

// Builds the sample from n alone, with no clock or random source, so each run measures the same
// data.
OverlaysFile two_hundred_characters() {
    OverlaysFile file;
    file.mode = "play";
    for (int n = 0; n < 200; ++n) {
        OverlayInstance c;
        // {:012} pads n with zeros, so n = 7 ends in 000000000007 and the ids are unique and
        // equally long.
        c.id = fmt::format("8c5e3a10-2f4b-4d7e-9a61-{:012}", n);
        // These values are matched to the source's members by position, so a change of member
        // order must be repeated here. The closing 180 and 160 agree with baseSize in the
        // definition.
        c.source = {fmt::format("seed:pal-{}", n), fmt::format("pal-{}", n), fmt::format("Pal {}", n), "frames", "builtin",
                    character_definition(n), "walk", fmt::format("https://tumbleby.app/thumbs/pal-{}.webp", n), 180, 160};
        c.display_id = fmt::format("display-{}", n % 2);
        // Steps of a quarter are exact in binary: n = 1 gives 46.75 and n = 199 gives 1878.25.
        c.x = 37.5 + n * 9.25;
        c.y = 812.0;
        c.size = 180;
        c.opacity = 0.85;
        c.speed = 1;
        c.pet_mode = n % 3 == 0;
        // The hat goes to 50 characters and the countdown below to 20, with both on every
        // twentieth, so the sample mixes filled and unfilled fields.
        if (n % 4 == 0) c.accessories.head = "party-hat";
        if (n % 10 == 0) c.countdown = Countdown{"newyear", std::nullopt, "2027-01-01", "00:00", "yearly", "board", true, true, std::nullopt};
        c.created_at = "2026-12-18T12:00:00.000+03:00";
        file.overlays.push_back(std::move(c));
    }
    return file;
}

// Built on the first call and kept until exit, so the returned reference stays valid. Callers
// fetch it before their timed loop, which keeps the building out of the figures.
const OverlaysFile& sample_file() {
    static const OverlaysFile file = two_hundred_characters();
    return file;
}

// The text comes from overlays_text, so the read benchmarks parse just what the pretty writer
// produces.
const std::string& sample_text() {
    static const std::string text = overlays_text(sample_file());
    return text;
}

void BM_ReadOverlays(benchmark::State& state) {
    const std::string& text = sample_text();
    for (auto _ : state) {
        // The result is destroyed at the end of each pass, so freeing the 200 characters is part
        // of the time.
        auto read = parse_overlays_file(text);
        if (!read) state.SkipWithError(read.error().c_str());
        benchmark::DoNotOptimize(read);
    }
    // The signed iteration count times the unsigned size gives an unsigned product, hence the
    // cast.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["file_kib"] = static_cast<double>(text.size()) / 1024.0;
}
BENCHMARK(BM_ReadOverlays)->Unit(benchmark::kMillisecond);

void BM_WriteOverlaysPretty(benchmark::State& state) {
    const OverlaysFile& file = sample_file();
    // Kept outside the loop because each text dies with its pass, while the byte count is needed
    // afterwards.
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = overlays_text(file);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteOverlaysPretty)->Unit(benchmark::kMillisecond);

// The rate counts this writer's own output, so compare it with the pretty writer by time, not by
// bytes per second.
void BM_WriteOverlaysCompact(benchmark::State& state) {
    const OverlaysFile& file = sample_file();
    std::size_t size = 0;
    for (auto _ : state) {
        std::string text = json::write_compact(file);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_WriteOverlaysCompact)->Unit(benchmark::kMillisecond);

void BM_NlohmannParseOverlays(benchmark::State& state) {
    const std::string& text = sample_text();
    for (auto _ : state) benchmark::DoNotOptimize(json::Value::parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannParseOverlays)->Unit(benchmark::kMillisecond);

// The floor: nlohmann's lexer and parser alone, with a handler that keeps nothing.
struct DiscardingHandler {
    // Returning true tells the parser to go on; a false from one of these callbacks would stop it
    // early and shorten the measured work.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(std::int64_t) { return true; }
    bool number_unsigned(std::uint64_t) { return true; }
    bool number_float(double, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(json::Value::binary_t&) { return true; }
    bool start_object(std::size_t) { return true; }
    bool key(std::string&) { return true; }
    bool end_object() { return true; }
    bool start_array(std::size_t) { return true; }
    bool end_array() { return true; }
    // Returning false ends the parse, and sax_parse then returns false.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

void BM_NlohmannSaxOnlyOverlays(benchmark::State& state) {
    const std::string& text = sample_text();
    for (auto _ : state) {
        DiscardingHandler handler;
        benchmark::DoNotOptimize(json::Value::sax_parse(text.begin(), text.end(), &handler));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NlohmannSaxOnlyOverlays)->Unit(benchmark::kMillisecond);

// Starts from a finished DOM, so only dump(2), with its two-space indent, is timed.
void BM_NlohmannDumpOverlays(benchmark::State& state) {
    const json::Value value = json::Value::parse(sample_text());
    for (auto _ : state) benchmark::DoNotOptimize(value.dump(2));
}
BENCHMARK(BM_NlohmannDumpOverlays)->Unit(benchmark::kMillisecond);

// The input is the settings writer's own text, made once before timing.
void BM_ReadSettings(benchmark::State& state) {
    const std::string text = settings_text(default_settings());
    for (auto _ : state) benchmark::DoNotOptimize(parse_app_settings(text));
}
BENCHMARK(BM_ReadSettings)->Unit(benchmark::kMicrosecond);

void BM_WriteSettings(benchmark::State& state) {
    const AppSettings settings = default_settings();
    for (auto _ : state) benchmark::DoNotOptimize(settings_text(settings));
}
BENCHMARK(BM_WriteSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tumbleby

BENCHMARK_MAIN();
