/*
 * Follows records from memory to disk through StoreWriter: a save copies one record from its
 * source, moves the account token into the credential store when one answers, and writes the JSON
 * file. Two sources defined here stand between the writer and the records, one to stall a first
 * copy so that two saves overlap, the other to count copies. The last test joins the request
 * channel, the worker on a fake clock and the writer, and has to stop the worker before it reads
 * the files.
 */
#include "base/fake_clock.h"
#include "base/json/json.h"
#include "platform/fake/credentials.h"
#include "store/loading.h"
#include "store/records.h"
#include "store/save_worker.h"
#include "store/store_writer.h"
#include "support/credential_calls.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <thread>

namespace tumbleby::store {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using platform::fake::CredentialCall;
using platform::fake::FakeCredentialStore;
using test_support::read_text;
using test_support::TempDir;
using test_support::write_text;

constexpr const char* kService = "app.tumbleby.desktop";
// The end of this name is the install id set in signed_in_records(); the two have to change
// together.
constexpr const char* kEntryUser = "account-token:id-1";

PersistentRecords signed_in_records() {
    PersistentRecords r;
    // The credential entry is named after the install id. Without one the token could not leave
    // the file.
    r.install.install_id = "id-1";
    r.account = AccountState{"tok-123", "u1", "a@b.c", "ann", false};
    return r;
}

// The writer is built from the folder path and the credential store, so both are declared before
// it. The folder itself is created afterwards, in the constructor body.
struct WriterFixture {
    TempDir temp;
    fs::path dir = temp.path() / "app.tumbleby.desktop";
    FakeCredentialStore credentials;
    StoreWriter writer{dir, &credentials};
    GuardedRecords records{signed_in_records()};

