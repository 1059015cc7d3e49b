/*
 * Picks a backend from the desktop's name and reads or changes the desktop picture through it.
 * Each GSettings or xfconf backend makes blocking calls and is wrapped in a DeadlinePicture, which
 * passes every request as a task to its own worker thread and waits for the answer in a slot both
 * sides share. A request that misses its deadline becomes an empty answer or an error, while its
 * task may still run. The screen names that screens() reports are setting keys or xfconf property
 * paths, and set() matches its per-screen pictures against these same names.
 */
#include "platform/linux/desktop_picture.h"

#include <gio/gio.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/named_thread.h"
#include "base/text.h"
#include "platform/linux/glib_util.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// Compares one whole name, so a ":"-separated list must be split first, as background_kind does.
// "GNOME" is lowered to "gnome" and matches; "ubuntu:GNOME" as one piece would give none.
BackgroundKind kind_of_name(std::string_view name) {
    const std::string lowered = ascii_lower(name);
    if (lowered == "gnome" || lowered == "gnome-classic" || lowered == "gnome-flashback" || lowered == "ubuntu" ||
        lowered == "unity" || lowered == "budgie" || lowered == "budgie-desktop" || lowered == "pantheon") {
        return BackgroundKind::gnome;
    }
    if (lowered == "x-cinnamon" || lowered == "cinnamon") return BackgroundKind::cinnamon;
    if (lowered == "mate") return BackgroundKind::mate;
    if (lowered == "xfce" || lowered == "xfce4" || lowered == "xubuntu") return BackgroundKind::xfce;
    return BackgroundKind::none;
}

