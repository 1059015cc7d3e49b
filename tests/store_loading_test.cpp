/*
 * Prepares store files and secrets in a temporary folder, runs init_storage on them, and checks
 * the returned records, the log, the files on disk and the saves the load asks for. Input has to
 * be in place before the load, because that one call reads the stores, repairs them and decides
 * what to write. Where a decision takes effect only later, a test wraps the loaded records in
 * GuardedRecords and passes them to the writer in the same state. The table of settings rules
 * calls repair_loaded_settings directly, and one further test follows the repair through a full
 * load to the file.
 */
#include "base/fake_clock.h"
#include "base/json/json.h"
#include "base/uuid.h"
#include "platform/fake/credentials.h"
#include "store/loading.h"
#include "store/settings_repair.h"
#include "support/credential_calls.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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

// One store folder with its clock and credential store. dir is built from temp, so temp must stay
// declared before it.
struct LoadFixture {
    TempDir temp;
    // The extra "share" level gives the store folder a parent inside the temporary one, where the
    // migration test can put a sibling folder. The fixture does not create dir, so a test that
    // writes no file starts without it.
    fs::path dir = temp.path() / "share" / "app.tumbleby.desktop";
    FakeClock clock;
    FakeCredentialStore credentials;
    std::string log;

    void file(const char* name, std::string_view text) { write_text(dir / name, text); }
    // Each call replaces log, so it holds the output of the latest load only. The files and
    // credentials stay, which lets a test load twice to imitate a restart.
    LoadedState load() {
        ::testing::internal::CaptureStderr();
        LoadedState state = init_storage(dir, "1.2.3", clock, &credentials);
        log = ::testing::internal::GetCapturedStderr();
        return state;
    }
    // The entry name contains the install id, so a secret is found only if install.json carries
    // the same id.
    void put_secret(const std::string& install_id, const std::string& secret) {
        credentials.put(kService, "account-token:" + install_id, secret);
    }
    // Counts reads over the whole life of the fixture, not per load.
    int gets() { return test_support::count_calls(credentials, CredentialCall::Kind::get); }
};

// The fixed id lets a test file a secret before the load, and the 4 launches show up as 5
// afterwards.
constexpr const char* kInstall = R"({"installId":"id-1","firstRunAt":"2025-05-05T10:00:00.000Z","tipsShown":true,"launches":4})";

