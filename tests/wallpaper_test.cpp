// Wallpaper scenes on the fake desktop picture: the names and times of day, telling scene
// images from the user's pictures, the backup and restore of the user's picture, applying a
// scene against the fake web service, and the cycle on the fake clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/json/json.h"
#include "core/app.h"
#include "platform/fake/desktop_picture.h"
#include "support/jpeg_maker.h"
#include "support/online_fixture.h"
#include "support/png_maker.h"
#include "support/temp_dir.h"
#include "wallpaper/cycle.h"
#include "wallpaper/download.h"
#include "wallpaper/picture_rules.h"
#include "wallpaper/restore.h"
#include "wallpaper/scene_names.h"
#include "wallpaper/scenes.h"

namespace tumbleby::wallpaper {
namespace {

using namespace std::chrono_literals;
using platform::ScreenPicture;
using platform::fake::FakeDesktopPicture;
using test_support::make_png_header;
using test_support::make_quartered_jpeg;
using test_support::read_text;
using test_support::TempDir;
using test_support::write_text;
using ::testing::HasSubstr;

// --- names and times -------------------------------------------------------------------

TEST(SceneNames, TimesOfDayFollowTheLocalClockToTheMinute) {
    struct Case {
        int hour, minute;
        std::string_view expected;
    };
    // The cases sit on both sides of the borders: dawn starts at 5:00, day at 8:00, sunset at
    // 17:00 and night at 19:30, each with its first minute included. Night runs past midnight, so
    // it covers the low and the high end of the minute count; 19:30 is passed as 19 * 60 + 30 =
    // 1170.
    const Case cases[] = {{4, 59, "night"}, {5, 0, "dawn"},    {7, 59, "dawn"},    {8, 0, "day"},    {16, 59, "day"},
                          {17, 0, "sunset"}, {19, 29, "sunset"}, {19, 30, "night"}, {0, 0, "night"}, {23, 59, "night"}};
    for (const auto& c : cases) EXPECT_EQ(time_of_day(c.hour * 60 + c.minute), c.expected) << c.hour << ":" << c.minute;

    // 2026-01-01T05:00:00Z is 08:00 in Istanbul: the local time counts, seconds do not.
    FakeClock clock(WallTime{std::chrono::seconds{1767243659}}, "Europe/Istanbul");
    // The clock stands at 05:00:59 UTC, which would be dawn, so the answer day can come only from
    // the time zone of the clock.
    EXPECT_EQ(time_of_day_now(clock), "day");
}

TEST(SceneNames, IdsAndImageAddresses) {
    // Each refused id breaks one rule: 41 characters, a capital, an underscore, a dot, and no
    // characters. Forty is still accepted below, so that is the longest length. The id becomes
    // part of the image address, so its character set decides what can appear there.
    for (const std::string& id : {std::string(41, 'a'), std::string("Forest"), std::string("a_b"), std::string("a.b"),
                                 std::string()}) {
        EXPECT_FALSE(is_scene_id(id)) << id;
    }
    EXPECT_TRUE(is_scene_id(std::string(40, '-')));
    EXPECT_TRUE(is_scene_id("snow-2"));
    // Slashes at the end of the origin are dropped, both of them here, so the path does not begin
    // with an empty segment. A version is added as a query and left out altogether when there is
    // none.
    EXPECT_EQ(wallpaper_image_url("https://api.example//", "forest", "dawn", 7),
              "https://api.example/wallpapers/forest-dawn.jpg?v=7");
    EXPECT_EQ(wallpaper_image_url("https://api.example", "forest", "night", std::nullopt),
              "https://api.example/wallpapers/forest-night.jpg");
}

// --- the user's picture and the program's own ------------------------------------------

TEST(PictureRules, BackupKindComesFromTheFirstBytesThenTheExtension) {
    struct Case {
        std::string bytes, path, kind;
    };
    // A known signature wins over the extension: PNG bytes named a.jpg give png. Three of the four
    // PNG bytes are no signature, so a.webp falls back to its extension. An extension that is
    // missing, six characters long or holds a hyphen gives jpg, and one that is accepted keeps its
    // capitals.
    const Case cases[] = {
        {"\xFF\xD8\xFF\xE0", "/p/photo.heic", "jpg"},  {"\x89PNG", "/p/a.jpg", "png"},
        {"BM..", "/p/a.png", "bmp"},                    {"\x89PN", "/p/a.webp", "webp"},
        {"ftypheic", "/p/photo.heic", "heic"},          {"GIF89a", "/p/a.gif", "gif"},
        {"....", "/p/photo.tiff22", "jpg"},             {"....", "/p/photo", "jpg"},
        {"", "/p/a.p-g", "jpg"},                        {"x", "/p/a.JPEG", "JPEG"},
    };
    for (const auto& c : cases) EXPECT_EQ(backup_kind(c.bytes, c.path), c.kind) << c.path;
}

TEST(PictureRules, SceneImagesAreToldByFolderAndName) {
    TempDir dir;
    const fs::path cache = dir.path() / "data" / "cache";
    fs::create_directories(cache);
    const std::string hex(64, 'a');
    struct Case {
        std::string path;
        bool cached;
    };
    // Inside the given cache folder the name does not matter. Elsewhere the parent folder must be
    // called cache and the name must be 64 hex digits with .jpg or .png, in capitals or not. The
    // refused paths differ in one point each: 63 digits, a folder called caches, the extension
    // gif, and a picture beside the cache folder instead of in it.
    const Case cases[] = {
        {(cache / "anything.jpg").string(), true},
        {"/elsewhere/Cache/" + std::string(64, 'F') + ".PNG", true},
        {"/elsewhere/cache/" + hex + ".jpg", true},
        {"/elsewhere/cache/" + std::string(63, 'a') + ".jpg", false},
        {"/elsewhere/caches/" + hex + ".png", false},
        {"/elsewhere/cache/" + hex + ".gif", false},
        {(dir.path() / "data" / "own.jpg").string(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_cached_wallpaper(cache, c.path), c.cached) << c.path;

    // A data directory reached through a link: both spellings of an existing scene image count.
    fs::create_directory_symlink(dir.path() / "data", dir.path() / "link");
    write_text(cache / "scene.jpg", "x");
    EXPECT_TRUE(is_cached_wallpaper(dir.path() / "link" / "cache", (cache / "scene.jpg").string()));
    EXPECT_TRUE(is_cached_wallpaper(cache, (dir.path() / "link" / "cache" / "scene.jpg").string()));
    // A slash at the end makes no difference either. The two names in the next check belong to no
    // file, so there only the spelling can decide.
    EXPECT_TRUE(same_path((cache / "scene.jpg").string(), (dir.path() / "link/cache/scene.jpg/").string()));
    EXPECT_FALSE(same_path("/no/such/A.jpg", "/no/such/a.jpg")) << "Linux file names are case-sensitive";

    // This path does not exist, so the answer rests on the name, which may have an extension or,
    // as below, none.
    EXPECT_TRUE(is_transcoded_wallpaper("/x/TranscodedWallpaper.jpg"));
    write_text(dir.path() / "TranscodedWallpaper", "x");
    write_text(dir.path() / "own.jpg", "x");
    // The files and the folder exist, so these refusals come from what each path is, not from it
    // being missing. own.jpg lies in the same folder as TranscodedWallpaper and is accepted, which
    // rules out the folder as the reason.
    EXPECT_FALSE(is_restorable_wallpaper(cache, (dir.path() / "TranscodedWallpaper").string()));
    EXPECT_FALSE(is_restorable_wallpaper(cache, (cache / "scene.jpg").string()));
    EXPECT_FALSE(is_restorable_wallpaper(cache, "  "));
    EXPECT_FALSE(is_restorable_wallpaper(cache, dir.path().string())) << "a folder";
    EXPECT_TRUE(is_restorable_wallpaper(cache, (dir.path() / "own.jpg").string()));
}

TEST(PictureRules, ADownloadedSceneImageMustBeAStillJpegOrPngOfSensibleSize) {
    struct Case {
        std::string what, bytes;
        std::optional<std::string> kind;  // none: refused with `error`
        std::string error;
    };
    const std::string content = "File content is not a supported image or video";
    // Both sides are limited to 8,192 pixels: the cases go up to that size and one past it, once
    // in width and once in height. A signature alone is not enough, as the JPEG start over junk
    // shows. The errors differ by cause: a recognised but unwanted type is named, unrecognised
    // bytes give the unsupported text, and a broken or too large picture gives the content text.
    const Case cases[] = {
        {"a JPEG", make_quartered_jpeg(8, 8), "jpg", ""},
        {"a JPEG 8,192 wide", make_quartered_jpeg(8192, 2), "jpg", ""},
        {"a JPEG 8,193 wide", make_quartered_jpeg(8193, 2), std::nullopt, content},
        {"a PNG of 8,192 by 8,192", make_png_header(8192, 8192), "png", ""},
        {"a PNG 8,193 high", make_png_header(4, 8193), std::nullopt, content},
        {"an animated PNG", make_png_header(4, 4, true), std::nullopt, "File type apng is not allowed here"},
        {"a GIF", "GIF89a\x01\x00\x01\x00", std::nullopt, "File type gif is not allowed here"},
        {"a JPEG signature over junk", "\xFF\xD8\xFF" + std::string(64, 'x'), std::nullopt, content},
        {"a web page", "<!doctype html><p>hello", std::nullopt, "Unsupported file type"},
    };
    for (const auto& c : cases) {
        const auto checked = check_wallpaper_file(c.bytes);
        if (c.kind) {
            // The result is asserted before it is read, because it holds either the kind or the
            // error.
            ASSERT_TRUE(checked) << c.what << ": " << checked.error();
            EXPECT_EQ(*checked, *c.kind) << c.what;
        } else {
            ASSERT_FALSE(checked) << c.what;
            EXPECT_EQ(checked.error(), c.error) << c.what;
        }
    }
}

TEST(PictureRules, OnlyARegularFileNamedAsABackupIsOne) {
    TempDir dir;
    // Three entries carry the prefix of a backup and none is one: an unfinished .part file, a link
    // to a picture and a folder. If one of them were returned, a restore would show or delete
    // something that is not the copy of the user's picture.
    write_text(dir.path() / "wallpaper-before-tumbleby.part", "x");
    write_text(dir.path() / "elsewhere.jpg", "x");
    fs::create_symlink(dir.path() / "elsewhere.jpg", dir.path() / "wallpaper-before-tumbleby.png");
    fs::create_directory(dir.path() / "wallpaper-before-tumbleby.d");
    EXPECT_EQ(find_wallpaper_backup(dir.path()), std::nullopt);
    write_text(dir.path() / "wallpaper-before-tumbleby.jpg", "x");
    EXPECT_EQ(find_wallpaper_backup(dir.path()), (dir.path() / "wallpaper-before-tumbleby.jpg").string());
    // A folder that does not exist gives no backup instead of an exception, as for a program that
    // has not saved anything yet.
    EXPECT_EQ(find_wallpaper_backup(dir.path() / "missing"), std::nullopt);
}

// A fresh data folder with one scene image in its cache, and a fake desktop. The pictures of the
// user go to a folder beside the data folder, so the folder rule for scene images cannot match
// them. Tests that loop over cases make a new fixture for each, so no backup or picture carries
// over.
struct DesktopFixture {
    DesktopFixture() {
        fs::create_directories(cache());
        write_text(image(), make_quartered_jpeg(4, 4));
    }
    fs::path data() const { return dir.path() / "data"; }
    fs::path cache() const { return data() / "cache"; }
    // The name is 64 hex digits, the form that also counts as a scene image outside this cache
    // folder.
    std::string image() const { return (cache() / (std::string(64, 'c') + ".jpg")).string(); }
    // The default bytes begin with a JPEG signature, so the backup made of such a picture ends in
    // .jpg unless a test passes other bytes. Returns the full path, ready for user_sets or for a
    // record.
    std::string own(const std::string& name, std::string_view bytes = "\xFF\xD8\xFF user") {
        const fs::path path = dir.path() / "pictures" / name;
        write_text(path, bytes);
        return path.string();
    }
    std::vector<std::string> backups() const {
        std::vector<std::string> names;
        // The order of a directory walk is not specified, so the names are sorted before a test
        // compares them. Other files in the data folder are left out by the prefix.
        for (const auto& entry : fs::directory_iterator(data())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(kBackupPrefix)) names.push_back(name);
        }
        std::ranges::sort(names);
        return names;
    }

    TempDir dir;
    FakeDesktopPicture desktop;
};

TEST(RememberAndSet, TheUsersPictureIsBackedUpOnlyWhenASceneFirstCoversIt) {
    struct Case {
        std::string what;
        bool scene_recorded;
        // Where the picture on the desktop comes from before the call. The names belong to Case,
        // so own here is separate from the function own of the fixture.
        enum { none, own, scene, transcoded } current;
        bool backup_exists;
        bool remembered;
    };
    // remembered says whether the answer describes a picture of the user. With a scene recorded,
    // just the user's own picture counts, as it must have been chosen after the scene. Without
    // one, an unclear state (no picture, or a processed copy) is described only if no backup
    // exists, because an existing backup is the better source. The user's own picture counts in
    // both states and replaces an older backup.
    const Case cases[] = {
        {"recorded, no picture", true, Case::none, false, false},
        {"recorded, the user's picture", true, Case::own, false, true},
        {"recorded, a scene image", true, Case::scene, false, false},
        {"recorded, a processed copy", true, Case::transcoded, false, false},
        {"no scene, no picture, no backup", false, Case::none, false, true},
        {"no scene, no picture, a backup", false, Case::none, true, false},
        {"no scene, a scene image", false, Case::scene, false, false},
        {"no scene, a processed copy, a backup", false, Case::transcoded, true, false},
        {"no scene, a processed copy, no backup", false, Case::transcoded, false, true},
        {"no scene, the user's picture, a backup", false, Case::own, true, true},
    };
    for (const auto& c : cases) {
        DesktopFixture f;
        // The old backup is a .gif while the new one becomes a .png. They cannot overwrite each
        // other, so the check on the list of backups shows that the old one is really removed.
        if (c.backup_exists) write_text(f.data() / "wallpaper-before-tumbleby.gif", "old");
        std::string current;
        if (c.current == Case::own) current = f.own("mine.png", "\x89PNG own");
        if (c.current == Case::scene) current = f.image();
        if (c.current == Case::transcoded) current = f.own("TranscodedWallpaper", "\xFF\xD8 copy");
        // For Case::none the text is still empty here, which stands for a desktop without a
        // picture.
        f.desktop.user_sets(current);

        const auto answer = remember_and_set_wallpaper(f.desktop, f.data(), f.cache(), f.image(), c.scene_recorded);
        ASSERT_TRUE(answer) << c.what;
        EXPECT_EQ(answer->original.has_value(), c.remembered) << c.what;
        // The scene is set in all the cases; they differ only in what is remembered about the
        // picture before it.
        EXPECT_EQ(f.desktop.pictures().front().path, f.image()) << c.what;
        if (c.current == Case::own) {
            EXPECT_EQ(answer->backup, (f.data() / "wallpaper-before-tumbleby.png").string()) << c.what;
            EXPECT_EQ(answer->original->path, current) << c.what;
            EXPECT_EQ(f.backups(), std::vector<std::string>{"wallpaper-before-tumbleby.png"}) << "the old one goes";
            EXPECT_EQ(read_text(f.data() / "wallpaper-before-tumbleby.png"), "\x89PNG own");
        } else if (c.remembered) {
            // The branch above has taken the user's own picture, so the right side is false here.
            // No picture and a processed copy are both remembered as an original without a path,
            // as neither names a file to put back.
            EXPECT_EQ(answer->original->path.has_value(), c.current == Case::own) << c.what;
        }
    }
}

TEST(RememberAndSet, AnEmptyPictureIsDescribedButNotCopiedAndAFailedSetRemembersNothing) {
    DesktopFixture f;
    // The file exists but holds nothing to copy. The answer keeps its path, so a restore can still
    // name it, and leaves the backup empty.
    const std::string empty = f.own("empty.jpg", "");
    f.desktop.user_sets(empty);
    auto answer = remember_and_set_wallpaper(f.desktop, f.data(), f.cache(), f.image(), false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->backup, std::nullopt);
    EXPECT_EQ(answer->original->path, empty);

    DesktopFixture g;
    g.desktop.user_sets(g.own("mine.jpg"));
    g.desktop.fail_screen("screen0", "the picture service is read-only");
    answer = remember_and_set_wallpaper(g.desktop, g.data(), g.cache(), g.image(), false);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "the picture service is read-only");
    // The copy is made before the scene is set. When setting fails, the caller gets an error and
    // nothing to record, but the file is already there.
    EXPECT_EQ(g.backups(), std::vector<std::string>{"wallpaper-before-tumbleby.jpg"}) << "the copy stays on disk";
}

TEST(RememberAndSet, ASlowDesktopRunsIntoTheDeadlines) {
    DesktopFixture f;
    f.desktop.user_sets(f.own("mine.jpg"));
    f.desktop.set_delays(5001ms, 10001ms);
    const auto answer = remember_and_set_wallpaper(f.desktop, f.data(), f.cache(), f.image(), false);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), platform::kPictureTooSlow);
    // A failed read counts as no change. If it counted as one, a desktop that hangs for a moment
    // would look like a user who chose a new picture, and the cycle would drop the scene.
    EXPECT_FALSE(user_changed_wallpaper(f.desktop, f.cache(), {})) << "a read past its deadline gives nothing";
}

