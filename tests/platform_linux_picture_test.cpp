// The desktop picture on Linux through GSettings' in-memory backend with the installed GNOME
// schema: a scene applied from the fake web service lands in both of GNOME's picture keys, the
// restore puts back both of the user's own, and a desktop the program does not know refuses
// plainly and changes nothing.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/linux/desktop_picture.h"
#include "support/jpeg_maker.h"
#include "support/online_fixture.h"
#include "support/temp_dir.h"
#include "wallpaper/restore.h"
#include "wallpaper/scenes.h"

namespace tumbleby::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// g_settings_new ends the whole process when a schema is missing, so GnomeScenes can only run
// where this one is installed.
constexpr const char* kGnomeSchema = "org.gnome.desktop.background";

// Must run before anything in the process touches GSettings: the backend is chosen once.
void use_memory_settings() { g_setenv("GSETTINGS_BACKEND", "memory", TRUE); }

std::string uri_of(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri != nullptr ? uri : "";
    g_free(uri);
    return text;
}

// Looks at the keys directly, so the tests judge what was stored and not what DesktopPicture says
// about it. It must be built after use_memory_settings, or it would open the user's real settings.
struct GnomeKeys {
    GnomeKeys() : settings(g_settings_new(kGnomeSchema)) {}
    ~GnomeKeys() { g_object_unref(settings); }
    std::string get(const char* key) const {
        gchar* value = g_settings_get_string(settings, key);
        std::string text = value;
        g_free(value);
        return text;
    }
    void put(const char* key, const std::string& value) {
        // The set call may return before the backend has the value. The sync waits for pending
        // writes.
        g_settings_set_string(settings, key, value.c_str());
        g_settings_sync();
    }
    GSettings* settings;
};

TEST(BackgroundKind, TheRunningDesktopChoosesTheBackend) {
    struct Case {
        std::string current, session;
        BackgroundKind kind;
    };
    // A later item of the colon-separated list can match, as in "ubuntu:GNOME", and case does not
    // matter. The session counts when the first value is empty: "" with "xfce" gives xfce. In the
    // last row "mate" wins although the session says "gnome".
    const Case cases[] = {
        {"GNOME", "", BackgroundKind::gnome},        {"ubuntu:GNOME", "", BackgroundKind::gnome},
        {"Budgie:GNOME", "", BackgroundKind::gnome}, {"X-Cinnamon", "", BackgroundKind::cinnamon},
        {"MATE", "", BackgroundKind::mate},          {"XFCE", "", BackgroundKind::xfce},
        {"", "xfce", BackgroundKind::xfce},          {"openbox", "", BackgroundKind::none},
        {"", "", BackgroundKind::none},              {"KDE", "plasma", BackgroundKind::none},
        {"Unknown:mate", "gnome", BackgroundKind::mate},
    };
    for (const auto& c : cases) EXPECT_EQ(background_kind(c.current, c.session), c.kind) << c.current << "|" << c.session;
}

TEST(GSettingsPicture, ASchemaThatIsNotInstalledIsAPlainRefusal) {
    use_memory_settings();
    // With the schema present the refusal below could not happen, so the test stops here and says
    // why.
    ASSERT_EQ(g_settings_schema_source_lookup(g_settings_schema_source_get_default(), "org.mate.background", TRUE),
              nullptr)
        << "this check needs a machine without MATE's schema";
    auto picture = make_desktop_picture(BackgroundKind::mate);
    // Having no schema must show as an empty answer, not as a crash, because GLib would end the
    // process if asked to open it.
    EXPECT_EQ(picture->current(), std::nullopt);
    const auto set = picture->set("/tmp/x.jpg");
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), kNoBackgroundService);
}

// Exists only to be a base class. Bases are constructed before members, so the backend is chosen
// before GnomeScenes builds its keys member; the same call in the fixture's constructor body would
// come too late.
struct MemorySettings {
    MemorySettings() { use_memory_settings(); }
};

struct GnomeScenes : ::testing::Test, MemorySettings, test_support::OnlineFixture {
    GnomeScenes() {
        mine = (dir.path() / "pictures" / "mine.jpg").string();
        mine_dark = (dir.path() / "pictures" / "mine-dark.jpg").string();
        // Two separate files, so a restore that put one picture into both keys would be noticed.
        test_support::write_text(mine, test_support::make_quartered_jpeg(4, 4));
        test_support::write_text(mine_dark, test_support::make_quartered_jpeg(4, 4));
        keys.put("picture-uri", uri_of(mine));
        keys.put("picture-uri-dark", uri_of(mine_dark));
    }
    // Wallpapers gets a bare pointer while the fixture keeps ownership, so both are replaced
    // together. Each test calls this before it runs a command.
    void use(BackgroundKind kind) {
        picture = make_desktop_picture(kind);
        app.wallpapers = std::make_shared<wallpaper::Wallpapers>(picture.get(),
                                                                 net::RemoteFileHosts{"", "", "api.tumbleby.test"});
    }
    GnomeKeys keys;
    std::string mine, mine_dark;
    std::unique_ptr<DesktopPicture> picture;
};

TEST_F(GnomeScenes, ApplySetsBothKeysAndRestorePutsBackTheUsersOwn) {
    use(BackgroundKind::gnome);
    // The key holds a URI, but current() answers with the plain path.
    ASSERT_EQ(picture->current(), mine);
    const auto applied = wallpaper::wallpaper_apply_command(app, "forest", false, "day", std::nullopt);
    ASSERT_TRUE(applied) << applied.error();
    const fs::path cached = core().data_dir() / "cache";
    // Exactly one cached file means the first directory entry below is surely the applied picture.
    ASSERT_EQ(std::distance(fs::directory_iterator(cached), fs::directory_iterator()), 1);
    const std::string image = fs::directory_iterator(cached)->path().string();
    EXPECT_EQ(keys.get("picture-uri"), uri_of(image));
    EXPECT_EQ(keys.get("picture-uri-dark"), uri_of(image));
    // The user's own picture is remembered as a path at apply time; the restore below depends on
    // it.
    EXPECT_EQ(core().lock_state()->settings.wallpaper_original->path, mine);

    const auto restored = wallpaper::wallpaper_restore_command(app);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_EQ(*restored, "true");
    EXPECT_EQ(keys.get("picture-uri"), uri_of(mine));
    EXPECT_EQ(keys.get("picture-uri-dark"), uri_of(mine_dark));
    // After a restore no saved copy of the old picture may stay in the data folder.
    EXPECT_FALSE(fs::exists(core().data_dir() / "wallpaper-before-tumbleby.jpg"));
}

TEST_F(GnomeScenes, OnAnUnknownDesktopApplyFailsAndChangesNothing) {
    use(background_kind("openbox", ""));
    const auto applied = wallpaper::wallpaper_apply_command(app, "forest", false, "day", std::nullopt);
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), kNoBackgroundService);
    EXPECT_EQ(keys.get("picture-uri"), uri_of(mine));
    EXPECT_EQ(keys.get("picture-uri-dark"), uri_of(mine_dark));
    // A failed apply must not record a scene or an original, since nothing on the desktop was
    // replaced.
    const AppSettings settings = core().lock_state()->settings;
    EXPECT_EQ(settings.wallpaper, std::nullopt);
    EXPECT_EQ(settings.wallpaper_original, std::nullopt);
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