TEST(Loading, AnEmptyFolderStartsFromDefaults) {
    LoadFixture f;
    LoadedState state = f.load();
    EXPECT_TRUE(state.first_run);
    EXPECT_TRUE(is_uuid_text(state.records.install.install_id));
    EXPECT_EQ(state.records.install.first_run_at, "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(state.records.install.launches, 1u);
    EXPECT_EQ(state.records.overlays, default_overlays_file());
    EXPECT_EQ(state.records.account, AccountState{});
    EXPECT_EQ(state.records.flags, feature_flag_defaults());
    // Only the install record is left for a later save. The settings are not listed, as the load
    // has already written them, which the file check below confirms.
    EXPECT_EQ(state.saves_after_start, std::vector{StoreKey::install});
    EXPECT_TRUE(fs::is_directory(f.dir / "cache"));
    EXPECT_TRUE(fs::is_directory(f.dir / "library"));
    // The loaded settings are the defaults with the theme revision raised to 1.
    AppSettings expected = default_settings();
    expected.theme_rev = 1;
    EXPECT_EQ(state.records.settings, expected);
    EXPECT_EQ(read_text(f.dir / "settings.json"), settings_text(expected)) << "written at once";
    EXPECT_EQ(f.log, "");
    EXPECT_TRUE(is_uuid_text(state.analytics_session_id));
    EXPECT_EQ(state.loaded_at, f.clock.monotonic_now());
}

TEST(Loading, ASecondStartKeepsWhatTheFirstMade) {
    LoadFixture f;
    f.file("install.json", kInstall);
    // The record is partial on purpose: a rewrite that filled in the other fields would no longer
    // match this text.
    const std::string settings = R"({"themeRev":1,"theme":"light"})";
    f.file("settings.json", settings);
    LoadedState state = f.load();
    EXPECT_FALSE(state.first_run);
    // The id, the date and the tips flag are kept, and the launch count goes from 4 to 5.
    EXPECT_EQ(state.records.install,
              (InstallFile{"id-1", "2025-05-05T10:00:00.000Z", true, 5}));
    EXPECT_EQ(state.records.settings.theme, "light");
    EXPECT_EQ(read_text(f.dir / "settings.json"), settings) << "not written again";
}

TEST(Loading, AByteOrderMarkBeforeTheRecordIsDropped) {
    LoadFixture f;
    // The prefix must be a std::string, because + cannot join two character pointers.
    f.file("install.json", std::string("\xEF\xBB\xBF") + kInstall);
    LoadedState state = f.load();
    EXPECT_FALSE(state.first_run);
    EXPECT_EQ(state.records.install.install_id, "id-1");
    EXPECT_EQ(f.log, "");
}

TEST(Loading, AnInstallFileWithoutIdGetsOneWithoutAFirstRun) {
    LoadFixture f;
    // The presence of the file, not of an id in it, decides whether this is a first run. With no
    // count stored, launches goes from 0 to 1.
    f.file("install.json", "{}");
    LoadedState state = f.load();
    EXPECT_FALSE(state.first_run);
    EXPECT_TRUE(is_uuid_text(state.records.install.install_id));
    EXPECT_EQ(state.records.install.launches, 1u);
}

TEST(Loading, ABrokenStoreIsCopiedAsideAndItsDefaultsUsed) {
    struct Case {
        const char* file;
        std::string content;
    };
    // The contents fail in different ways: JSON cut short, a list entry with fields missing, a
    // value or a whole record of the wrong type, a negative version, and for the settings a byte
    // order mark with nothing after it.
    const Case cases[] = {
        {"install.json", "{\"launches\":"},
        {"overlays.json", R"({"overlays":[{"id":"a"}]})"},
        {"settings.json", "\xEF\xBB\xBF"},
        {"account.json", R"({"isAnonymous":null})"},
        {"library.json", "{}"},
        {"flags.json", R"({"weather_enabled":1})"},
        {"analytics-queue.json", R"({"a":1})"},
        {"reminders.json", R"({"history":[{}]})"},
        {"announcements.json", R"({"v":-1})"},
        {"birthday.json", "[1,2,3,4]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadFixture f;
        f.file(c.file, c.content);
        fs::path broken = f.dir / c.file;
        // Replaces ".json" with ".json.broken", so overlays.json gives overlays.json.broken.
        broken.replace_extension("json.broken");
        // A copy from an earlier failure is already there, so the test also shows that the newest
        // broken content replaces it.
        write_text(broken, "an earlier copy");
        LoadedState state = f.load();
        EXPECT_THAT(f.log, HasSubstr("could not parse " + (f.dir / c.file).string() + ": "));
        EXPECT_EQ(read_text(broken), c.content) << "byte for byte";
        // Only one store file exists in each case, so the records must equal the defaults both for
        // the broken store and for the absent ones.
        const PersistentRecords& r = state.records;
        EXPECT_EQ(r.overlays, default_overlays_file());
        EXPECT_EQ(r.account, AccountState{});
        EXPECT_TRUE(r.library.empty());
        EXPECT_EQ(r.flags, feature_flag_defaults());
        EXPECT_TRUE(r.analytics.empty());
        EXPECT_EQ(r.reminders, RemindersFile{});
        EXPECT_EQ(r.birthday, BirthdayFile{});
        EXPECT_EQ(r.settings.locale, "tr");
        // The settings file is left out because the load writes the repaired defaults over it at
        // once. Its old content survives only in the copy.
        if (std::string_view(c.file) != "settings.json") {
            EXPECT_EQ(read_text(f.dir / c.file), c.content) << "the broken file stays until the next save";
        }
    }
}

TEST(Loading, OnlyAnExactPlayStartsInPlayMode) {
    struct Case {
        const char* mode;
        const char* expected;
    };
    // The comparison respects case and does not trim, and anything other than the exact word, the
    // empty string included, falls back to edit without an error.
    for (const Case& c : {Case{"play", "play"}, Case{"Play", "edit"}, Case{"play ", "edit"},
                          Case{"", "edit"}, Case{"dance", "edit"}}) {
        SCOPED_TRACE(c.mode);
        LoadFixture f;
        f.file("overlays.json", std::string(R"({"mode":")") + c.mode + R"("})");
        EXPECT_EQ(f.load().records.overlays.mode, c.expected);
    }
}

TEST(Loading, ListsAreCutAndAnnouncementsMoveToVersionTwo) {
    LoadFixture f;
    std::string reminders = R"({"reminders":[)";
    // Ids run from 0 to 59. A cut to 50 that keeps the front leaves "49" as the last one, while
    // keeping the end would leave "59".
    for (int i = 0; i < 60; ++i) reminders += std::string(i ? "," : "") + R"({"id":")" + std::to_string(i) + R"("})";
    reminders += R"(],"history":[)";
    for (int i = 0; i < 80; ++i) {
        reminders += std::string(i ? "," : "") + R"({"ts":"t","id":")" + std::to_string(i) +
                     R"(","title":"x","emoji":"e","action":"shown"})";
    }
    reminders += "]}";
    f.file("reminders.json", reminders);
    // The two version 1 lists share "b". They come back as one list, "b" then "a", with the shared
    // entry held once and the version set to 2.
    f.file("announcements.json", R"({"v":1,"seen":["a","b"],"bubbled":["b"]})");
    f.file("flags.json", R"({"weather_enabled":false,"zz_new":false})");
    LoadedState state = f.load();
    EXPECT_EQ(state.records.reminders.reminders.size(), 50u);
    EXPECT_EQ(state.records.reminders.reminders.back().id, "49");
    EXPECT_EQ(state.records.reminders.history.size(), 50u);
    EXPECT_EQ(state.records.announcements,
              (AnnouncementsFile{{}, {"b", "a"}, std::nullopt, 2}));
    // The stored flags are laid over the defaults: a known flag takes the stored value, and a name
    // the defaults do not have is kept rather than dropped.
    FeatureFlags flags = feature_flag_defaults();
    flags["weather_enabled"] = false;
    flags["zz_new"] = false;
    EXPECT_EQ(state.records.flags, flags);
}