TEST(RememberAndSet, OnADesktopWithAPictureForEachScreenEveryScreenIsDescribed) {
    DesktopFixture f;
    const std::string a = f.own("a.jpg"), b = f.own("b.jpg");
    // The last argument makes the fake a desktop with a picture for each screen. The main path of
    // the record is then that of the first screen, and monitors lists both in order, which a
    // restore needs to give b.jpg back to monitorB.
    f.desktop.set_screens({{"monitorA", a}, {"monitorB", b}}, true);
    const auto answer = remember_and_set_wallpaper(f.desktop, f.data(), f.cache(), f.image(), false);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->original->path, a);
    EXPECT_EQ(answer->original->monitors,
              (std::vector<std::pair<std::string, std::string>>{{"monitorA", a}, {"monitorB", b}}));
    EXPECT_EQ(f.desktop.pictures(), (std::vector<ScreenPicture>{{"monitorA", f.image()}, {"monitorB", f.image()}}));
}

TEST(UserChangedWallpaper, OnlyAPictureThatIsNeitherOursNorKnownCounts) {
    DesktopFixture f;
    const std::string remembered = f.own("remembered.jpg"), chosen = f.own("chosen.jpg");
    // The backup is in the known list but is never written here, so its case is matched by path
    // and not by what the file holds. After a restore from the backup the desktop shows that very
    // path, which is no new choice.
    const std::vector<std::string> known{remembered, (f.data() / "wallpaper-before-tumbleby.jpg").string()};
    struct Case {
        std::string current;
        bool changed;
    };
    // The empty text, a scene image and a processed copy are ruled out without the known list, and
    // the next two by it. Of the six, chosen.jpg alone is left as a change.
    const Case cases[] = {{"", false},
                          {f.image(), false},
                          {f.own("TranscodedWallpaper.jpg"), false},
                          {remembered, false},
                          {known[1], false},
                          {chosen, true}};
    for (const auto& c : cases) {
        f.desktop.user_sets(c.current);
        EXPECT_EQ(user_changed_wallpaper(f.desktop, f.cache(), known), c.changed) << c.current;
    }
}

