// A child process saves every store in a loop and is killed with SIGKILL at random moments;
// after each kill every store file must still be a complete record, and the loader must never
// take a left-over temporary file for a store.
#include "base/fake_clock.h"
#include "base/json/file.h"
#include "base/json/json.h"
#include "store/loading.h"
#include "store/records.h"
#include "store/store_writer.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

namespace tumbleby::store {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;
using test_support::write_text;

constexpr int kKills = 200;
// A fixed seed repeats the same waits and spin lengths on each run, although scheduling still
// decides where in a save a kill lands.
constexpr unsigned kSeed = 20261218;

// Records that differ in size from one round to the next, so a torn write would show.
void vary(PersistentRecords& r, int round) {
    r.settings.locale = round % 2 ? "en" : "tr";
    // The list lengths follow different moduli, so the stores change size out of step. Round 8
    // gives 8 mirrors, 1 overlay, 3 library entries and 8 history entries, and round 9 gives 0, 2,
    // 4 and 9.
    r.settings.mirror_ok.assign(static_cast<std::size_t>(round % 9), std::string(40, 'm'));
    r.overlays.overlays.clear();
    for (int i = 0; i < round % 7; ++i) {
        OverlayInstance overlay;
        overlay.id = "overlay-" + std::to_string(i);
        overlay.x = round * 1.5;
        overlay.size = 180;
        overlay.source.character = json::Value::object({{"states", {{"idle", std::string(200, 's')}}}});
        overlay.created_at = "2026-01-01T00:00:00.000+00:00";
        r.overlays.overlays.push_back(overlay);
    }
    r.library.assign(static_cast<std::size_t>(round % 5), LocalAsset{"a", "n", "/p", "gif", 1, 1, 1, {}, {}, {}, "c"});
    r.flags["round_" + std::to_string(round % 11)] = round % 2 == 0;
    r.analytics.push_back(json::Value::object({{"name", "tick"}, {"ts", std::to_string(round)}}));
    // Analytics carries over from round to round instead of being rebuilt. One event is added per
    // round, so dropping one from the front is enough to hold it at 20.
    if (r.analytics.size() > 20) r.analytics.erase(r.analytics.begin());
    r.reminders.history.assign(static_cast<std::size_t>(round % 13), ReminderHistoryEntry{"t", "i", "x", "e", "shown"});
    r.announcements.seen.assign(static_cast<std::size_t>(round % 3), "seen");
    r.birthday.reminded.assign(static_cast<std::size_t>(round % 4), "friend");
    r.install.launches = static_cast<std::uint64_t>(round);
    r.account.email = "user" + std::to_string(round) + "@example.com";
}

// Runs in the forked child and never returns to the test body. The progress byte is written only
// after flush_all returns, so each byte the parent reads stands for one whole pass over the
// stores.
[[noreturn]] void save_forever(const fs::path& dir, int progress_fd) {
    GuardedRecords records{PersistentRecords{}};
    StoreWriter writer(dir, nullptr);
    for (int round = 0;; ++round) {
        records.change([round](PersistentRecords& r) { vary(r, round); });
        writer.flush_all(records);
        // _exit skips destructors and exit handlers, which in this forked copy would include the
        // parent's temporary folder and test framework.
        if (::write(progress_fd, "x", 1) != 1) ::_exit(0);
    }
}

// A file with no content to read passes, since a kill may come before that store's first save.
// Content that is there must decode as T in full.
template <typename T>
::testing::AssertionResult decodes(const fs::path& path) {
    auto content = json::read_whole_file(path);
    if (!content) return ::testing::AssertionSuccess();  // not written yet
    auto read = json::read_text<T>(*content);
    if (read.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << read.error();
}

void expect_every_store_complete(const fs::path& dir) {
    EXPECT_TRUE(decodes<OverlaysFile>(dir / "overlays.json"));
    EXPECT_TRUE(decodes<AppSettings>(dir / "settings.json"));
    EXPECT_TRUE(decodes<AccountState>(dir / "account.json"));
    EXPECT_TRUE(decodes<InstallFile>(dir / "install.json"));
    EXPECT_TRUE(decodes<std::vector<LocalAsset>>(dir / "library.json"));
    EXPECT_TRUE(decodes<FeatureFlags>(dir / "flags.json"));
    EXPECT_TRUE(decodes<AnalyticsEvents>(dir / "analytics-queue.json"));
    EXPECT_TRUE(decodes<RemindersFile>(dir / "reminders.json"));
    EXPECT_TRUE(decodes<AnnouncementsFile>(dir / "announcements.json"));
    EXPECT_TRUE(decodes<BirthdayFile>(dir / "birthday.json"));
}

TEST(StoreCrash, AKilledSaverLeavesOnlyCompleteStores) {
    // Memory-backed when there is one: the kill, not the disk, is under test.
    TempDir temp(fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
    const fs::path dir = temp.path() / "app.tumbleby.desktop";
    fs::create_directories(dir);
    std::mt19937 random(kSeed);
    int torn_temporaries = 0;

    for (int kill_number = 0; kill_number < kKills; ++kill_number) {
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        // The folder outlives each child, so the next saver starts over files and temporaries left
        // by the one before, with its rounds counted from 0 again.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            save_forever(dir, progress[1]);
        }
        ::close(progress[1]);
        // Waits for 0, 1 or 2 finished flushes, so some kills hit the very first save. The parent
        // has closed its own write end, so read returns 0 if the child dies early instead of
        // blocking.
        const int flushes = static_cast<int>(random() % 3);
        char byte;
        for (int i = 0; i < flushes && ::read(progress[0], &byte, 1) == 1; ++i) {
        }
        // The short spin moves the kill to some point inside the next flush. volatile keeps the
        // compiler from removing the loop.
        volatile unsigned spin = 0;
        for (unsigned i = random() % 200000; i > 0; --i) spin = spin + 1;
        ::kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped it can write no more, so the files checked below stand still.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(progress[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saver ended on its own";

        expect_every_store_complete(dir);
        for (const auto& entry : fs::directory_iterator(dir)) {
            torn_temporaries += entry.path().extension() == ".tmp";
        }
        if (::testing::Test::HasFailure()) break;
    }
    RecordProperty("kills_with_a_temporary_left", torn_temporaries);

    // Whatever temporaries are left, and whatever they hold, are never read as stores.
    for (const char* name : {"overlays.json.tmp", "settings.json.tmp", "install.json.tmp"}) {
        // This text is not valid JSON, so a loader that took one of these files for a store would
        // log the parse error ruled out below.
        write_text(dir / name, "{torn");
    }
    FakeClock clock;
    ::testing::internal::CaptureStderr();
    LoadedState loaded = init_storage(dir, "1.0.0", clock, nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, ::testing::Not(::testing::HasSubstr("could not parse")));
    // An install record from the killed savers must have been found, or the load would count as a
    // first run.
    EXPECT_FALSE(loaded.first_run);
}

}  // namespace
}  // namespace tumbleby::store
