/*
 * Exercises the store layer from the bottom up: key texts and folder rules, whole-file
 * replacement, the batching save worker, the step that moves a token into the credential store,
 * and the copy from an older product's folder. Fixtures join the code under test to a fake clock,
 * a fake credential store and a temporary folder. The worker tests keep one order: send a request,
 * wait until the worker's timer is pending, advance the clock, then wait for the write to show in
 * the log. Advancing before the timer is pending would leave the worker waiting for time that has
 * already gone by.
 */
#include "store/credential_cache.h"
#include "store/data_dir.h"
#include "store/migration.h"
#include "store/save_worker.h"
#include "store/store_file.h"
#include "store/store_key.h"
#include "base/fake_clock.h"
#include "platform/fake/credentials.h"
#include "support/credential_calls.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <future>
#include <thread>

namespace tumbleby::store {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using platform::fake::CredentialCall;
using platform::fake::FakeCredentialStore;
using tumbleby::test_support::read_text;
using tumbleby::test_support::TempDir;
using tumbleby::test_support::write_text;

// Real time, not fake clock time: the longest a test waits for another thread. The waits return as
// soon as their condition holds, so the full length is spent just when a test is about to fail.
constexpr auto kPatience = std::chrono::seconds(10);

// ---------------------------------------------------------------- keys and folders

TEST(StoreKey, OnlyTheTenKeyTextsNameAStore) {
    EXPECT_EQ(parse_store_key("analytics"), StoreKey::analytics);
    // A file name is not simply the key text with ".json" added, as this key shows.
    EXPECT_EQ(file_name(StoreKey::analytics), "analytics-queue.json");
    // Key texts carry no extension and their case counts.
    EXPECT_EQ(parse_store_key("account.json"), std::nullopt);
    EXPECT_EQ(parse_store_key("Account"), std::nullopt);
    // Text and key must map back to each other for each key that a flush visits.
    for (StoreKey key : kFlushOrder) EXPECT_EQ(parse_store_key(key_text(key)), key);
}

TEST(DataDirectory, FollowsTheBaseDirectoryRules) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> expected;
    };
    // An absolute XDG_DATA_HOME wins. Unset, empty and relative values fall back to .local/share
    // under the home folder, and with neither variable there is no folder to name, so the result
    // is an error.
    const Case cases[] = {
        {"/data", "/home/a", "/data/app.tumbleby.desktop"},
        {std::nullopt, "/home/a", "/home/a/.local/share/app.tumbleby.desktop"},
        {"", "/home/a", "/home/a/.local/share/app.tumbleby.desktop"},
        {"relative/dir", "/home/a", "/home/a/.local/share/app.tumbleby.desktop"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The lookup is passed in, so the cases leave the real environment of the test process
        // alone. Each name other than XDG_DATA_HOME is answered with the home value.
        auto dir = data_directory([&](const char* name) -> std::optional<std::string> {
            return std::string_view(name) == "XDG_DATA_HOME" ? c.xdg : c.home;
        });
        if (c.expected) {
            ASSERT_TRUE(dir.ok());
            EXPECT_EQ(dir->string(), *c.expected);
            EXPECT_EQ(older_product_directory(*dir)->filename(), "app.velsk.desktop");
            // The older folder is a sibling: it differs in the last path component alone,
            // whichever base directory was chosen.
            EXPECT_EQ(older_product_directory(*dir)->parent_path(), dir->parent_path());
        } else {
            EXPECT_FALSE(dir.ok());
        }
    }
}

// ---------------------------------------------------------------- the file protocol

TEST(StoreFile, ReplacesTheStoreWholeAndLeavesNoTemporaryFile) {
    TempDir dir;
    const fs::path path = dir.path() / "flags.json";
    // The first text is longer than the second, so a write over the old bytes without truncation
    // would leave a tail that the read below would show.
    ASSERT_TRUE(write_store_file(path, "{\n  \"a\": true\n}").ok());
    ASSERT_TRUE(write_store_file(path, "{}").ok());
    EXPECT_EQ(read_text(path), "{}");
    EXPECT_FALSE(fs::exists(dir.path() / "flags.json.tmp"));
}