    WriterFixture() { fs::create_directories(dir); }
    // Returns what the save logged, so an empty result means that it had nothing to report.
    std::string save(StoreKey key) {
        ::testing::internal::CaptureStderr();
        writer.save(records, key);
        return ::testing::internal::GetCapturedStderr();
    }
    int calls(CredentialCall::Kind kind) { return test_support::count_calls(credentials, kind); }
};

TEST(AccountSave, TheTokenGoesToTheCredentialStoreNeverToTheFile) {
    WriterFixture f;
    EXPECT_EQ(f.save(StoreKey::account), "");
    // The token member stays in the file as null instead of being dropped, and the members keep a
    // fixed order that is not alphabetical.
    EXPECT_EQ(read_text(f.dir / "account.json"),
              "{\n  \"token\": null,\n  \"userId\": \"u1\",\n  \"email\": \"a@b.c\",\n  \"username\": \"ann\",\n"
              "  \"isAnonymous\": false\n}");
    EXPECT_EQ(f.credentials.stored(kService, kEntryUser), R"({"userId":"u1","token":"tok-123"})");
    (void)f.save(StoreKey::account);
    EXPECT_EQ(f.calls(CredentialCall::Kind::set), 1) << "an unchanged account does not touch the store";
    // The second save skips the credential store because the secret is unchanged. It must still
    // write null, not take the skipped step as a reason to put the token back.
    EXPECT_THAT(read_text(f.dir / "account.json"), HasSubstr("\"token\": null"));
}

// Where no credential store answers, the token stays in account.json (the user's alone) so the
// user stays signed in; the first save that a store answers takes it out of the file.
TEST(AccountSave, WithoutACredentialStoreTheTokenStaysInTheFileUntilOneAnswers) {
    // The store can fail when the entry is opened or when the secret is set. The messages differ,
    // but the file has to end up the same.
    for (auto failing : {CredentialCall::Kind::open, CredentialCall::Kind::set}) {
        WriterFixture f;
        f.credentials.set_failure(failing, "no secret service");
        const std::string log = f.save(StoreKey::account);
        if (failing == CredentialCall::Kind::set) {
            EXPECT_THAT(log, HasSubstr("credential store unavailable, the token stays in account.json: no secret service"));
        } else {
            EXPECT_THAT(log, HasSubstr("credential store: no secret service"));
        }
        EXPECT_THAT(log, Not(HasSubstr("tok-123")));
        EXPECT_THAT(read_text(f.dir / "account.json"), HasSubstr("\"token\": \"tok-123\""));
        EXPECT_EQ(fs::status(f.dir / "account.json").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);

        f.credentials.set_failure(failing, "");
        // The account has not changed since the failed save. The token must move all the same, so
        // a failure may not be remembered as work already done.
        EXPECT_EQ(f.save(StoreKey::account), "");
        EXPECT_EQ(f.credentials.stored(kService, kEntryUser), R"({"userId":"u1","token":"tok-123"})");
        EXPECT_THAT(read_text(f.dir / "account.json"), HasSubstr("\"token\": null"));
    }
}

TEST(AccountSave, ARestartRestoresTheTokenFromTheCredentialStore) {
    WriterFixture f;
    FakeClock clock;
    f.records.change([](PersistentRecords& r) { r.settings.theme_rev = 1; });
    // Saves each key of a flush, so the restart below finds a full set of files.
    for (StoreKey key : kFlushOrder) (void)f.save(key);
    ::testing::internal::CaptureStderr();
    LoadedState restarted = init_storage(f.dir, "1.0.0", clock, &f.credentials);
    (void)::testing::internal::GetCapturedStderr();
    // account.json holds a null token, so "tok-123" can have come from the credential entry alone.
    EXPECT_EQ(restarted.records.account, (AccountState{"tok-123", "u1", "a@b.c", "ann", false}));
    EXPECT_EQ(restarted.saves_after_start.size(), 1u) << "nothing to move";

    GuardedRecords reloaded(restarted.records);
    ::testing::internal::CaptureStderr();
    // This is a new writer with a cache of its own, and it has to know already what the entry
    // holds.
    restarted.writer->save(reloaded, StoreKey::account);
    (void)::testing::internal::GetCapturedStderr();
    // The one call counted is from the first writer. A second would mean that loading did not pass
    // the restored secret on to the new writer's cache.
    EXPECT_EQ(f.calls(CredentialCall::Kind::set), 1) << "the restored secret is not written again";
}

TEST(AccountSave, SigningOutDeletesTheCredential) {
    WriterFixture f;
    (void)f.save(StoreKey::account);
    f.records.change([](PersistentRecords& r) { r.account = AccountState{}; });
    (void)f.save(StoreKey::account);
    EXPECT_EQ(f.credentials.stored(kService, kEntryUser), std::nullopt);
    // The cache has to record that the entry is gone, so that later signed-out saves need not
    // remove it again.
    EXPECT_EQ(f.writer.credential_cache().kind(), CredentialCache::Kind::none);
}

TEST(StoreWriter, WritesEveryRecordInItsStoreForm) {
    WriterFixture f;
    (void)f.save(StoreKey::flags);
    (void)f.save(StoreKey::library);
    // Empty records still give valid JSON of the right kind: an object for the flags, an array for
    // the library.
    EXPECT_EQ(read_text(f.dir / "flags.json"), "{}");
    EXPECT_EQ(read_text(f.dir / "library.json"), "[]");
    EXPECT_FALSE(fs::exists(f.dir / "flags.json.tmp"));
}

TEST(StoreWriter, AKeyTextThatIsNoKeyIsIgnored) {
    WriterFixture f;
    ::testing::internal::CaptureStderr();
    // This is a file name, not a key text, so no key matches. The folder must stay empty, without
    // even a temporary file.
    f.writer.save(f.records, std::string_view("account.json"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_empty(f.dir));
}

TEST(StoreWriter, AFlushIntoAnUnwritableFolderLogsEachKeyInOrder) {
    WriterFixture f;
    fs::remove_all(f.dir);
    // With a plain file where the folder should be, no path below it can be created, whatever
    // rights the user has.
    write_text(f.dir, "a file where the folder should be");
    ::testing::internal::CaptureStderr();
    f.writer.flush_all(f.records);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // Moves past each line that is found, so the next search starts behind it. Finding all of them
    // therefore proves the order as well, and that one failure does not end the flush.
    std::size_t at = 0;
    for (StoreKey key : kFlushOrder) {
        const std::string line = "save " + std::string(key_text(key)) + " failed: ";
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }
    // The messages use the key text "analytics", not the name of the file it is stored in.
    EXPECT_THAT(log, Not(HasSubstr("analytics-queue.json failed")));
}

TEST(StoreWriter, ANonFiniteNumberCannotMakeOverlaysUnreadable) {
    WriterFixture f;
    f.records.change([](PersistentRecords& r) {
        OverlayInstance overlay;
        overlay.id = "o1";
        // JSON has no form for NaN or infinity, so these values need a replacement before they are
        // written. The finite opacity is there to show that good values pass through unchanged.
        overlay.x = std::nan("");
        overlay.size = INFINITY;
        overlay.opacity = 0.5;
        overlay.speed = -INFINITY;
        r.overlays.overlays.push_back(overlay);
        LocalAsset asset;
        asset.fps = NAN;
        asset.width = INFINITY;
        r.library.push_back(asset);
    });
    (void)f.save(StoreKey::overlays);
    (void)f.save(StoreKey::library);
    auto overlays = parse_overlays_file(read_text(f.dir / "overlays.json"));
    ASSERT_TRUE(overlays.ok()) << overlays.error();
    const OverlayInstance& read = overlays->overlays.front();
    // Each bad number comes back as a usable value for its own field: 0 for x, 200 for size and 1
    // for speed.
    EXPECT_EQ(read.x, 0);
    EXPECT_EQ(read.size, 200);
    EXPECT_EQ(read.opacity, 0.5);
    EXPECT_EQ(read.speed, 1);
    auto library = json::read_text<std::vector<LocalAsset>>(read_text(f.dir / "library.json"));
    ASSERT_TRUE(library.ok()) << library.error();
    // This field is optional, so a bad number becomes no value instead of a made-up one.
    EXPECT_FALSE(library->front().fps.has_value());
}

// Holds the first copy of a key until released, as if its writer were slow to get going.
class SlowFirstCopy final : public StoreSource {
public:
    // The value is copied before the wait, so the first caller leaves with the settings as they
    // were when it came in, however much they change meanwhile. Waiting gives up the mutex, which
    // lets set_locale() and other copies go on.
    StoreRecord copy_record(StoreKey) override {
        std::unique_lock lock(mutex);
        AppSettings copy = settings;
        // The number is taken under the lock, so exactly one caller gets 1 and stalls; later
        // callers return at once.
        const int mine = ++copies;
        changed.notify_all();
        if (mine == 1) changed.wait(lock, [&] { return released; });
        return copy;
    }
    void set_locale(std::string locale) {
        std::lock_guard lock(mutex);
        settings.locale = std::move(locale);
    }
    // True once the first caller has its copy, and false after ten seconds without one.
    bool first_copy_taken() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return copies >= 1; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    AppSettings settings;
    int copies = 0;
    bool released = false;
};

TEST(StoreWriter, AnOlderCopyNeverReplacesANewerFile) {
    TempDir temp;
    // Settings involve no token, so this writer needs no credential store.
    StoreWriter writer(temp.path(), nullptr);
    SlowFirstCopy source;
    source.set_locale("en");
    std::thread slow([&] { writer.save(source, StoreKey::settings); });
    // The slow save holds "en" from here on, so the change below makes its copy out of date.
    ASSERT_TRUE(source.first_copy_taken());
    source.set_locale("tr");
    std::thread fast([&] { writer.save(source, StoreKey::settings); });
    // Gives the second save a chance to start while the first is stalled, without promising it.
    // The test cannot wait for a second copy, since a writer that holds the second save back would
    // not ask for one until release().
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    source.release();
    slow.join();
    fast.join();
    auto written = parse_app_settings(read_text(temp.path() / "settings.json"));
    ASSERT_TRUE(written.ok());
    // If the second save could overtake the first, the stalled "en" would be written last and
    // replace the newer "tr".
    EXPECT_EQ(written->locale, "tr");
}

// Counts the copies, one per file written, and tells when a number of them is reached.
class CountingSource final : public StoreSource {
public:
    // Keeps a reference, so the inner source has to outlive this object.
    explicit CountingSource(StoreSource& inner) : inner(inner) {}
    StoreRecord copy_record(StoreKey key) override {
        // The inner copy is made before the lock is taken, so this mutex is not held while another
        // source does its work.
        StoreRecord record = inner.copy_record(key);
        std::lock_guard lock(mutex);
        // The key's numeric value is the index, which needs each key to be below kStoreKeyCount.
        ++copies[static_cast<std::size_t>(key)];
        ++total;
        changed.notify_all();
        return record;
    }
    // Tells that the copies were made, not that the files are on disk: a writer writes its file
    // after the copy returns.
    bool reached(int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return total >= count; });
    }
    int of(StoreKey key) {
        std::lock_guard lock(mutex);
        return copies[static_cast<std::size_t>(key)];
    }

private:
    StoreSource& inner;
    std::mutex mutex;
    std::condition_variable changed;
    std::array<int, kStoreKeyCount> copies{};
    int total = 0;
};