// --- restoring -------------------------------------------------------------------------

TEST(RestoreBody, PutsBackWhatWasRememberedElseTheBackup) {
    struct Case {
        std::string what;
        bool own_exists;
        // What was kept before the restore: a path to restore, a record of the original, both or
        // neither. The switch below turns the choice into files and arguments.
        enum { nothing, record, record_is_scene, restore_names_missing_png, restore_names_other, backup_elsewhere } setup;
        bool answer;
        // The picture the desktop must show afterwards; untouched means that it was not set again.
        enum { untouched, own, backup, other, elsewhere } shown;
        // A backup that is shown has to stay, as the desktop still reads it. One that is no longer
        // needed is deleted.
        bool backup_stays;
    };
    // The order of choice is visible here: a recorded picture that exists comes first, then the
    // backup. The record is passed over if its file is gone or is a scene image. A restore path
    // that names a missing .png does not stand in the way of the record, and the .jpg backup that
    // does exist is removed. A backup in another folder is left alone even when the user's picture
    // is back.
    const Case cases[] = {
        {"nothing kept", false, Case::nothing, false, Case::untouched, false},
        {"the user's picture exists", true, Case::record, true, Case::own, false},
        {"the user's picture was deleted", false, Case::record, true, Case::backup, true},
        {"the record names a scene image", true, Case::record_is_scene, true, Case::backup, true},
        {"the restore path names a missing backup", true, Case::restore_names_missing_png, true, Case::own, false},
        {"the restore path names another picture", true, Case::restore_names_other, true, Case::other, false},
        {"a backup in another folder", true, Case::backup_elsewhere, true, Case::own, true},
    };
    for (const auto& c : cases) {
        DesktopFixture f;
        f.desktop.user_sets(f.image());
        // The path is put together without writing the file, so that the record can name a picture
        // that was deleted. The file is written only if own_exists is set.
        const std::string own = (f.dir.path() / "pictures" / "own.jpg").string();
        if (c.own_exists) f.own("own.jpg");
        const fs::path backup = f.data() / "wallpaper-before-tumbleby.jpg";
        const fs::path elsewhere = f.dir.path() / "other" / "wallpaper-before-tumbleby.jpg";
        std::optional<std::string> restore_path;
        std::optional<WallpaperOriginal> original;
        switch (c.setup) {
            case Case::nothing:
                break;
            case Case::record:
                write_text(backup, "b");
                restore_path = backup.string();
                original = WallpaperOriginal{own, std::nullopt, {}};
                break;
            case Case::record_is_scene:
                // No restore path is given, so the backup has to be found by its name in the data
                // folder.
                write_text(backup, "b");
                original = WallpaperOriginal{f.image(), std::nullopt, {}};
                break;
            case Case::restore_names_missing_png:
                write_text(backup, "b");
                restore_path = (f.data() / "wallpaper-before-tumbleby.png").string();
                original = WallpaperOriginal{own, std::nullopt, {}};
                break;
            case Case::restore_names_other:
                write_text(backup, "b");
                restore_path = f.own("other.jpg");
                break;
            case Case::backup_elsewhere:
                write_text(elsewhere, "b");
                restore_path = elsewhere.string();
                original = WallpaperOriginal{own, std::nullopt, {}};
                break;
        }
        const auto answer = restore_wallpaper_body(f.desktop, f.data(), restore_path, original);
        ASSERT_TRUE(answer) << c.what << ": " << answer.error();
        EXPECT_EQ(*answer, c.answer) << c.what;
        const std::string shown = f.desktop.pictures().front().path;
        switch (c.shown) {
            case Case::untouched:
                EXPECT_EQ(shown, f.image()) << c.what;
                // The picture alone would not show a needless second setting of the same scene, so
                // the list of calls is checked too. The earlier user_sets is not one of these
                // calls.
                EXPECT_TRUE(f.desktop.set_calls().empty()) << c.what;
                break;
            case Case::own:
                EXPECT_EQ(shown, own) << c.what;
                break;
            case Case::backup:
                // The backup is set by its resolved path. The temporary folder may itself be
                // reached through a link, so the expected path is resolved in the same way.
                EXPECT_EQ(shown, fs::canonical(backup).string()) << c.what;
                break;
            case Case::other:
                EXPECT_EQ(shown, *restore_path) << c.what;
                break;
            case Case::elsewhere:
                EXPECT_EQ(shown, fs::canonical(elsewhere).string()) << c.what;
                break;
        }
        // This case looks at the copy in the other folder, since none was written to the data
        // folder. The case with nothing kept has no file to look at.
        if (c.setup == Case::backup_elsewhere) {
            EXPECT_TRUE(fs::exists(elsewhere)) << c.what;
        } else if (c.setup != Case::nothing) {
            EXPECT_EQ(fs::exists(backup), c.backup_stays) << c.what;
        }
    }
}