TEST(StoreFile, AFailedWriteLeavesThePreviousStoreReadable) {
    struct Case {
        const char* what;
        // Runs once a good store is in place and puts the obstacle in the way of the next write.
        void (*break_it)(const fs::path& store);
        const char* message;
    };
    // Folders in the way stand in for a read-only folder, which does not stop the root user.
    const Case cases[] = {
        {"temporary file cannot be created",
         [](const fs::path& store) { fs::create_directory(fs::path(store) += ".tmp"); },
         "Is a directory"},
        {"rename refused",
         [](const fs::path& store) {
             fs::remove(store);
             // A folder with a file in it now has the store's own name. The temporary file can
             // still be written, but the rename onto a folder fails, which tests the last step of
             // the protocol.
             write_text(store / "keep", "x");
         },
         "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path path = dir.path() / "library.json";
        ASSERT_TRUE(write_store_file(path, "[]").ok());
        c.break_it(path);
        auto written = write_store_file(path, "[\n  1\n]");
        ASSERT_FALSE(written.ok());
        // The system's own reason has to reach the caller, not just the fact that the write
        // failed.
        EXPECT_THAT(written.error(), HasSubstr(c.message));
        // In the rename case the store is a folder by now, so there is no earlier text left to
        // compare.
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(read_text(path), "[]");
        }
    }
}

