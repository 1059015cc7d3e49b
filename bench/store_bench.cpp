// What the store pipeline costs on the paths that run often: a save request from a command or
// the tick loop, the text of a store file, a whole save, and the state snapshot's text.
#include "base/json/json.h"
#include "core/snapshot.h"
#include "store/records.h"
#include "store/save_requests.h"
#include "store/store_writer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

namespace tumbleby::store {
namespace {

PersistentRecords typical_records() {
    PersistentRecords r;
    r.install.install_id = "3f2b8c1e-9a4d-4e6f-8b1a-2c3d4e5f6a7b";
    for (int i = 0; i < 12; ++i) {
        OverlayInstance overlay;
        overlay.id = "overlay-" + std::to_string(i);
        overlay.source.asset_id = "seed:cat";
        overlay.source.character = json::Value::object(
            {{"states", {{"idle", {{"src", "/seed/cat/idle.svg"}, {"fps", 12}}}}}, {"baseSize", {{"width", 200}, {"height", 160}}}});
        overlay.x = 100.5 * i;
        overlay.y = 700;
        overlay.size = 180;
        overlay.opacity = 1;
        overlay.speed = 1;
        overlay.created_at = "2026-12-18T12:05:03.007+03:00";
        r.overlays.overlays.push_back(overlay);
    }
    for (int i = 0; i < 20; ++i) {
        CustomReminder reminder;
        reminder.id = "reminder-" + std::to_string(i);
        reminder.title = "Stand up";
        r.reminders.reminders.push_back(reminder);
    }
    return r;
}

void BM_RequestSave(benchmark::State& state) {
    SaveChannelEnds channel = make_save_channel();
    for (auto _ : state) {
        channel.sender.request_save(StoreKey::overlays);
        if (channel.receiver->take_waiting().size() > 1000) state.SkipWithError("queue grew");
    }
}
BENCHMARK(BM_RequestSave);

void BM_OverlaysText(benchmark::State& state) {
    const StoreRecord record = typical_records().overlays;
    for (auto _ : state) benchmark::DoNotOptimize(store_text(record));
}
BENCHMARK(BM_OverlaysText);

void BM_SaveOverlays(benchmark::State& state) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tumbleby-store-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    StoreWriter writer(dir, nullptr);
    GuardedRecords records(typical_records());
    for (auto _ : state) writer.save(records, StoreKey::overlays);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveOverlays)->Unit(benchmark::kMicrosecond);

void BM_StateSnapshotText(benchmark::State& state) {
    const PersistentRecords r = typical_records();
    CoreState program;
    program.overlays = r.overlays;
    program.settings = r.settings;
    program.account = r.account;
    program.install = r.install;
    program.reminders = r.reminders;
    program.displays.push_back(DisplayInfo{});
    const std::string version = "0.3.16";
    for (auto _ : state) {
        StateSnapshot snapshot = build_state_snapshot(program, version, "2026-01-01");
        snapshot.account.token.reset();
        benchmark::DoNotOptimize(write_state_snapshot(snapshot));
    }
}
BENCHMARK(BM_StateSnapshotText)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tumbleby::store

BENCHMARK_MAIN();