TEST(RestoreBody, ABackupNameThatLeadsElsewhereNeverDeletesWhatItLeadsTo) {
    DesktopFixture f;
    const std::string own = f.own("own.jpg");
    write_text(f.data() / "settings.json", "{}");
    // The link has the name of a backup but leads to the settings. The user's own picture exists
    // and is put back, which is when a real backup would be deleted; here both the link and its
    // target must still be there.
    fs::create_symlink(f.data() / "settings.json", f.data() / "wallpaper-before-tumbleby.jpg");
    const auto answer = restore_wallpaper_body(f.desktop, f.data(), (f.data() / "wallpaper-before-tumbleby.jpg").string(),
                                               WallpaperOriginal{own, std::nullopt, {}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(f.desktop.pictures().front().path, own);
    EXPECT_EQ(read_text(f.data() / "settings.json"), "{}");
    EXPECT_TRUE(fs::is_symlink(f.data() / "wallpaper-before-tumbleby.jpg"));
}

TEST(RestoreBody, EachScreenGetsItsOwnPictureAndAFailingScreenStopsTheWalk) {
    DesktopFixture f;
    const std::string a = f.own("a.jpg"), b = f.own("b.jpg"), c_gone = (f.dir.path() / "gone.jpg").string();
    f.desktop.set_screens({{"monitorA", f.image()}, {"monitorB", f.image()}, {"monitorC", f.image()}}, true);
    // The third screen names a file that was never written. The main path is a.jpg, which is what
    // that screen falls back to in the second half.
    const WallpaperOriginal original{a, std::nullopt, {{"monitorA", a}, {"monitorB", b}, {"monitorC", c_gone}}};
    write_text(f.data() / "wallpaper-before-tumbleby.jpg", "b");

    f.desktop.fail_screen("monitorB", "monitorB is locked");
    auto answer = restore_wallpaper_body(f.desktop, f.data(), std::nullopt, original);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "monitorB is locked");
    // The screens are walked in order: the first already has its picture back, the failing one
    // keeps the scene, and the third is not tried. The record and the backup stay complete, so a
    // later call can begin again from the first screen.
    EXPECT_EQ(f.desktop.pictures(),
              (std::vector<ScreenPicture>{{"monitorA", a}, {"monitorB", f.image()}, {"monitorC", f.image()}}));
    EXPECT_TRUE(fs::exists(f.data() / "wallpaper-before-tumbleby.jpg")) << "kept for the next try";

    // Only the desktop is replaced; the data folder and the pictures are those of f, so this is
    // the next try with the same backup. It succeeds on the three screens, and only then is the
    // backup deleted.
    DesktopFixture fresh;  // a desktop without the failure
    fresh.desktop.set_screens({{"monitorA", fresh.image()}, {"monitorB", fresh.image()}, {"monitorC", fresh.image()}}, true);
    answer = restore_wallpaper_body(fresh.desktop, f.data(), std::nullopt, original);
    ASSERT_TRUE(answer);
    EXPECT_EQ(fresh.desktop.pictures(), (std::vector<ScreenPicture>{{"monitorA", a}, {"monitorB", b}, {"monitorC", a}}))
        << "a screen whose picture is gone gets the main one";
    EXPECT_FALSE(fs::exists(f.data() / "wallpaper-before-tumbleby.jpg"));
}

// --- applying against the fake web service ---------------------------------------------

struct Scenes : ::testing::Test, test_support::OnlineFixture {
    // The base classes are built first, so app and services exist here. The wallpaper part of the
    // app is replaced by one that uses the fake desktop, and the desktop begins with a JPEG of the
    // user, so the backup in these tests ends in .jpg.
    Scenes() {
        app.wallpapers = std::make_shared<Wallpapers>(&services.fake_desktop_picture,
                                                      net::RemoteFileHosts{"", "", "api.tumbleby.test"});
        user_picture = (dir.path() / "pictures" / "mine.jpg").string();
        write_text(user_picture, make_quartered_jpeg(4, 4));
        desktop().user_sets(user_picture);
    }
    FakeDesktopPicture& desktop() { return services.fake_desktop_picture; }
    // Runs the command and then waits until background work has ended, so checks on files and
    // request counts do not race with a prefetch. A test that holds an answer back must call the
    // command directly, as this wait would run for its whole ten seconds.
    Result<std::string> apply(const std::string& id, bool cycle, const std::string& time,
                              std::optional<std::uint32_t> v = std::nullopt) {
        auto answer = wallpaper_apply_command(app, id, cycle, time, v);
        app.wait_idle(10s);
        return answer;
    }
    // The stem is made from the full image address, version included. Version 7 of an image and
    // the same image without a version are therefore two cache files, and the arguments must match
    // those given to apply.
    std::string cached(const std::string& id, const std::string& time, std::optional<std::uint32_t> v = std::nullopt,
                       const std::string& kind = "jpg") {
        return (core().data_dir() / "cache" /
                (cache_stem(wallpaper_image_url(service->origin(), id, time, v)) + "." + kind))
            .string();
    }
    // The wallpaper pick as settings.json holds it.
    json::Value stored_pick() {
        // Reads the file and not the state in memory, so it shows what a restart would find. The
        // result is null if the file holds no pick.
        return json::Value::parse(read_text(core().data_dir() / "settings.json")).value("wallpaper", json::Value());
    }
    std::string user_picture;
};

TEST_F(Scenes, ApplyingDownloadsSetsBacksUpAndRecordsThePick) {
    core().lock_state()->account.token = "secret-token";
    const auto answer = apply("forest", false, "day", 7);
    ASSERT_TRUE(answer) << answer.error();
    // The whole text is compared, so the names, their order and the type of each value are part of
    // what the caller can rely on.
    EXPECT_EQ(*answer, R"({"id":"forest","cycle":false,"time":"day","applied":"day","v":7})");
    EXPECT_EQ(desktop().pictures().front().path, cached("forest", "day", 7));
    const auto requests = service->requests("/wallpapers/forest-day.jpg");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["query"], "v=7");
    EXPECT_EQ(requests[0]["headers"].value("authorization", ""), "Bearer secret-token");

    // The settings are copied out in one statement, so the checks below look at one moment and do
    // not need the state again.
    const AppSettings settings = core().lock_state()->settings;
    EXPECT_EQ(settings.wallpaper, (WallpaperPick{"forest", false, "day", "day", 7}));
    EXPECT_EQ(settings.wallpaper_restore, (core().data_dir() / "wallpaper-before-tumbleby.jpg").string());
    EXPECT_EQ(settings.wallpaper_original->path, user_picture);
    EXPECT_EQ(stored_pick().value("id", ""), "forest");
    EXPECT_THAT(json::write_compact(core().lock_analytics()->events), HasSubstr("wallpaper_set"));

    // A second scene over the first keeps the user's picture as remembered; "auto" stores the
    // time of day it applied, and the cached image is not fetched again.
    ASSERT_TRUE(apply("forest", false, "auto", 7));
    // Without the cycle, auto is settled at once: the clock of the fixture stands at night, and
    // the pick holds night both as the time asked for and as the time applied. With the cycle on,
    // auto itself would be kept.
    EXPECT_EQ(core().lock_state()->settings.wallpaper, (WallpaperPick{"forest", false, "night", "night", 7}));
    EXPECT_EQ(core().lock_state()->settings.wallpaper_original->path, user_picture);
    ASSERT_TRUE(apply("forest", false, "day", 7));
    // Still one request after day was applied a second time, so the image came from the cache.
    EXPECT_EQ(service->requests("/wallpapers/forest-day.jpg").size(), 1u);
}