TEST(SavePipeline, RequestsOfABurstReachTheDiskOnceEach) {
    WriterFixture f;
    FakeClock clock;
    Runtime runtime(clock);
    CountingSource counting(f.records);
    SaveChannelEnds channel = make_save_channel();
    // The worker uses the counting source and the writer by reference, so it has to be joined
    // before either goes away.
    NamedThread worker = start_save_worker(runtime, channel.receiver,
                                           [&](StoreKey key) { f.writer.save(counting, key); });
    // Three requests for one key and one for another should come to two copies.
    for (int i = 0; i < 3; ++i) channel.sender.request_save(StoreKey::overlays);
    channel.sender.request_save(StoreKey::settings);
    ASSERT_TRUE(runtime.wait_for_pending_timers(1, std::chrono::seconds(10)));
    // The delay has not passed yet, so nothing may be on disk.
    EXPECT_FALSE(fs::exists(f.dir / "overlays.json"));
    clock.advance(kSaveBatchDelay);
    ASSERT_TRUE(counting.reached(2));
    channel.receiver->close();
    runtime.shutdown();
    // The second copy can be counted before its file is written. The join waits for that write, so
    // the files below are complete and the counts are final.
    worker.join();
    EXPECT_EQ(counting.of(StoreKey::overlays), 1);
    EXPECT_EQ(counting.of(StoreKey::settings), 1);
    EXPECT_TRUE(parse_overlays_file(read_text(f.dir / "overlays.json")).ok());
    EXPECT_TRUE(parse_app_settings(read_text(f.dir / "settings.json")).ok());
}

}  // namespace
}  // namespace tumbleby::store