// A link planted at the temporary name (or the ".broken" name) must never lead the write to
// the file it names: the link goes and a new file is made in its place.
TEST(StoreFile, NeverWritesThroughALinkAtItsOwnNames) {
    struct Case {
        const char* what;
        const char* link_name;
        Status (*write)(const fs::path& store);
    };
    const Case cases[] = {
        {"temporary file", "settings.json.tmp",
         [](const fs::path& store) { return write_store_file(store, "{}"); }},
        {"broken copy", "settings.json.broken",
         [](const fs::path& store) { return write_broken_copy(store, "{\"token\":"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path victim = dir.path() / "elsewhere" / "victim";
        write_text(victim, "the user's own file");
        // The target starts out readable by group and others. A mode change that went through the
        // link would narrow it to the owner, so the test watches the target's permissions as well
        // as its text.
        fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
        const fs::path store = dir.path() / "settings.json";
        fs::create_symlink(victim, dir.path() / c.link_name);
        // The write has to succeed, not refuse: a link in the way is replaced, and the save still
        // goes through.
        ASSERT_TRUE(c.write(store).ok());
        EXPECT_EQ(read_text(victim), "the user's own file");
        EXPECT_EQ(fs::status(victim).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
        EXPECT_FALSE(fs::exists(dir.path() / "settings.json.tmp"));
    }
}

// Store files (and the copies of broken ones) may hold an account: the user's alone, whatever
// the file-creation mask and whatever mode an earlier file had.
TEST(StoreFile, StoreFilesAndBrokenCopiesAreTheUsersOnly) {
    TempDir dir;
    const fs::path store = dir.path() / "account.json";
    write_text(store, "{}");
    write_text(dir.path() / "account.json.broken", "an earlier copy");
    // Both files start with every permission bit set, so keeping the mode of the file being
    // replaced would fail the check below.
    fs::permissions(store, fs::perms::all);
    fs::permissions(dir.path() / "account.json.broken", fs::perms::all);
    // With a mask of zero the system takes no bits away from a new file, so an owner-only mode can
    // come from the store code alone.
    const mode_t mask = ::umask(0);
    ASSERT_TRUE(write_store_file(store, "{}").ok());
    ASSERT_TRUE(write_broken_copy(store, "{").ok());
    ::umask(mask);
    for (const fs::path& path : {store, dir.path() / "account.json.broken"}) {
        SCOPED_TRACE(path.filename().string());
        // symlink_status looks at the entry itself, so a link left at this name could not pass by
        // showing its target's mode.
        EXPECT_EQ(fs::symlink_status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(read_text(dir.path() / "account.json.broken"), "{");
}

// ---------------------------------------------------------------- the save worker

class SaveLog {
public:
    // Runs on the worker thread. The key is recorded and announced before the hold is looked at,
    // so saved() can return while this write is still stuck here. That gap is what lets a test
    // send a request in the middle of a write.
    void save(StoreKey key) {
        std::unique_lock lock(mutex);
        keys.push_back(key);
        changed.notify_all();
        changed.wait(lock, [&] { return !hold_writes; });
    }
    // Counts writes that have begun, not writes that have ended, and returns false when kPatience
    // runs out.
    bool saved(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, [&] { return keys.size() >= count; });
    }
    // Turning the hold off wakes a write that waits in save(). Turning it on affects writes that
    // have yet to reach their wait.
    void hold(bool on) {
        std::lock_guard lock(mutex);
        hold_writes = on;
        changed.notify_all();
    }
    // Returns a copy made under the lock, since the worker may add a key while the test compares.
    std::vector<StoreKey> written() {
        std::lock_guard lock(mutex);
        return keys;
    }

private:
    std::mutex mutex;
    // Shared by two kinds of waiter, the test waiting for a count and the worker waiting for the
    // hold to end, so the code notifies all of them and each checks its own condition.
    std::condition_variable changed;
    std::vector<StoreKey> keys;
    bool hold_writes = false;
};

// Member order matters here: the worker thread starts while the fixture is being built and uses
// the runtime, the channel and the log, so those have to be declared before it.
struct WorkerFixture {
    FakeClock clock;
    Runtime runtime{clock};
    SaveChannelEnds ends = make_save_channel();
    SaveLog log;
    NamedThread worker =
        start_save_worker(runtime, ends.receiver, [this](StoreKey key) { log.save(key); });

    // True once the worker sits in its delay. Tests call it before they advance the clock.
    bool worker_waiting() { return runtime.wait_for_pending_timers(1, kPatience); }
    // Also runs when an ASSERT leaves a test early, perhaps with a write still held. The hold must
    // be lifted before the join, because a worker stuck in save() would never end.
    ~WorkerFixture() {
        ends.receiver->close();
        log.hold(false);
        runtime.shutdown();
        worker.join();
    }
};

TEST(SaveWorker, ABurstWritesEachFileOnceAfterTheDelay) {
    WorkerFixture f;
    // This first request starts the delay. The five that follow arrive while it runs and join the
    // same batch.
    f.ends.sender.request_save(StoreKey::overlays);
    ASSERT_TRUE(f.worker_waiting());
    for (StoreKey key : {StoreKey::overlays, StoreKey::settings, StoreKey::overlays,
                         StoreKey::settings, StoreKey::overlays}) {
        f.ends.sender.request_save(key);
    }
    // 399 ms and then 1 ms more make 400 ms, so the two steps pin the delay from both sides:
    // nothing is written at 399 and both files are at 400.
    f.clock.advance(std::chrono::milliseconds(399));
    EXPECT_TRUE(f.worker_waiting()) << "still waiting after 399 ms";
    EXPECT_TRUE(f.log.written().empty());
    f.clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(f.log.saved(2));
    // Six requests for two keys end as two writes.
    EXPECT_EQ(f.log.written(), (std::vector{StoreKey::overlays, StoreKey::settings}));
}

TEST(SaveWorker, ARequestDuringAWriteGoesToTheNextBatch) {
    WorkerFixture f;
    f.log.hold(true);
    f.ends.sender.request_save(StoreKey::overlays);
    ASSERT_TRUE(f.worker_waiting());
    f.clock.advance(kSaveBatchDelay);
    // The write has begun and is now stuck in save(), so the next request is sure to arrive during
    // it.
    ASSERT_TRUE(f.log.saved(1));
    f.ends.sender.request_save(StoreKey::overlays);  // arrives while overlays.json is being written
    f.log.hold(false);
    ASSERT_TRUE(f.worker_waiting()) << "the new request waits a delay of its own";
    // The clock has stood still since the first batch, so the second write cannot have begun.
    EXPECT_EQ(f.log.written().size(), 1u);
    f.clock.advance(kSaveBatchDelay);
    ASSERT_TRUE(f.log.saved(2));
    // A request that arrives during a write must not be merged into it, because the write may have
    // copied the record before the change that led to the request.
    EXPECT_EQ(f.log.written(), (std::vector{StoreKey::overlays, StoreKey::overlays}));
}

TEST(SaveWorker, RunsOnTheSaverThread) {
    FakeClock clock;
    Runtime runtime(clock);
    auto ends = make_save_channel();
    std::string thread_name;
    // Setting a promise twice throws, so this also relies on one request leading to a single save.
    std::promise<void> done;
    NamedThread worker = start_save_worker(runtime, ends.receiver, [&](StoreKey) {
        // Stored before the promise is set and read after the join, so the two threads never touch
        // the string at the same time.
        thread_name = std::string(current_thread_name());
        done.set_value();
    });
    ends.sender.request_save(StoreKey::flags);
    ASSERT_TRUE(runtime.wait_for_pending_timers(1, kPatience));
    clock.advance(kSaveBatchDelay);
    ASSERT_EQ(done.get_future().wait_for(kPatience), std::future_status::ready);
    ends.receiver->close();
    worker.join();
    EXPECT_EQ(thread_name, "tumbleby-saver");
}

TEST(SaveWorker, EndsWhenTheSenderIsGone) {
    auto ends = make_save_channel();
    auto receiver = ends.receiver;
    { SaveSender dropped = std::move(ends.sender); }
    int saves = 0;
    // Runs the loop on the test's own thread with a delay that returns at once. It comes back
    // because the sender has been destroyed; a loop that missed this would hang the test.
    run_save_worker(*receiver, [](std::chrono::milliseconds) {}, [&](StoreKey) { ++saves; });
    EXPECT_EQ(saves, 0);
}

// ---------------------------------------------------------------- the credential step

struct CredentialFixture {
    FakeCredentialStore credentials;
    CredentialCache cache;
    // Returns true when the credential store is in step with the account, which includes having
    // nothing to change, and false when the caller has to keep the token itself.
    bool save(std::optional<std::string> token, std::optional<std::string> user,
              std::string install_id = "id-1") {
        return move_token_to_credential_store(cache, &credentials, token, user, install_id);
    }
    // Looks under the default install id, so a secret saved under another id would not show up
    // here.
    std::optional<std::string> secret() {
        return credentials.stored("app.tumbleby.desktop", "account-token:id-1");
    }
    int calls(CredentialCall::Kind kind) { return test_support::count_calls(credentials, kind); }
};

TEST(CredentialStep, TheEntryHoldsTheCompactSecretAndIsWrittenOnlyOnChange) {
    CredentialFixture f;
    EXPECT_TRUE(f.save("tok-1", "u1"));
    // The user id is part of the secret, with no spaces and with userId first. The exact text
    // matters because the test compares strings, not parsed values.
    EXPECT_EQ(f.secret(), R"({"userId":"u1","token":"tok-1"})");
    EXPECT_TRUE(f.save("tok-1", "u1"));
    EXPECT_EQ(f.calls(CredentialCall::Kind::set), 1) << "an unchanged secret is not written again";
    EXPECT_TRUE(f.save("tok-1", "u2"));
    EXPECT_EQ(f.calls(CredentialCall::Kind::set), 2) << "the same token for another user is";
    // A token without a user is still stored, with null in place of the user id.
    EXPECT_TRUE(f.save("tok-2", std::nullopt));
    EXPECT_EQ(f.secret(), R"({"userId":null,"token":"tok-2"})");
}

TEST(CredentialStep, SigningOutDeletesTheSecret) {
    struct Case {
        const char* what;
        bool secret_there;
        std::optional<std::string> token;
    };
    // The second case has nothing to delete but still counts as success: what matters is that no
    // secret remains. A fresh cache does not know whether an entry exists, so one removal has to
    // be tried there too.
    const Case cases[] = {
        {"stored secret", true, std::nullopt},
        {"no such entry", false, std::nullopt},
        {"empty token counts as none", true, std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CredentialFixture f;
        if (c.secret_there) {
            ASSERT_TRUE(f.save("tok", "u1"));
        }
        EXPECT_TRUE(f.save(c.token, std::nullopt));
        EXPECT_EQ(f.secret(), std::nullopt);
        EXPECT_EQ(f.cache.kind(), CredentialCache::Kind::none);
        EXPECT_EQ(f.calls(CredentialCall::Kind::remove), 1);
        // The cache now says there is no entry, so a repeated sign-out makes no further call to
        // the credential store.
        EXPECT_TRUE(f.save(std::nullopt, std::nullopt));
        EXPECT_EQ(f.calls(CredentialCall::Kind::remove), 1) << "known to be gone";
    }
}

TEST(CredentialStep, FailuresKeepTheTokenOutOfTheLog) {
    struct Case {
        const char* what;
        CredentialCall::Kind failing;
        const char* line;
        CredentialCache::Kind cache_after;
    };
    // The two failures leave the cache in different states. When the entry cannot be opened, the
    // cache still describes the old secret; when setting fails, it falls back to unchecked and no
    // longer vouches for what the entry holds.
    const Case cases[] = {
        {"store refuses the entry", CredentialCall::Kind::open,
         "credential store: no secret service", CredentialCache::Kind::stored},
        {"setting fails", CredentialCall::Kind::set,
         "credential store unavailable, the token stays in account.json: no secret service",
         CredentialCache::Kind::unchecked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CredentialFixture f;
        // A first save that works gives the cache something to hold, so the later state shows what
        // the failure did to it.
        ASSERT_TRUE(f.save("old-token", "u1"));
        f.credentials.set_failure(c.failing, "no secret service");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(f.save("secret-token-value", "u1"));
        EXPECT_FALSE(f.save("secret-token-value", "u1")) << "every save tries again";
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(err, HasSubstr(c.line));
        // The capture covers both failed saves, so neither may print the token.
        EXPECT_THAT(err, Not(HasSubstr("secret-token-value")));
        EXPECT_EQ(f.cache.kind(), c.cache_after);
    }
}

TEST(CredentialStep, AnEmptyInstallIdHasNoEntry) {
    CredentialFixture f;
    ::testing::internal::CaptureStderr();
    // Without an install id there is no entry name to build. The step gives up before it makes any
    // call and without logging, and the false result tells the caller that the token was not
    // moved.
    EXPECT_FALSE(f.save("tok", "u1", ""));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(f.credentials.calls().empty());
}

TEST(CredentialStep, TwoSaversOnDifferentThreadsLeaveTheNewestSecret) {
    CredentialFixture f;
    // The two threads save different tokens through one cache, so the cached secret keeps changing
    // under each of them and the compare and the write have to happen as one step.
    std::thread a([&] { for (int i = 0; i < 200; ++i) (void)f.save("tok-a", "u1"); });
    std::thread b([&] { for (int i = 0; i < 200; ++i) (void)f.save("tok-b", "u1"); });
    a.join();
    b.join();
    // Starts after both threads have ended, so this is the newest save whatever order the earlier
    // ones took.
    ASSERT_TRUE(f.save("tok-last", "u1"));
    EXPECT_EQ(f.secret(), R"({"userId":"u1","token":"tok-last"})");
    // The cache has to agree with the entry, since later saves compare against the cache to decide
    // whether to write.
    EXPECT_EQ(f.cache.stored()->token, "tok-last");
}

TEST(Stored, DecodesOnlyARecordWithAToken) {
    struct Case {
        const char* text;
        std::optional<Stored> expected;
    };
    // A missing userId and a null one both decode to no user. A missing token, or a userId of the
    // wrong type, rejects the whole record instead of giving a partial one.
    const Case cases[] = {
        {R"({"userId":"u1","token":"t"})", Stored{"u1", "t"}},
        {R"({"userId":null,"token":"t"})", Stored{std::nullopt, "t"}},
        {R"({"token":"t"})", Stored{std::nullopt, "t"}},
        {R"({"userId":"u1"})", std::nullopt},
        {R"({"userId":1,"token":"t"})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode_stored_credential(c.text), c.expected);
    }
}

// ---------------------------------------------------------------- migration

constexpr const char* kFreshOverlays = "{\n  \"mode\": \"edit\",\n  \"allPaused\": false,\n  \"overlays\": []\n}";

// The two product folders are siblings under one temporary share folder. Neither exists at the
// start: the older one appears with its first file, and the new one when a test or the migration
// creates it.
struct MigrationFixture {
    TempDir temp;
    fs::path share = temp.path() / "share";
    fs::path data = share / "app.tumbleby.desktop";
    fs::path older = share / "app.velsk.desktop";

    // Captures the error output on each run, so messages do not leak into the test report, and
    // hands the text over when the caller passes a log.
    MigrationOutcome run(std::uint64_t limit = kMigrationFolderLimit, std::string* log = nullptr) {
        ::testing::internal::CaptureStderr();
        auto outcome = migrate_from_older_product(data, kFreshOverlays, limit);
        std::string err = ::testing::internal::GetCapturedStderr();
        if (log != nullptr) *log = err;
        return outcome;
    }
    void file(const std::string& relative, std::string_view text) { write_text(older / relative, text); }
    // Makes an empty file and then stretches it, which gives it the wanted size without writing
    // that many bytes.
    void sized(const std::string& relative, std::uintmax_t size) {
        write_text(older / relative, "");
        fs::resize_file(older / relative, size);
    }
};

TEST(Migration, OnlySettingsCarriesOverAndLeavesOverlaysBehind) {
    MigrationFixture f;
    // Compact and out of order on purpose. The result below is indented by two spaces with its
    // names sorted, and 2.0 keeps its fraction instead of turning into 2.
    f.file("settings.json", R"({"zeta":1,"alpha":{"b":[1,2.0],"a":"x"}})");
    std::string log;
    EXPECT_EQ(f.run(kMigrationFolderLimit, &log), MigrationOutcome::migrated);
    EXPECT_THAT(log, HasSubstr("migrated data from " + f.older.string()));
    EXPECT_EQ(read_text(f.data / "settings.json"),
              "{\n  \"alpha\": {\n    \"a\": \"x\",\n    \"b\": [\n      1,\n      2.0\n    ]\n  },\n"
              "  \"zeta\": 1\n}");
    // The older folder has no overlays.json, so the text handed in by the caller is written in its
    // place.
    EXPECT_EQ(read_text(f.data / "overlays.json"), kFreshOverlays);
    // Folders and files that the older product did not have are not created empty.
    EXPECT_FALSE(fs::exists(f.data / "library"));
    EXPECT_FALSE(fs::exists(f.data / "cache"));
    EXPECT_FALSE(fs::exists(f.data / "account.json"));
}

TEST(Migration, RunsOnceAndNeverOverwritesNewerFiles) {
    MigrationFixture f;
    f.file("settings.json", R"({"locale":"en"})");
    ASSERT_EQ(f.run(), MigrationOutcome::migrated);
    write_text(f.data / "settings.json", R"({"locale":"tr"})");  // this program's newer file
    // The first run wrote overlays.json, and a file of that name in the new folder is what marks
    // the migration as done.
    EXPECT_EQ(f.run(), MigrationOutcome::not_needed);
    EXPECT_EQ(read_text(f.data / "settings.json"), R"({"locale":"tr"})");
}

TEST(Migration, RunsOnlyWhenItsConditionHolds) {
    struct Case {
        const char* what;
        std::vector<std::string> older_files;
        bool data_has_overlays;
        MigrationOutcome expected;
    };
    // Two things decide: the new folder must not have overlays.json yet, and the older one must
    // offer a file that counts. An overlays.json alone is enough, as a settings.json is in the
    // tests above, but a library.json alone is not.
    const Case cases[] = {
        {"only library.json", {"library.json"}, false, MigrationOutcome::not_needed},
        {"overlays.json already here", {"overlays.json", "settings.json"}, true,
         MigrationOutcome::not_needed},
        {"overlays.json there", {"overlays.json"}, false, MigrationOutcome::migrated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MigrationFixture f;
        for (const auto& name : c.older_files) f.file(name, "{}");
        // This text is not JSON, so the file's presence decides and its content is left alone.
        if (c.data_has_overlays) write_text(f.data / "overlays.json", "mine");
        EXPECT_EQ(f.run(), c.expected);
        if (c.data_has_overlays) {
            EXPECT_EQ(read_text(f.data / "overlays.json"), "mine");
        }
        // A run that is not needed must not even create the new folder.
        if (c.expected == MigrationOutcome::not_needed && !c.data_has_overlays) {
            EXPECT_FALSE(fs::exists(f.data));
        }
    }
}

TEST(Migration, AFileThatDoesNotDecodeStopsEverything) {
    MigrationFixture f;
    f.file("settings.json", "{}");
    // The settings file decodes well and still must not arrive: the files are decoded before
    // anything is written, so one bad file cannot leave a half-filled new folder.
    f.file("install.json", "{not json");
    f.file("library/a.png", "png");
    std::string log;
    EXPECT_EQ(f.run(kMigrationFolderLimit, &log), MigrationOutcome::skipped);
    EXPECT_THAT(log, HasSubstr("could not parse " + (f.older / "install.json").string() + ": "));
    EXPECT_THAT(log, HasSubstr("Velsk data migration skipped: unreadable install.json"));
    // The broken text is copied next to the original, which stays where it is.
    EXPECT_EQ(read_text(f.older / "install.json.broken"), "{not json");
    EXPECT_TRUE(fs::exists(f.older / "install.json"));
    EXPECT_FALSE(fs::exists(f.data / "settings.json"));
    // Decoding also comes before the folder copy, so the library does not arrive either.
    EXPECT_FALSE(fs::exists(f.data / "library"));
}

TEST(Migration, AnUnreadableFileStopsEverything) {
    MigrationFixture f;
    f.file("settings.json", "{}");
    f.file("account.json", "{}");
    // Root can read a file whatever its mode, so the migration has to run without those rights for
    // this to have an effect.
    fs::permissions(f.older / "account.json", fs::perms::none);
    const fs::path log_path = f.temp.path() / "migration.log";
    const int outcome = test_support::run_unprivileged([&] {
        // The messages go to a file, which the test reads once the unprivileged run is over.
        std::FILE* log_file = std::freopen(log_path.c_str(), "w", stderr);
        // 254 reports that the log could not be opened, which makes the comparison below fail
        // instead of looking like a result of the migration.
        if (log_file == nullptr) return 254;
        const auto result = migrate_from_older_product(f.data, kFreshOverlays, kMigrationFolderLimit);
        // Pushes the messages out to the file before the function returns, so the log is complete
        // when the test reads it.
        std::fflush(stderr);
        return static_cast<int>(result);
    });
    ASSERT_EQ(outcome, static_cast<int>(MigrationOutcome::skipped));
    EXPECT_THAT(read_text(log_path), HasSubstr("Velsk data migration skipped: unreadable account.json"));
    EXPECT_FALSE(fs::exists(f.data / "settings.json"));
}

TEST(Migration, PathsPointIntoTheNewFolder) {
    MigrationFixture f;
    // The last path component is 17 characters long. Cutting it off and adding it back in capitals
    // gives a prefix that matches just when case is ignored.
    const std::string old_upper = f.older.string().substr(0, f.older.string().size() - 17) +
                                  "APP.VELSK.DESKTOP";
    f.file("settings.json", "{}");
    // The text opens with a UTF-8 byte order mark, which must not stop it from parsing. It then
    // holds the older path in three places: at the start of a value, in the middle of a value and
    // as a member name.
    f.file("library.json",
           "\xEF\xBB\xBF[{\"path\":\"" + old_upper + "/library/a.png\",\"note\":\"x " +
               f.older.string() + "\",\"" + f.older.string() + "\":1}]");
    ASSERT_EQ(f.run(), MigrationOutcome::migrated);
    auto library = nlohmann::json::parse(read_text(f.data / "library.json"));
    EXPECT_EQ(library[0]["path"], f.data.string() + "/library/a.png");
    EXPECT_EQ(library[0]["note"], "x " + f.older.string()) << "only a leading path is rewritten";
    EXPECT_TRUE(library[0].contains(f.older.string())) << "member names stay";
}

TEST(Migration, RewritesOnlyOnACharacterBoundary) {
    // The first entry ends in a letter of two bytes, C3 and A9, which the next call tries to cut
    // in half.
    auto value = nlohmann::json::array({"/old\xC3\xA9", "/OLD/x", "/ol", 3});
    // This prefix ends after the first byte of that letter. Replacing it would leave A9 on its
    // own, which is not valid UTF-8, so the value must stay as it is.
    rewrite_path_prefix(value, "/old\xC3", "/new");
    EXPECT_EQ(value[0], "/old\xC3\xA9");
    rewrite_path_prefix(value, "/old", "/new");
    // With a whole prefix the match ignores case and needs no slash after it, so "/OLD/x" becomes
    // "/new/x" and the first entry changes too. "/ol" is shorter than the prefix, and a number is
    // not a path.
    EXPECT_EQ(value, nlohmann::json::array({"/new\xC3\xA9", "/new/x", "/ol", 3}));
}

TEST(Migration, FoldersWithinTheLimitAreCopied) {
    struct Case {
        std::uintmax_t library_bytes;
        bool copied;
    };
    // The limit is inclusive: 990 + 10 = 1000 bytes are copied, while 991 + 10 = 1001 are not. The
    // ten bytes lie in a subfolder, so sizes have to be summed through the whole tree.
    for (const Case& c : {Case{1000, true}, Case{1001, false}}) {
        SCOPED_TRACE(c.library_bytes);
        MigrationFixture f;
        f.file("overlays.json", "{}");
        f.sized("library/big.bin", c.library_bytes - 10);
        f.sized("library/sub/small.bin", 10);
        f.file("cache/c.png", "png");
        std::string log;
        EXPECT_EQ(f.run(1000, &log), MigrationOutcome::migrated);
        EXPECT_EQ(fs::exists(f.data / "library/sub/small.bin"), c.copied);
        // Each folder is measured on its own. In the first case the library holds 1000 bytes and
        // the cache 3, more than the limit together, and both are copied.
        EXPECT_EQ(read_text(f.data / "cache/c.png"), "png");
        // The message is fixed text: it says 512 MB although this run was given a limit of 1000
        // bytes.
        EXPECT_EQ(log.find("migration: library/ is larger than 512 MB, not copied") !=
                      std::string::npos,
                  !c.copied);
    }
}

TEST(Migration, TheBuiltInLimitIsHalfAGibibyte) {
    MigrationFixture f;
    f.file("overlays.json", "{}");
    f.sized("library/sparse.bin", kMigrationFolderLimit + 1);  // sparse: costs no disk
    std::string log;
    EXPECT_EQ(f.run(kMigrationFolderLimit, &log), MigrationOutcome::migrated);
    // 512 * 1024 * 1024 = 536870912, the figure behind the "512 MB" in the message. The file above
    // is one byte past it.
    EXPECT_EQ(kMigrationFolderLimit, 536870912u);
    EXPECT_THAT(log, HasSubstr("migration: library/ is larger than 512 MB, not copied"));
    EXPECT_FALSE(fs::exists(f.data / "library"));
}

TEST(Migration, ALinkToAFolderFailsTheCopyAfterEarlierFolders) {
    MigrationFixture f;
    f.file("overlays.json", "{}");
    f.file("library/a.png", "a");
    f.file("cache/real/b.png", "b");
    // The link stays inside the older folder, yet a linked folder still fails the copy.
    fs::create_directory_symlink(f.older / "cache/real", f.older / "cache/link");
    std::string log;
    EXPECT_EQ(f.run(kMigrationFolderLimit, &log), MigrationOutcome::skipped);
    EXPECT_THAT(log, HasSubstr("Velsk data migration skipped: copy cache: "));
    // What was copied before the failure stays; the library is done ahead of the cache and is not
    // rolled back.
    EXPECT_EQ(read_text(f.data / "library/a.png"), "a");
    // The store files come after the folders, so a failed copy leaves no overlays.json behind and
    // the condition for migrating still holds.
    EXPECT_FALSE(fs::exists(f.data / "overlays.json")) << "no store file after a failed copy";
}

TEST(Migration, NeverFollowsALinkOutOfTheOlderFolder) {
    MigrationFixture f;
    // Far larger than the limit of 25 used below, so counting it by mistake would keep the library
    // from being copied.
    write_text(f.temp.path() / "outside/secret.txt", std::string(5000, 's'));
    write_text(f.temp.path() / "outside/settings.json", R"({"locale":"en"})");
    f.file("overlays.json", "{}");
    f.file("library/own.png", "12345");
    f.file("library/inside-target.png", "1234567890");
    fs::create_symlink(f.older / "library/inside-target.png", f.older / "library/inside-link.png");
    fs::create_symlink(f.temp.path() / "outside/secret.txt", f.older / "library/secret.txt");
    fs::create_symlink(f.temp.path() / "outside/settings.json", f.older / "settings.json");
    fs::create_directory_symlink(f.temp.path() / "outside", f.older / "cache");

    // 5 bytes for own.png, 10 for the target and 10 more for the link to it make 25: a link that
    // stays inside counts as the file it leads to.
    EXPECT_EQ(dir_size(f.older / "library", f.older), 25u) << "the link out counts nothing";
    // The measured size equals the limit, so one more counted byte would leave the library behind.
    ASSERT_EQ(f.run(25), MigrationOutcome::migrated);
    EXPECT_EQ(read_text(f.data / "library/inside-link.png"), "1234567890");
    EXPECT_FALSE(fs::exists(f.data / "library/secret.txt"));
    // Here the whole folder is a link that leads outside. It is left out without a failure, unlike
    // a linked folder inside a copied one, and the run still counts as migrated.
    EXPECT_FALSE(fs::exists(f.data / "cache"));
    // A store file that is a link leading outside is not read in, even though its text would
    // decode.
    EXPECT_FALSE(fs::exists(f.data / "settings.json"));
}

}  // namespace
}  // namespace tumbleby::store