TEST_F(Scenes, RefusalsAndBadImagesLeaveTheUsersPictureAndTheSettingsAlone) {
    struct Case {
        std::string what;
        std::string id, time;
        nlohmann::json route;  // null: the default answer
        std::string error;     // the whole text, or its start when it ends in "…"
        bool requested;
    };
    const std::string url = service->origin() + "/wallpapers/hills-day.jpg";
    // The first two are refused before a request is made. 26,214,401 bytes is one more than 25 MiB
    // (25 * 1024 * 1024 = 26,214,400). Sent in chunks, the answer has no length in its headers, so
    // the limit has to be kept while the bytes arrive. The web page claims to be image/jpeg, but
    // the bytes decide.
    const Case cases[] = {
        {"an id with a capital", "Hills", "day", nullptr, "Unknown wallpaper", false},
        {"a time in capitals", "hills", "Dawn", nullptr, "Unknown time of day", false},
        {"401", "hills", "day", {{"status", 401}}, std::string(kNotForThisAccount), true},
        {"403", "hills", "day", {{"status", 403}}, std::string(kNotForThisAccount), true},
        {"a server error", "hills", "day", {{"status", 500}}, "Couldn't download " + url + ": HTTP 500", true},
        {"an announced oversize image", "hills", "day", {{"bodyBytes", 26'214'401}}, std::string(kImageTooLarge), true},
        {"an oversize image without a length", "hills", "day", {{"bodyBytes", 26'214'401}, {"chunked", true}},
         std::string(kImageTooLarge), true},
        {"a web page", "hills", "day", {{"body", "<html>not a picture</html>"}, {"headers", {{"content-type", "image/jpeg"}}}},
         "Unsupported file type", true},
    };
    // Compared as text after each case, so a change in any setting that is written out shows up,
    // not just one in the wallpaper fields.
    const std::string settings_before = json::write_compact(core().lock_state()->settings);
    for (const auto& c : cases) {
        // Starts the case without the routes and request counts of the one before; otherwise the
        // requested check could be met by an earlier case.
        service->reset();
        if (!c.route.is_null()) answer_with("/wallpapers/hills-day.jpg", c.route);
        const auto answer = apply(c.id, false, c.time);
        ASSERT_FALSE(answer) << c.what;
        EXPECT_EQ(answer.error(), c.error) << c.what;
        EXPECT_EQ(requests_to("/wallpapers/hills-day.jpg") > 0, c.requested) << c.what;
        EXPECT_TRUE(desktop().set_calls().empty()) << c.what;
        EXPECT_EQ(desktop().pictures().front().path, user_picture) << c.what;
        EXPECT_EQ(json::write_compact(core().lock_state()->settings), settings_before) << c.what;
        // A refused image must not stay in the cache, because a later apply would take it from
        // there without asking the service.
        EXPECT_FALSE(fs::exists(cached("hills", "day"))) << c.what;
    }
    // The backup belongs to the step that sets the picture, which comes after the download. No
    // case got that far, so none may exist.
    EXPECT_FALSE(fs::exists(core().data_dir() / "wallpaper-before-tumbleby.jpg"));
}

