// The desktop picture on XFCE against a real xfconfd on a private session bus (the test runs
// under dbus-run-session with its own XDG_CONFIG_HOME): two monitors with pictures of their
// own, a scene over both, and each monitor's own picture back on restore.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/linux/desktop_picture.h"
#include "support/temp_dir.h"
#include "wallpaper/picture_rules.h"
#include "wallpaper/restore.h"

namespace tumbleby::platform::linux_desktop {
namespace {

namespace fs = std::filesystem;

// The two property paths name two monitors of one screen. screens() is expected to hand them back
// unchanged and in this order, as the names of its screens.
constexpr const char* kMonitorA = "/backdrop/screen0/monitorA/workspace0/last-image";
constexpr const char* kMonitorB = "/backdrop/screen0/monitorB/workspace0/last-image";

// Talks to the daemon directly instead of through the picture code, so the assertions see what the
// daemon stores and not what the code under test believes it wrote. The bus may be null; the test
// asserts on it before the first call.
struct Xfconf {
    Xfconf() : bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {}
    ~Xfconf() {
        if (bus != nullptr) g_object_unref(bus);
    }
    GVariant* call(const char* method, GVariant* args) {
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_sync(bus, "org.xfce.Xfconf", "/org/xfce/Xfconf", "org.xfce.Xfconf",
                                                      method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
        // GLib sets the error when the reply is null. The failure is recorded without stopping the
        // test, so callers have to cope with null; otherwise they own the reply and must unref it.
        if (reply == nullptr) {
            ADD_FAILURE() << method << ": " << error->message;
            g_error_free(error);
        }
        return reply;
    }
    void put(const char* property, const std::string& value) {
        if (GVariant* reply = call("SetProperty", g_variant_new("(ssv)", "xfce4-desktop", property,
                                                                g_variant_new_string(value.c_str())))) {
            g_variant_unref(reply);
        }
    }
    std::string get(const char* property) {
        GVariant* reply = call("GetProperty", g_variant_new("(ss)", "xfce4-desktop", property));
        if (reply == nullptr) return "";
        GVariant* boxed = nullptr;
        // Unpacking "(v)" hands out a new reference to the inner value, which needs its own unref.
        // The text belongs to that value, so it is copied into a std::string before the reference
        // goes.
        g_variant_get(reply, "(v)", &boxed);
        std::string value = g_variant_get_string(boxed, nullptr);
        g_variant_unref(boxed);
        g_variant_unref(reply);
        return value;
    }
    GDBusConnection* bus;
};

TEST(XfcePicture, EveryMonitorTakesTheSceneAndGetsItsOwnPictureBack) {
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    test_support::TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path cache = data / "cache";
    const std::string a = (dir.path() / "a.jpg").string(), b = (dir.path() / "b.png").string();
    const std::string scene = (cache / (std::string(64, 'd') + ".jpg")).string();
    test_support::write_text(a, "\xFF\xD8\xFF a");
    test_support::write_text(b, "\x89PNG b");
    test_support::write_text(scene, "\xFF\xD8\xFF scene");
    Xfconf xfconf;
    ASSERT_NE(xfconf.bus, nullptr);
    xfconf.put(kMonitorA, a);
    xfconf.put(kMonitorB, b);

    auto picture = make_desktop_picture(BackgroundKind::xfce);
    // With different pictures on the two monitors, current() answers with the first one's, here a;
    // screens() reports both.
    EXPECT_EQ(picture->current(), a);
    EXPECT_EQ(picture->screens(), (std::vector<ScreenPicture>{{kMonitorA, a}, {kMonitorB, b}}));

    const auto remembered = wallpaper::remember_and_set_wallpaper(*picture, data, cache, scene, false);
    ASSERT_TRUE(remembered) << remembered.error();
    EXPECT_EQ(xfconf.get(kMonitorA), scene);
    EXPECT_EQ(xfconf.get(kMonitorB), scene);
    EXPECT_EQ(remembered->backup, (data / "wallpaper-before-tumbleby.jpg").string());

    const auto restored = wallpaper::restore_wallpaper_body(*picture, data, remembered->backup, remembered->original);
    ASSERT_TRUE(restored) << restored.error();
    EXPECT_TRUE(*restored);
    // A single remembered path could not pass here: the monitors must differ again, a and b, after
    // both held the scene.
    EXPECT_EQ(xfconf.get(kMonitorA), a);
    EXPECT_EQ(xfconf.get(kMonitorB), b);
    EXPECT_FALSE(fs::exists(data / "wallpaper-before-tumbleby.jpg"));
}

}  // namespace
}  // namespace tumbleby::platform::linux_desktop
