/*
 * Keeps the desktop entry that starts the program at login. An AutostartEntry, filled from the
 * environment, settles the file's path and contents; enabling replaces the file whole and
 * disabling deletes it. The setting is not cached, so a change made by the desktop shows at the
 * next is_enabled.
 */
#include "platform/linux/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/linux/desktop_entry.h"

namespace tumbleby::platform::linux_desktop {

namespace fs = std::filesystem;

namespace {

fs::path entry_path(const AutostartEntry& entry) {
    return entry.config_home / "autostart" / (entry.app_id + ".desktop");
}

class XdgAutostart final : public Autostart {
public:
    explicit XdgAutostart(AutostartEntry entry) : entry(std::move(entry)) {}

    // Enabled when the file exists and the desktop has not been told to skip it.
    Result<bool> is_enabled() const override {
        const fs::path path = entry_path(entry);
        std::ifstream in(path, std::ios::binary);
        // An unreadable file means "disabled" only when it is plainly absent. If it exists, or
        // that cannot be found out, the caller gets an error instead of a wrong false.
        if (!in) {
            std::error_code error;
            if (!fs::exists(path, error) && !error) return false;
            return make_error("cannot read " + path.string());
        }
        std::stringstream contents;
        contents << in.rdbuf();
        const std::string text = contents.str();
        // A missing key equals neither text, so a file with neither line counts as enabled.
        if (desktop_entry_value(text, "Hidden") == "true") return false;
        if (desktop_entry_value(text, "X-GNOME-Autostart-enabled") == "false") return false;
        return true;
    }

    Status set_enabled(bool enabled) override {
        const fs::path path = entry_path(entry);
        std::error_code error;
        if (!enabled) {
            // Removing a file that is not there sets no error, so disabling twice succeeds.
            fs::remove(path, error);
            if (error) return make_error("cannot remove " + path.string() + ": " + error.message());
            return {};
        }
        if (entry.program.empty() || !entry.program.is_absolute()) {
            return make_error("the program's own path is unknown");
        }
        fs::create_directories(path.parent_path(), error);
        if (error) return make_error("cannot create " + path.parent_path().string() + ": " + error.message());
        // The temporary file lies in the same folder, so the rename stays within one file system
        // and swaps the file in one step; a reader meets the old contents or the new, not half of
        // them.
        fs::path temporary = path;
        temporary += ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << autostart_file_contents(entry);
            // Closing flushes the buffer, so a full disk shows in the stream's state before the
            // rename.
            out.close();
            if (!out) return make_error("cannot write " + temporary.string());
        }
        fs::rename(temporary, path, error);
        if (error) return make_error("cannot write " + path.string() + ": " + error.message());
        return {};
    }

private:
    AutostartEntry entry;
};

}  // namespace

AutostartEntry autostart_entry_for_this_program(std::string app_id, std::string name) {
    AutostartEntry entry;
    entry.app_id = std::move(app_id);
    entry.name = std::move(name);
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty or relative value is ignored, and $HOME/.config is used.
    if (config != nullptr && config[0] == '/') {
        entry.config_home = config;
    } else {
        const char* home = std::getenv("HOME");
        entry.config_home = fs::path(home != nullptr ? home : "/") / ".config";
    }
    std::error_code error;
    // On failure the path stays empty, which set_enabled(true) later reports as an error.
    entry.program = fs::read_symlink("/proc/self/exe", error);
    return entry;
}

std::string autostart_file_contents(const AutostartEntry& entry) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + entry.name + "\n";
    // Quoting keeps a path with a space in one piece: Exec="/opt/my app/run" --autostart.
    text += "Exec=" + exec_value({entry.program.string(), "--autostart"}) + "\n";
    text += "Icon=" + entry.app_id + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

std::unique_ptr<Autostart> make_autostart(AutostartEntry entry) {
    return std::make_unique<XdgAutostart>(std::move(entry));
}

}  // namespace tumbleby::platform::linux_desktop