TEST_F(Scenes, SwitchedOffScenesAndEmptyTokensSendNothing) {
    core().lock_state()->flags["wallpapers_enabled"] = false;
    // With the cycle on, the time argument is not used, so the word whatever is no reason to
    // refuse. The switch is the only one left.
    auto answer = apply("hills", true, "whatever");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Wallpapers are switched off");
    EXPECT_EQ(requests_to("/wallpapers/hills-night.jpg"), 0u);

    core().lock_state()->flags["wallpapers_enabled"] = true;
    // An empty token counts as no token. The image is still fetched, but without an authorization
    // header instead of one with nothing after Bearer.
    core().lock_state()->account.token = "";
    ASSERT_TRUE(apply("hills", false, "night"));
    const auto requests = service->requests("/wallpapers/hills-night.jpg");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
}

TEST_F(Scenes, FollowingTheClockFetchesTheOtherTimesOnceInTheBackground) {
    // The first of the other times is held, so the prefetch is still running when the second
    // apply comes: that one starts none.
    answer_with("/wallpapers/lake-dawn.jpg", {{"hold", true}, {"bodyBase64", "/9j/"}});
    // The command is called directly, because apply would wait for the held prefetch. The answer
    // reports auto and not the given word, and it comes back although the other times are still
    // being fetched: the current image, night, is all it needs.
    const auto answer = wallpaper_apply_command(app, "lake", true, "ignored", std::nullopt);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, R"({"id":"lake","cycle":true,"time":"auto","applied":"night","v":null})");
    // Waits until the prefetch has really sent its first request. Without this the second command
    // could run before the prefetch is under way, and the test would prove nothing.
    ASSERT_EQ(service->wait_for("/wallpapers/lake-dawn.jpg"), 1);
    ASSERT_TRUE(wallpaper_apply_command(app, "lake", true, "auto", std::nullopt));
    // The held answer has to be released before the wait, or the prefetch could not end.
    service->release();
    ASSERT_TRUE(app.wait_idle(10s));
    // One request each, although the command ran twice. Dawn comes first and its answer is
    // refused, yet day and sunset are still fetched, so one bad image does not stop the others.
    EXPECT_EQ(requests_to("/wallpapers/lake-dawn.jpg"), 1u);
    EXPECT_EQ(requests_to("/wallpapers/lake-day.jpg"), 1u);
    EXPECT_EQ(requests_to("/wallpapers/lake-sunset.jpg"), 1u);
    EXPECT_EQ(requests_to("/wallpapers/lake-night.jpg"), 1u);
    EXPECT_TRUE(fs::exists(cached("lake", "day")));
    EXPECT_FALSE(fs::exists(cached("lake", "dawn"))) << "its held answer was no picture";
}