TEST(Loading, AFolderThatCannotBeMadeIsNoError) {
    LoadFixture f;
    // A plain file with this name keeps the cache folder from being created. The load must go on
    // without a message and still make the library folder.
    f.file("cache", "a file in the way");
    LoadedState state = f.load();
    EXPECT_EQ(f.log, "");
    EXPECT_TRUE(fs::is_directory(f.dir / "library"));
}

// A store file that is there but cannot be read is no missing file: the run goes on with the
// defaults and never writes over it, so whatever it holds is still there once it can be read.
TEST(Loading, AnUnreadableStoreIsLeftAsItIsAndItsDefaultsUsed) {
    struct Case {
        const char* file;
        StoreKey key;
        // Being held is wider than being unreadable: a held store is not written even though its
        // own file could be read. With install.json unreadable, the account is held too.
        StoreKey also_held;  // the key itself when nothing else is held
    };
    const Case cases[] = {
        {"settings.json", StoreKey::settings, StoreKey::settings},
        {"overlays.json", StoreKey::overlays, StoreKey::overlays},
        // The account's credential is filed under the install id it cannot know.
        {"install.json", StoreKey::install, StoreKey::account},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        LoadFixture f;
        // The text is valid JSON, so only the missing permission can make the store unreadable,
        // and its odd keys make any overwrite easy to see.
        const std::string original = std::string(R"({"not":"to be replaced","file":")") + c.file + "\"}";
        f.file(c.file, original);
        f.file("account.json", R"({"userId":"u-1","email":null,"username":null,"isAnonymous":false})");
        fs::permissions(f.dir / c.file, fs::perms::none);

        // The superuser may read a file whatever its permission bits say, so the load runs without
        // those rights. The result comes back as a number naming the step that failed: 11 for the
        // unreadable list, 12 for the defaults, 13 for the held store, 14 for a store that should
        // have been written.
        const int outcome = test_support::run_unprivileged([&] {
            LoadedState state = init_storage(f.dir, "1.2.3", f.clock, &f.credentials);
            // The list names only the file that could not be read. For install.json the account is
            // missing here, although the writer holds it.
            if (state.unreadable != std::vector{c.key}) return 11;
            if (state.records.settings.locale != default_settings().locale) return 12;
            GuardedRecords records(state.records);
            state.writer->flush_all(records);
            if (!state.writer->held(c.also_held)) return 13;
            // Every other store was written as usual.
            if (c.key != StoreKey::reminders && !fs::exists(f.dir / "reminders.json")) return 14;
            return 0;
        });
        EXPECT_EQ(outcome, 0);
        // The owner needs the read permission back before the content can be compared.
        fs::permissions(f.dir / c.file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(read_text(f.dir / c.file), original);
    }
}

// Something that is no regular file in a store file's place (a pipe nobody writes, a link to a
// device that never ends) is unreadable like any other: the load neither waits nor reads
// forever, and no save replaces it.
TEST(Loading, ASpecialFileInAStoresPlaceIsUnreadable) {
    struct Kind {
        const char* what;
        void (*make)(const fs::path& at);
        // Looks at the entry itself without following links. A status that followed the link would
        // describe the device and not the link that a save might have replaced.
        bool (*still_there)(const fs::path& at);
    };
    const Kind kinds[] = {
        {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
         [](const fs::path& at) { return fs::is_fifo(fs::symlink_status(at)); }},
        {"link to a device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
         [](const fs::path& at) { return fs::is_symlink(fs::symlink_status(at)); }},
    };
    for (const Kind& kind : kinds) {
        for (StoreKey key : kFlushOrder) {
            const std::string name(file_name(key));
            SCOPED_TRACE(std::string(kind.what) + " at " + name);
            LoadFixture f;
            // Neither making a pipe nor making a link creates parent folders, so the folder has to
            // exist first.
            fs::create_directories(f.dir);
            kind.make(f.dir / name);
            LoadedState state = f.load();
            EXPECT_EQ(state.unreadable, std::vector{key});
            EXPECT_THAT(f.log, HasSubstr("could not read " + (f.dir / name).string() + ": not a regular file"));
            GuardedRecords records(state.records);
            ::testing::internal::CaptureStderr();
            // A save that renamed a finished file into place would replace the pipe or the link
            // itself, which the check below would notice. The captured output is dropped because
            // only the file matters here.
            state.writer->flush_all(records);
            (void)::testing::internal::GetCapturedStderr();
            EXPECT_TRUE(kind.still_there(f.dir / name));
        }
    }
}

TEST(Loading, MigratesOnceFromTheOlderFolder) {
    LoadFixture f;
    // The older folder is looked for next to the store folder, under the same parent.
    const fs::path older = f.dir.parent_path() / "app.velsk.desktop";
    write_text(older / "settings.json", R"({"locale":"en","themeRev":2})");
    LoadedState first = f.load();
    EXPECT_THAT(f.log, HasSubstr("migrated data from " + older.string()));
    EXPECT_EQ(first.records.settings.locale, "en");
    EXPECT_TRUE(fs::exists(f.dir / "overlays.json"));
    // The two folders now disagree: the older one says "tr" and has no frame cap, while the newer
    // one has a cap of 60. A second migration would lose the 60, so finding it proves that the
    // copy happened only once.
    write_text(older / "settings.json", R"({"locale":"tr","themeRev":2})");
    f.file("settings.json", R"({"locale":"en","themeRev":2,"fpsCap":60})");
    LoadedState second = f.load();
    EXPECT_THAT(f.log, Not(HasSubstr("migrated")));
    EXPECT_EQ(second.records.settings.fps_cap, 60u) << "this program's newer file is kept";
}

// ---------------------------------------------------------------- the account at load

TEST(Loading, TheTokenComesBackOnlyUnderItsRules) {
    struct Case {
        const char* what;
        const char* account_json;  // null: no file
        const char* secret;        // null: no entry
        std::optional<std::string> token;
        bool account_save;
        // How often the credential store may be asked during the load: 0 when the account file
        // itself supplies the token, otherwise 1.
        int credential_reads;
    };
    // A non-empty token in the file wins over the secret and asks for an account save to move it.
    // Otherwise the secret's token is taken only if both sides name the same user, and no user on
    // both sides counts as the same. An account with neither user nor email, or no account file,
    // is the exception: the stale token is ignored and a save is asked for, although both sides
    // lack a user. An empty or unparsable secret gives no token and no message.
    const Case cases[] = {
        {"token in the file moves to the store", R"({"token":"file-tok","userId":"u1","isAnonymous":false})",
         R"({"userId":"u1","token":"other"})", "file-tok", true, 0},
        {"empty token counts as none", R"({"token":"","userId":"u1","isAnonymous":false})",
         R"({"userId":"u1","token":"kept"})", "kept", false, 1},
        {"same user", R"({"userId":"u1","isAnonymous":false})", R"({"userId":"u1","token":"kept"})", "kept",
         false, 1},
        {"other user", R"({"userId":"u2","isAnonymous":false})", R"({"userId":"u1","token":"kept"})",
         std::nullopt, false, 1},
        {"user on one side only", R"({"userId":"u1","isAnonymous":false})", R"({"userId":null,"token":"kept"})",
         std::nullopt, false, 1},
        {"no user on either side", R"({"email":"a@b.c","isAnonymous":true})", R"({"userId":null,"token":"kept"})",
         "kept", false, 1},
        {"empty stored token", R"({"userId":"u1","isAnonymous":false})", R"({"userId":"u1","token":""})",
         std::nullopt, false, 1},
        {"secret that is no record", R"({"userId":"u1","isAnonymous":false})", "garbage", std::nullopt, false, 1},
        {"no secret", R"({"userId":"u1","isAnonymous":false})", nullptr, std::nullopt, false, 1},
        {"signed out after a failed delete", R"({"token":null,"isAnonymous":true})",
         R"({"userId":null,"token":"stale"})", std::nullopt, true, 1},
        {"no account file, stale secret", nullptr, R"({"userId":null,"token":"stale"})", std::nullopt, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadFixture f;
        f.file("install.json", kInstall);
        // With the revision already at 1 the settings need no theme migration, so the case turns
        // on the account alone.
        f.file("settings.json", R"({"themeRev":1})");
        if (c.account_json) f.file("account.json", c.account_json);
        if (c.secret) f.put_secret("id-1", c.secret);
        LoadedState state = f.load();
        EXPECT_EQ(state.records.account.token, c.token);
        // The install save comes first in the list, so an account save can only be the second
        // entry.
        const bool saves_account = state.saves_after_start.size() == 2 &&
                                   state.saves_after_start[1] == StoreKey::account;
        EXPECT_EQ(saves_account, c.account_save);
        EXPECT_EQ(f.gets(), c.credential_reads);
        EXPECT_EQ(f.log, "");
    }
}

TEST(Loading, AStaleSecretOfASignedOutAccountIsRemovedByTheFirstSave) {
    LoadFixture f;
    f.file("install.json", kInstall);
    f.file("account.json", R"({"token":null,"isAnonymous":true})");
    f.put_secret("id-1", R"({"userId":null,"token":"stale"})");
    LoadedState state = f.load();
    GuardedRecords records(state.records);
    // Saving an account without a token deletes the secret filed under its install id. Until this
    // save runs, the stale secret is still in the credential store.
    state.writer->save(records, StoreKey::account);
    EXPECT_EQ(f.credentials.stored(kService, "account-token:id-1"), std::nullopt);
    LoadedState again = f.load();
    EXPECT_EQ(again.records.account.token, std::nullopt);
    // With the secret gone there is nothing left to clean up, so the second load asks for the
    // install save alone.
    EXPECT_EQ(again.saves_after_start.size(), 1u);
}

TEST(Loading, AFailedCredentialReadLeavesTheAccountWithoutToken) {
    LoadFixture f;
    f.file("install.json", kInstall);
    f.file("account.json", R"({"userId":"u1","isAnonymous":false})");
    f.put_secret("id-1", R"({"userId":"u1","token":"kept"})");
    // The secret exists and belongs to the right user, so the missing token below can only come
    // from the failed read.
    f.credentials.set_failure(CredentialCall::Kind::get, "the keyring is locked");
    LoadedState state = f.load();
    EXPECT_EQ(state.records.account.token, std::nullopt);
    EXPECT_THAT(f.log, HasSubstr("credential store: the keyring is locked"));
    // A failed read must not be remembered as "there is no secret": the cache stays unchecked,
    // because the entry may still be there.
    EXPECT_EQ(state.writer->credential_cache().kind(), CredentialCache::Kind::unchecked);
}

TEST(Loading, AChangedApiServerSignsOut) {
    const std::string official(production_api_base_url());
    struct Case {
        std::string api;
        bool token;
        bool signed_out;
    };
    // The local address is repaired to the official one, which counts as a change of server and
    // signs out an account that holds a token. Without a token there is nothing to sign out of.
    // Extra slashes after the official address are dropped without counting as a change, so that
    // token stays.
    const Case cases[] = {
        {"http://localhost:4000", true, true},
        {"http://localhost:4000", false, false},
        {official + "//", true, false},
        {official, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        LoadFixture f;
        f.file("install.json", kInstall);
        f.file("settings.json", R"({"themeRev":1,"apiBaseUrl":")" + c.api + R"("})");
        f.file("account.json", c.token ? R"({"token":"tok","userId":"u1","isAnonymous":false})"
                                       : R"({"userId":"u1","isAnonymous":false})");
        LoadedState state = f.load();
        EXPECT_EQ(state.records.settings.api_base_url, official);
        EXPECT_EQ(f.log.find("API server changed on load: signed out") != std::string::npos, c.signed_out);
        if (c.signed_out) {
            // The whole account is reset, not just its token: the user id from the file is gone as
            // well.
            EXPECT_EQ(state.records.account, AccountState{});
            // The account save follows the install save, so it is the last entry.
            EXPECT_EQ(state.saves_after_start.back(), StoreKey::account);
        }
    }
}

// ---------------------------------------------------------------- settings repair

TEST(SettingsRepair, EveryRuleBringsItsFieldIntoRange) {
    const AppSettings defaults = default_settings();
    struct Case {
        const char* what;
        // Changes the settings under test, starting from the defaults, so a wrong result points at
        // the rule named by the case.
        void (*stored)(AppSettings&);
        // Looks only at the fields the rule concerns. A lambda without captures converts to this
        // plain function pointer, which keeps the table simple.
        bool (*holds)(const AppSettings&);
    };
    // The frame cap goes to the nearest of 15, 30 and 60, and a tie goes down: 22 is 7 from 15 and
    // 8 from 30, so it becomes 15, while 45 is 15 from both neighbours and becomes 30. An interval
    // of 0 takes the default 20, but a snooze of 0 rises to 1, and a dismiss time of 0 is a valid
    // value that stays. Days outside 0 to 6 are dropped and the rest sorted without repeats, so 7,
    // 3, 3, 1 gives 1, 3; an empty result means all seven days.
    const Case cases[] = {
        {"locale EN", [](AppSettings& s) { s.locale = "EN"; }, [](const AppSettings& s) { return s.locale == "tr"; }},
        {"theme Dark", [](AppSettings& s) { s.theme = "Dark"; }, [](const AppSettings& s) { return s.theme == "dark"; }},
        {"theme light kept", [](AppSettings& s) { s.theme = "light"; }, [](const AppSettings& s) { return s.theme == "light"; }},
        {"fps 0", [](AppSettings& s) { s.fps_cap = 0; }, [](const AppSettings& s) { return s.fps_cap == 15; }},
        {"fps 22", [](AppSettings& s) { s.fps_cap = 22; }, [](const AppSettings& s) { return s.fps_cap == 15; }},
        {"fps 23", [](AppSettings& s) { s.fps_cap = 23; }, [](const AppSettings& s) { return s.fps_cap == 30; }},
        {"fps 45", [](AppSettings& s) { s.fps_cap = 45; }, [](const AppSettings& s) { return s.fps_cap == 30; }},
        {"fps 46", [](AppSettings& s) { s.fps_cap = 46; }, [](const AppSettings& s) { return s.fps_cap == 60; }},
        {"fps 1000", [](AppSettings& s) { s.fps_cap = 1000; }, [](const AppSettings& s) { return s.fps_cap == 60; }},
        {"interval 0", [](AppSettings& s) { s.break_buddy.interval_min = 0; },
         [](const AppSettings& s) { return s.break_buddy.interval_min == 20; }},
        {"interval 500", [](AppSettings& s) { s.break_buddy.interval_min = 500; },
         [](const AppSettings& s) { return s.break_buddy.interval_min == 120; }},
        {"stretch 5, eyes 181", [](AppSettings& s) { s.break_buddy.intervals = {5, 60, 181}; },
         [](const AppSettings& s) { return s.break_buddy.intervals == BreakIntervals{10, 60, 180}; }},
        {"snooze 0", [](AppSettings& s) { s.break_buddy.snooze_min = 0; },
         [](const AppSettings& s) { return s.break_buddy.snooze_min == 1; }},
        {"snooze 121", [](AppSettings& s) { s.break_buddy.snooze_min = 121; },
         [](const AppSettings& s) { return s.break_buddy.snooze_min == 120; }},
        {"dismiss 0 stays", [](AppSettings& s) { s.break_buddy.dismiss_sec = 0; },
         [](const AppSettings& s) { return s.break_buddy.dismiss_sec == 0; }},
        {"dismiss 5", [](AppSettings& s) { s.break_buddy.dismiss_sec = 5; },
         [](const AppSettings& s) { return s.break_buddy.dismiss_sec == 10; }},
        {"dismiss 601", [](AppSettings& s) { s.break_buddy.dismiss_sec = 601; },
         [](const AppSettings& s) { return s.break_buddy.dismiss_sec == 600; }},
        {"days 7 3 3 1", [](AppSettings& s) { s.break_buddy.days = {7, 3, 3, 1}; },
         [](const AppSettings& s) { return s.break_buddy.days == std::vector<std::uint8_t>{1, 3}; }},
        {"days 9", [](AppSettings& s) { s.break_buddy.days = {9}; },
         [](const AppSettings& s) { return s.break_buddy.days.size() == 7; }},
        {"days empty", [](AppSettings& s) { s.break_buddy.days = {}; },
         [](const AppSettings& s) { return s.break_buddy.days == std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6}; }},
        {"from 25:00, to empty", [](AppSettings& s) { s.break_buddy.active_hours.from = "25:00"; s.break_buddy.active_hours.to = ""; },
         [](const AppSettings& s) { return s.break_buddy.active_hours.from == "09:00" && s.break_buddy.active_hours.to == "18:00"; }},
        {"accepted time kept as written", [](AppSettings& s) { s.break_buddy.active_hours.from = " 7:5"; },
         [](const AppSettings& s) { return s.break_buddy.active_hours.from == " 7:5"; }},
        {"30 February", [](AppSettings& s) { s.birthday = MyBirthday{2, 30, std::nullopt, "x"}; s.birthday_share = true; },
         [](const AppSettings& s) { return !s.birthday && !s.birthday_share; }},
        {"no birthday, share", [](AppSettings& s) { s.birthday_share = true; },
         [](const AppSettings& s) { return !s.birthday_share; }},
        {"birthday name cleaned", [](AppSettings& s) { s.birthday = MyBirthday{5, 3, 1990, " A\tb "}; s.birthday_share = true; },
         [](const AppSettings& s) { return s.birthday->name == "Ab" && s.birthday_share; }},
        {"local api", [](AppSettings& s) { s.api_base_url = " HTTP://LOCALHOST:4000/ "; },
         [](const AppSettings& s) { return s.api_base_url == production_api_base_url(); }},
        {"loopback api", [](AppSettings& s) { s.api_base_url = "http://127.0.0.1:4000"; },
         [](const AppSettings& s) { return s.api_base_url == production_api_base_url(); }},
        {"api on 4001", [](AppSettings& s) { s.api_base_url = "http://localhost:4001"; },
         [](const AppSettings& s) { return s.api_base_url == production_api_base_url(); }},
        {"api with slash", [](AppSettings& s) { s.api_base_url = std::string(production_api_base_url()) + "/"; },
         [](const AppSettings& s) { return s.api_base_url == production_api_base_url(); }},
        {"api not a url", [](AppSettings& s) { s.api_base_url = "nonsense"; },
         [](const AppSettings& s) { return s.api_base_url == production_api_base_url(); }},
        {"local web", [](AppSettings& s) { s.web_base_url = "http://localhost:5173/"; },
         [](const AppSettings& s) { return s.web_base_url == production_web_base_url(); }},
        {"web on 4000 kept", [](AppSettings& s) { s.web_base_url = "http://localhost:4000"; },
         [](const AppSettings& s) { return s.web_base_url == "http://localhost:4000"; }},
        {"web slashes dropped", [](AppSettings& s) { s.web_base_url = "https://example.com:8080//"; },
         [](const AppSettings& s) { return s.web_base_url == "https://example.com:8080"; }},
        {"blank shortcut", [](AppSettings& s) { s.shortcuts.toggle_mode = "   "; },
         [](const AppSettings& s) { return s.shortcuts.toggle_mode == "CommandOrControl+Alt+L"; }},
        {"padded shortcut kept", [](AppSettings& s) { s.shortcuts.open_library = "  Alt+X "; },
         [](const AppSettings& s) { return s.shortcuts.open_library == "  Alt+X "; }},
        {"weather unchecked", [](AppSettings& s) { s.weather = "monsoon"; },
         [](const AppSettings& s) { return s.weather == "monsoon"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppSettings settings = defaults;
        // Any revision above 0 would do here. At 0 the theme migration would turn "light" into
        // "dark" and break the case that expects it to be kept.
        settings.theme_rev = 3;
        c.stored(settings);
        // Returns false although fields were changed: an ordinary repair does not ask for the file
        // to be written at once.
        EXPECT_FALSE(repair_loaded_settings(settings, 2026));
        EXPECT_TRUE(c.holds(settings));
    }
}

TEST(SettingsRepair, ThemeRevisionZeroMigratesTheThemeAndWritesAtOnce) {
    LoadFixture f;
    f.file("install.json", kInstall);
    // "light" is a valid theme, so only revision 0 explains its change to "dark". The bad locale
    // and frame cap show whether the other repairs reach the file too.
    f.file("settings.json", R"({"theme":"light","themeRev":0,"locale":"EN","fpsCap":22})");
    LoadedState state = f.load();
    EXPECT_EQ(state.records.settings.theme, "dark");
    EXPECT_EQ(state.records.settings.theme_rev, 1u);
    // Reads the file back without any save by the test. It must already hold the fully repaired
    // record, with "EN" turned into "tr" and 22 into 15, so the write has to come after all the
    // repairs.
    auto written = parse_app_settings(read_text(f.dir / "settings.json"));
    // Stops here on a parse error, since the lines below read the parsed value.
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(*written, state.records.settings);
    EXPECT_EQ(written->locale, "tr");
    EXPECT_EQ(written->fps_cap, 15u);
}

}  // namespace
}  // namespace tumbleby::store