// An unset variable and an empty one look the same to the callers; constructing a string from the
// null that getenv returns would be undefined.
std::string env_text(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The desktop's calls block (D-Bus round trips, a settings write waiting for its daemon), so
// they run one at a time on a thread of their own while the caller waits at most its deadline.
// An answer that comes later is dropped; the call itself is not undone.
class DeadlineWorker {
public:
    // Tasks still queued are dropped, but one already running is finished first, so destruction
    // can take as long as that blocking call.
    ~DeadlineWorker() {
        {
            const std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
    }

    template <typename T>
    std::optional<T> run(std::function<T()> work, std::chrono::milliseconds deadline) {
        // Held by shared_ptr from both sides: the caller may leave at its deadline while the task
        // is still working, and the late answer then needs a place to go.
        struct Slot {
            std::mutex mutex;
            std::condition_variable done;
            std::optional<T> answer;
        };
        auto slot = std::make_shared<Slot>();
        post([slot, work = std::move(work)] {
            std::optional<T> value;
            try {
                value = work();
            } catch (...) {
                return;  // no answer: the caller runs into its deadline
            }
            {
                // The answer is stored under the mutex the caller waits with, so it cannot slip in
                // between the caller's check and its sleep.
                const std::lock_guard lock(slot->mutex);
                slot->answer = std::move(value);
            }
            slot->done.notify_all();
        });
        std::unique_lock lock(slot->mutex);
        // The deadline also covers the time spent in the queue. A call behind a stuck one can time
        // out before it has started, and it still runs once its turn comes.
        slot->done.wait_for(lock, deadline, [&] { return slot->answer.has_value(); });
        // Empty when the deadline passed or the work threw; the two cases are not told apart.
        return std::move(slot->answer);
    }

private:
    void post(std::function<void()> task) {
        const std::lock_guard lock(mutex);
        queue.push_back(std::move(task));
        // The thread starts with the first task, so a picture object that is not used costs none.
        // The check is made under the mutex, which keeps two first callers from starting two
        // threads.
        if (!thread.joinable()) thread = spawn_named_thread("tumbleby-picture", [this] { work_loop(); });
        wake.notify_all();
    }

    void work_loop() {
        std::unique_lock lock(mutex);
        while (true) {
            // The condition looks at the queue itself, so a task posted before this wait began is
            // found without a notification.
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            // Tested before the queue, which is why stopping wins over tasks that are still
            // waiting.
            if (stopping) return;
            auto task = std::move(queue.front());
            queue.pop_front();
            // The lock is released while the task blocks; otherwise post() and the destructor
            // would wait for the whole desktop call, and no caller could start counting its
            // deadline.
            lock.unlock();
            task();
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    NamedThread thread;  // declared last: joined before the queue goes
};

// The blocking calls of one desktop, without deadlines.
class Background {
public:
    virtual ~Background() = default;
    virtual std::optional<std::string> current() = 0;
    virtual std::vector<ScreenPicture> screens() = 0;
    // `own` lists screens that get a picture of their own, by the names screens() reports; every
    // other screen gets `path`.
    virtual Status set(const std::string& path, const std::vector<ScreenPicture>& own) = 0;
};

// Turns a missing answer into a value each method can return: no picture, no screens, or the
// kPictureTooSlow error.
class DeadlinePicture final : public DesktopPicture {
public:
    explicit DeadlinePicture(std::shared_ptr<Background> background) : background(std::move(background)) {}

    std::optional<std::string> current() override {
        // Two optionals are nested here: the outer one is empty when no answer came in time, the
        // inner one when the desktop has no picture. Both end as nullopt.
        auto answer = worker.run<std::optional<std::string>>([b = background] { return b->current(); },
                                                              kPictureReadDeadline);
        return answer ? *answer : std::nullopt;
    }

    std::vector<ScreenPicture> screens() override {
        auto answer = worker.run<std::vector<ScreenPicture>>([b = background] { return b->screens(); },
                                                             kPictureReadDeadline);
        return answer ? *answer : std::vector<ScreenPicture>{};
    }

    Status set(const std::string& path, const std::vector<ScreenPicture>& own) override {
        // The task copies the path and the list, because it may run after this call has returned
        // and the caller's references are gone. For the same reason kPictureTooSlow does not mean
        // that the picture stays unchanged.
        auto answer =
            worker.run<Status>([b = background, path, own] { return b->set(path, own); }, kPictureSetDeadline);
        if (!answer) return make_error(std::string(kPictureTooSlow));
        return *answer;
    }

private:
    // Declared before the worker, so the worker and its thread are gone before this reference is
    // released.
    std::shared_ptr<Background> background;
    DeadlineWorker worker;
};

// Needs no worker and no deadline, since nothing here blocks.
class NoBackground final : public DesktopPicture {
public:
    std::optional<std::string> current() override { return std::nullopt; }
    std::vector<ScreenPicture> screens() override { return {}; }
    Status set(const std::string&, const std::vector<ScreenPicture>&) override {
        return make_error(std::string(kNoBackgroundService));
    }
};

// One picture for every screen, kept in GSettings keys: as file URIs or as plain paths.
struct SettingsKeys {
    const char* schema;
    std::vector<const char*> keys;  // the first is read; every one that the schema has is written
    bool as_uri;
};

// Releases the settings object on every way out of a method. It is filled in place by open() and
// must not be copied, as each copy would release the same reference. The key pointers are those of
// SettingsKeys, not copies of the text.
struct OwnedSettings {
    GSettings* settings = nullptr;
    std::vector<const char*> keys;
    ~OwnedSettings() {
        if (settings != nullptr) g_object_unref(settings);
    }
};

class GSettingsBackground final : public Background {
public:
    explicit GSettingsBackground(SettingsKeys keys) : wanted(std::move(keys)) {}

    std::optional<std::string> current() override {
        OwnedSettings opened;
        if (!open(opened) || opened.keys.empty()) return std::nullopt;
        // For GNOME this is "picture-uri" when the schema has it; the dark picture is reported by
        // screens() alone.
        return read_path(opened, opened.keys.front());
    }

    // One picture serves every screen; GNOME keeps a second one for its dark style, reported
    // as a place of its own so that both of the user's pictures come back.
    std::vector<ScreenPicture> screens() override {
        OwnedSettings opened;
        // With a single key there is nothing to tell apart and current() already gives the
        // picture, so Cinnamon and MATE report no places.
        if (!open(opened) || opened.keys.size() < 2) return {};
        std::vector<ScreenPicture> places;
        for (const char* key : opened.keys) {
            // The key serves as the screen name, which set() compares with later. A key whose
            // value gives no local path is left out.
            if (auto path = read_path(opened, key)) places.push_back({key, *path});
        }
        return places;
    }

    Status set(const std::string& path, const std::vector<ScreenPicture>& own) override {
        OwnedSettings opened;
        if (!open(opened) || opened.keys.empty()) return make_error(std::string(kNoBackgroundService));
        // With path "/a.png" and own {"picture-uri-dark", "/b.png"}, "picture-uri" gets /a.png and
        // "picture-uri-dark" gets /b.png. If a screen is listed twice, its last entry counts. An
        // error returns at once and leaves the keys written before it changed.
        for (const char* key : opened.keys) {
            std::string picture = path;
            for (const auto& mine : own) {
                if (mine.screen == key) picture = mine.path;
            }
            // Checked for both forms, since a plain-path key would otherwise accept a relative
            // path without complaint.
            if (!picture.starts_with('/')) return make_error("not a local picture path: " + picture);
            if (wanted.as_uri) {
                GError* error = nullptr;
                gchar* uri = g_filename_to_uri(picture.c_str(), nullptr, &error);
                if (uri == nullptr) return make_error(take_error_text(error, "not a local picture path"));
                picture = uri;
                g_free(uri);
            }
            // False means the key is not writable, for instance because an administrator has
            // locked it.
            if (!g_settings_set_string(opened.settings, key, picture.c_str())) {
                return make_error(std::string("the desktop picture setting ") + key + " cannot be changed");
            }
        }
        // Writes are only queued by the setter; this waits until the settings backend has taken
        // them.
        g_settings_sync();
        return {};
    }

private:
    // The key must come from open(): GLib aborts on a key the schema lacks. An empty value counts
    // as no picture.
    std::optional<std::string> read_path(const OwnedSettings& opened, const char* key) const {
        gchar* value = g_settings_get_string(opened.settings, key);
        std::string text = value != nullptr ? value : "";
        g_free(value);
        if (text.empty()) return std::nullopt;
        if (!wanted.as_uri) return text;
        // Gives null for a URI that is not a file URI, so a remote picture is reported as none.
        gchar* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
        if (path == nullptr) return std::nullopt;
        std::string local = path;
        g_free(path);
        return local;
    }

    // A schema that is not installed would abort the program inside g_settings_new: look first.
    bool open(OwnedSettings& opened) const {
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        if (source == nullptr) return false;
        // TRUE also searches the parent sources, where system-wide schemas are found when a user
        // directory comes first.
        GSettingsSchema* schema = g_settings_schema_source_lookup(source, wanted.schema, TRUE);
        if (schema == nullptr) return false;
        for (const char* key : wanted.keys) {
            // Asking for a missing key would abort, so it is skipped. A GNOME schema without
            // "picture-uri-dark" thus leaves one key, and screens() then reports nothing.
            if (!g_settings_schema_has_key(schema, key)) continue;
            GSettingsSchemaKey* found = g_settings_schema_get_key(schema, key);
            // The reads and writes use the string calls, which require a key of exactly this type.
            if (g_variant_type_equal(g_settings_schema_key_get_value_type(found), G_VARIANT_TYPE_STRING)) {
                opened.keys.push_back(key);
            }
            g_settings_schema_key_unref(found);
        }
        // The settings object takes its own reference to the schema, so ours can be dropped right
        // after.
        opened.settings = g_settings_new_full(schema, nullptr, nullptr);
        g_settings_schema_unref(schema);
        return opened.settings != nullptr;
    }

    SettingsKeys wanted;
};

// XFCE keeps a picture for every monitor and workspace in xfconf's "xfce4-desktop" channel,
// as ".../last-image" properties under "/backdrop"; xfdesktop follows their changes.
class XfconfBackground final : public Background {
public:
    // The first property in list()'s sorted order stands for the whole desktop.
    std::optional<std::string> current() override {
        auto all = list();
        if (!all || all->empty() || all->front().path.empty()) return std::nullopt;
        return all->front().path;
    }

    // An error from the service also ends as an empty list; only set() reports its text.
    std::vector<ScreenPicture> screens() override { return list().value_or(std::vector<ScreenPicture>{}); }

    Status set(const std::string& path, const std::vector<ScreenPicture>& own) override {
        // Read anew for each change, because only properties that exist now are written; property
        // names are not made up for screens without one.
        auto all = list();
        if (!all) return make_error(all.error());
        if (all->empty()) return make_error("the desktop keeps no picture for any screen yet");
        for (const auto& screen : *all) {
            std::string wanted = path;
            for (const auto& mine : own) {
                if (mine.screen == screen.screen) wanted = mine.path;
            }
            // Stops at the first failure; the screens before it keep their new picture.
            if (auto changed = set_property(screen.screen, wanted); !changed) return changed;
        }
        return {};
    }

private:
    static constexpr const char* kService = "org.xfce.Xfconf";
    static constexpr const char* kObject = "/org/xfce/Xfconf";
    static constexpr const char* kInterface = "org.xfce.Xfconf";
    static constexpr const char* kChannel = "xfce4-desktop";
    // Applies to each call, not to a whole change: with three properties, set() makes one list
    // call and three writes, up to 16000 ms in all. The caller leaves at its own deadline
    // regardless.
    static constexpr int kCallTimeoutMs = 4000;

    // Takes over the error. The two name errors mean that nobody owns xfconf's bus name, which is
    // reported like a desktop without a background service.
    static std::string call_error_text(GError* error) {
        if (error != nullptr && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                                 g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER))) {
            g_error_free(error);
            return std::string(kNoBackgroundService);
        }
        // Removes the "GDBus.Error:" prefix with the remote error name, leaving the readable
        // message.
        if (error != nullptr) g_dbus_error_strip_remote_error(error);
        return take_error_text(error, "the desktop settings service did not answer");
    }

    // The caller owns one reference to the shared session connection and must release it, as
    // list() and set_property do right after their call.
    static Result<GDBusConnection*> bus() {
        GError* error = nullptr;
        GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (connection == nullptr) {
            if (error != nullptr) g_error_free(error);
            return make_error(std::string(kNoBackgroundService));
        }
        return connection;
    }

    static Result<std::vector<ScreenPicture>> list() {
        auto connection = bus();
        if (!connection) return std::move(connection).take_error();
        GError* error = nullptr;
        // The reply type is given, so an answer of another shape comes back as an error and the
        // unpacking below can rely on it.
        GVariant* reply = g_dbus_connection_call_sync(*connection, kService, kObject, kInterface, "GetAllProperties",
                                                      g_variant_new("(ss)", kChannel, "/backdrop"),
                                                      G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NONE,
                                                      kCallTimeoutMs, nullptr, &error);
        g_object_unref(*connection);
        if (reply == nullptr) {
            // A channel without "/backdrop" is a desktop that has not set any picture yet.
            if (error != nullptr && g_dbus_error_is_remote_error(error)) {
                gchar* name = g_dbus_error_get_remote_error(error);
                const bool missing = name != nullptr && std::string_view(name) == "org.xfce.Xfconf.Error.PropertyNotFound";
                g_free(name);
                if (missing) {
                    // This way out does not pass through call_error_text, so the error is freed
                    // here.
                    g_error_free(error);
                    return std::vector<ScreenPicture>{};
                }
            }
            return make_error(call_error_text(error));
        }
        std::vector<ScreenPicture> found;
        GVariant* properties = g_variant_get_child_value(reply, 0);
        GVariantIter iter;
        g_variant_iter_init(&iter, properties);
        const gchar* name = nullptr;
        GVariant* value = nullptr;
        // "&s" borrows the name from the dictionary, while "v" hands over a new reference in each
        // round that has to be released. The name is therefore copied into the result before the
        // dictionary goes.
        while (g_variant_iter_next(&iter, "{&sv}", &name, &value)) {
            const std::string_view key(name);
            if (key.ends_with("/last-image") && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
                found.push_back({std::string(key), g_variant_get_string(value, nullptr)});
            }
            g_variant_unref(value);
        }
        g_variant_unref(properties);
        g_variant_unref(reply);
        // Sorted by property path so that current() picks the same screen each time, whatever
        // order the service answers in.
        std::ranges::sort(found, {}, &ScreenPicture::screen);
        return found;
    }

    static Status set_property(const std::string& property, const std::string& path) {
        auto connection = bus();
        if (!connection) return std::move(connection).take_error();
        GError* error = nullptr;
        // No reply type is demanded, as only success matters. The call consumes the floating
        // parameters, so just the reply is left to release.
        GVariant* reply = g_dbus_connection_call_sync(
            *connection, kService, kObject, kInterface, "SetProperty",
            g_variant_new("(ssv)", kChannel, property.c_str(), g_variant_new_string(path.c_str())), nullptr,
            G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
        g_object_unref(*connection);
        if (reply == nullptr) return make_error(call_error_text(error));
        g_variant_unref(reply);
        return {};
    }
};

}  // namespace

// "Foo:XFCE" gives none for "Foo", drops four characters and finds xfce in the rest. The session
// name is asked only when no entry of the list is known or the list is empty.
BackgroundKind background_kind(std::string_view current_desktop, std::string_view session_desktop) {
    while (!current_desktop.empty()) {
        const auto colon = current_desktop.find(':');
        const BackgroundKind kind = kind_of_name(current_desktop.substr(0, colon));
        if (kind != BackgroundKind::none) return kind;
        // Needed to end the loop: npos + 1 wraps to 0, so nothing would be removed and the last
        // entry would be tried forever.
        if (colon == std::string_view::npos) break;
        current_desktop.remove_prefix(colon + 1);
    }
    return kind_of_name(session_desktop);
}

std::unique_ptr<DesktopPicture> make_desktop_picture() {
    std::string session = env_text("XDG_SESSION_DESKTOP");
    // DESKTOP_SESSION is only a fallback for a missing or empty XDG_SESSION_DESKTOP.
    if (session.empty()) session = env_text("DESKTOP_SESSION");
    return make_desktop_picture(background_kind(env_text("XDG_CURRENT_DESKTOP"), session));
}

// GNOME and Cinnamon store file URIs, MATE a plain path; the boolean in SettingsKeys carries that
// difference.
std::unique_ptr<DesktopPicture> make_desktop_picture(BackgroundKind kind) {
    switch (kind) {
        case BackgroundKind::gnome:
            return std::make_unique<DeadlinePicture>(std::make_shared<GSettingsBackground>(
                SettingsKeys{"org.gnome.desktop.background", {"picture-uri", "picture-uri-dark"}, true}));
        case BackgroundKind::cinnamon:
            return std::make_unique<DeadlinePicture>(std::make_shared<GSettingsBackground>(
                SettingsKeys{"org.cinnamon.desktop.background", {"picture-uri"}, true}));
        case BackgroundKind::mate:
            return std::make_unique<DeadlinePicture>(std::make_shared<GSettingsBackground>(
                SettingsKeys{"org.mate.background", {"picture-filename"}, false}));
        case BackgroundKind::xfce:
            return std::make_unique<DeadlinePicture>(std::make_shared<XfconfBackground>());
        case BackgroundKind::none:
            break;
    }
    return std::make_unique<NoBackground>();
}

}  // namespace tumbleby::platform::linux_desktop