TEST_F(Scenes, RestoringPutsTheUsersPictureBackAndForgetsTheScene) {
    ASSERT_TRUE(apply("forest", true, "auto"));
    ASSERT_TRUE(app.wait_idle(10s));
    // The command answers with JSON text, so true and false are compared as strings. value_or
    // turns a failure into an empty text, which matches neither.
    EXPECT_EQ(wallpaper_restore_command(app).value_or(""), "true");
    EXPECT_EQ(desktop().pictures().front().path, user_picture);
    const AppSettings settings = core().lock_state()->settings;
    EXPECT_EQ(settings.wallpaper, std::nullopt);
    EXPECT_EQ(settings.wallpaper_restore, std::nullopt);
    EXPECT_EQ(settings.wallpaper_original, std::nullopt);
    EXPECT_FALSE(fs::exists(core().data_dir() / "wallpaper-before-tumbleby.jpg"));
    EXPECT_TRUE(stored_pick().is_null());
    EXPECT_EQ(wallpaper_restore_command(app).value_or(""), "false") << "nothing kept any more";

    // A failing desktop keeps everything for the next try.
    ASSERT_TRUE(apply("forest", false, "day"));
    // The scene is applied again first, which makes a new record and a new backup. The desktop
    // then fails, and both must survive; forgetting them before the picture is back would leave no
    // way to restore it.
    desktop().fail_service("no desktop background service");
    const auto failed = wallpaper_restore_command(app);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no desktop background service");
    EXPECT_TRUE(core().lock_state()->settings.wallpaper.has_value());
    EXPECT_TRUE(fs::exists(core().data_dir() / "wallpaper-before-tumbleby.jpg"));
}

// --- the cycle on the fake clock -------------------------------------------------------

