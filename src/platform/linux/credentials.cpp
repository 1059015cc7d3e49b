/*
 * Stores, reads and deletes passwords through libsecret. A SecretEntry only remembers its service
 * and user name; each of its methods makes a blocking call with the same schema and attribute
 * pair, so all three address the same item. Separately, the store can watch the session bus and
 * call back when the Secret Service appears.
 */
#include "platform/linux/credentials.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include "platform/linux/glib_util.h"

namespace tumbleby::platform::linux_desktop {

namespace {

// Entries are matched by service and user name only, so an entry written by another
// program under the same two attributes is the same entry.
const SecretSchema* schema() {
    // The attribute with a null name ends the list.
    static const SecretSchema kSchema = {
        "app.tumbleby.desktop.Password",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &kSchema;
}

class SecretEntry final : public CredentialEntry {
public:
    SecretEntry(std::string service, std::string user) : service(std::move(service)), user(std::move(user)) {}

    Status set_password(const std::string& password) override {
        GError* error = nullptr;
        // The label is only for people looking through their keyring, such as "mail (ada)";
        // lookups go by the attributes.
        const std::string label = service + " (" + user + ")";
        // Storing under a pair that already exists replaces its password. The last nullptr ends
        // the list of attribute names and values.
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr, &error,
            "service", service.c_str(), "username", user.c_str(), nullptr);
        if (!stored) return make_error(take_error_text(error, "the secret could not be stored"));
        return {};
    }

    // Three outcomes are kept apart: an error, an empty optional when no entry matches, and the
    // text, which may itself be empty.
    Result<std::optional<std::string>> get_password() override {
        GError* error = nullptr;
        gchar* password = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(),
                                                      "username", user.c_str(), nullptr);
        // Tested before the pointer, because null comes back both for a failure and for a missing
        // entry.
        if (error != nullptr) return make_error(take_error_text(error, "the secret could not be read"));
        if (password == nullptr) return std::optional<std::string>();
        std::string text(password);
        // libsecret's own free function clears the buffer before releasing it, which g_free would
        // not.
        secret_password_free(password);
        return std::optional<std::string>(std::move(text));
    }

    Result<bool> delete_credential() override {
        GError* error = nullptr;
        const gboolean removed = secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(),
                                                            "username", user.c_str(), nullptr);
        if (error != nullptr) return make_error(take_error_text(error, "the secret could not be deleted"));
        // False without an error means that nothing matched.
        return removed != FALSE;
    }

private:
    std::string service;
    std::string user;
};

class SecretStore final : public CredentialStore {
public:
    ~SecretStore() override {
        // The watch holds a plain pointer to this object, so it must end first. GLib's watch ids
        // are never 0, which leaves 0 to mean "no watch".
        if (watch != 0) g_bus_unwatch_name(watch);
    }

    Result<std::unique_ptr<CredentialEntry>> open(const std::string& service, const std::string& user) override {
        if (service.empty() || user.empty()) return make_error("a credential needs a service and a user name");
        return std::unique_ptr<CredentialEntry>(std::make_unique<SecretEntry>(service, user));
    }

    // The Secret Service is whoever owns its bus name; a keyring that starts later takes it.
    void watch_answering(std::function<void()> answering) override {
        // The first callback stays; later calls change nothing.
        if (watch != 0) return;
        this->answering = std::move(answering);
        // GLib also reports a name that is already owned when the watch starts, and reports again
        // after the service restarts, so the callback may run more than once.
        watch = g_bus_watch_name(G_BUS_TYPE_SESSION, "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
                                 &SecretStore::appeared, nullptr, this, nullptr);
    }

private:
    static void appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        const auto& answering = static_cast<SecretStore*>(self)->answering;
        if (!answering) return;
        try {
            answering();
        } catch (...) {
            // Nothing may unwind through GLib's dispatch.
        }
    }

    guint watch = 0;
    std::function<void()> answering;
};

}  // namespace

std::unique_ptr<CredentialStore> make_credential_store() { return std::make_unique<SecretStore>(); }

}  // namespace tumbleby::platform::linux_desktop