struct Cycle : Scenes {
    // The base Scenes is complete by now, so the cycle finds the replaced wallpaper part and the
    // fake desktop when it starts.
    Cycle() { start_wallpaper_cycle(app); }
    // Sets the local time to `hh:mm` minus five minutes and lets the cycle's next pass run.
    void pass_at(int hour, int minute) {
        // For 5:00 the target is 1767225600 + 300 * 60 = 1767243600 seconds. The clock is set one
        // pause earlier, and advancing by the pause both reaches the target and wakes the waiting
        // cycle. Setting the target directly would make the pass run five minutes late. The wait
        // lets the pass finish before a test looks at the desktop.
        clock.set_wall(WallTime{std::chrono::seconds{1767225600 + (hour * 60 + minute) * 60}} - kCyclePause);
        clock.advance(kCyclePause);
        ASSERT_TRUE(app.wait_idle(10s));
    }
    std::string shown() { return desktop().pictures().front().path; }
};

TEST_F(Cycle, ChangesThePictureAtEachTimeOfDayAndIdlesWhenSwitchedOff) {
    ASSERT_TRUE(apply("hills", true, "auto", 2));  // 00:00: night
    ASSERT_TRUE(app.wait_idle(10s));
    // One minute before dawn the pass runs but finds the right picture in place.
    pass_at(4, 59);
    EXPECT_EQ(shown(), cached("hills", "night", 2));
    pass_at(5, 0);
    EXPECT_EQ(shown(), cached("hills", "dawn", 2));
    // The pass updates just the applied time. The time asked for stays auto, so the scene goes on
    // following the clock.
    EXPECT_EQ(core().lock_state()->settings.wallpaper, (WallpaperPick{"hills", true, "auto", "dawn", 2}));
    pass_at(8, 0);
    EXPECT_EQ(shown(), cached("hills", "day", 2));
    pass_at(17, 0);
    EXPECT_EQ(shown(), cached("hills", "sunset", 2));
    EXPECT_EQ(requests_to("/wallpapers/hills-sunset.jpg"), 2u) << "the probe and the prefetch; the image once";
    EXPECT_EQ(desktop().pictures().front().path, cached("hills", "sunset", 2));

    // At 19:30 the picture is due to change to night. It does not, and the request count below
    // shows that a pass which is switched off does not even ask the service.
    core().lock_state()->flags["wallpapers_enabled"] = false;
    pass_at(19, 30);
    EXPECT_EQ(shown(), cached("hills", "sunset", 2));
    EXPECT_EQ(requests_to("/wallpapers/hills-night.jpg"), 1u) << "only the first apply's";

    core().lock_state()->flags["wallpapers_enabled"] = true;
    // Now the feature is on but the pick no longer follows the clock, so sunset still stays.
    core().lock_state()->settings.wallpaper->cycle = false;
    pass_at(19, 35);
    EXPECT_EQ(shown(), cached("hills", "sunset", 2));

    core().lock_state()->settings.wallpaper->cycle = true;
    // The border at 19:30 passed while the cycle was idle. The change still comes, so a pass goes
    // by the time of day it finds and does not need to run right at the border.
    pass_at(19, 40);
    EXPECT_EQ(shown(), cached("hills", "night", 2));
    EXPECT_EQ(core().lock_state()->settings.wallpaper->v, 2u);
}

TEST_F(Cycle, StopsTheSceneWhenRefusedOrWhenTheUserChoseTheirOwnPicture) {
    for (const int status : {401, 403}) {
        service->reset();
        ASSERT_TRUE(apply("hills", true, "auto"));
        ASSERT_TRUE(app.wait_idle(10s));
        // The dawn image is already in the cache from the prefetch, so setting it needs no
        // download. Only the HEAD request that the pass sends first can bring the refusal, and the
        // route answers just that method.
        answer_with("/wallpapers/hills-dawn.jpg", {{"method", "HEAD"}, {"status", status}});
        pass_at(5, 0);
        EXPECT_EQ(core().lock_state()->settings.wallpaper, std::nullopt) << status;
        EXPECT_TRUE(stored_pick().is_null()) << status;
        // Back to midnight, so that the next apply begins at night again and the pass at 5:00 has
        // a change to make.
        clock.set_wall(WallTime{std::chrono::seconds{1767225600}});
    }

    service->reset();
    ASSERT_TRUE(apply("hills", true, "auto"));
    ASSERT_TRUE(app.wait_idle(10s));
    const std::string chosen = (dir.path() / "pictures" / "chosen.jpg").string();
    write_text(chosen, make_quartered_jpeg(4, 4));
    // The user goes back to the picture the program has on record. The cycle treats it as known
    // and covers it with the next scene; a picture it does not know, as below, ends the scene and
    // stays on the desktop.
    desktop().user_sets(user_picture);
    pass_at(5, 0);
    EXPECT_EQ(shown(), cached("hills", "dawn")) << "the remembered picture is not a new choice";
    desktop().user_sets(chosen);
    pass_at(8, 0);
    EXPECT_EQ(shown(), chosen);
    EXPECT_EQ(core().lock_state()->settings.wallpaper, std::nullopt);
}

TEST_F(Cycle, EndsOnceTheProgramIsQuitting) {
    ASSERT_TRUE(apply("hills", true, "auto"));
    ASSERT_TRUE(app.wait_idle(10s));
    core().quitting.store(true);
    pass_at(5, 0);
    // The flag is cleared again before the second pass. If the cycle had just skipped a turn while
    // quitting, it would change to day at 8:00. Nothing happens, so the cycle has ended for good.
    core().quitting.store(false);
    pass_at(8, 0);
    EXPECT_EQ(requests_to("/wallpapers/hills-day.jpg"), 1u) << "the prefetch's only: no pass ran";
    EXPECT_EQ(shown(), cached("hills", "night"));
}

}  // namespace
}  // namespace tumbleby::wallpaper
