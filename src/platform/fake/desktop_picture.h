// The desktop picture for tests: a list of screens with their pictures, every change recorded,
// per-screen failures and slow answers that a test can switch on. A slow answer is judged
// against the deadlines without waiting: past the deadline the caller hears what a real
// backend would say, and the change still lands, as a late desktop call would.
#pragma once

#include <chrono>
#include <map>
#include <mutex>

#include "platform/desktop_picture.h"

namespace tumbleby::platform::fake {

class FakeDesktopPicture final : public DesktopPicture {
public:
    // One screen, "screen0", with no picture; one picture serves every screen.
    FakeDesktopPicture() : list{{"screen0", ""}} {}

    std::optional<std::string> current() override {
        const std::lock_guard lock(mutex);
        if (read_delay > kPictureReadDeadline || list.empty() || list.front().path.empty()) return std::nullopt;
        return list.front().path;
    }

    std::vector<ScreenPicture> screens() override {
        const std::lock_guard lock(mutex);
        if (!per_screen || read_delay > kPictureReadDeadline) return {};
        return list;
    }

    Status set(const std::string& path, const std::vector<ScreenPicture>& own) override {
        const std::lock_guard lock(mutex);
        calls.push_back({path, own});
        if (!service_error.empty()) return make_error(service_error);
        Status result;
        for (auto& screen : list) {
            if (const auto failure = failures.find(screen.screen); failure != failures.end()) {
                result = make_error(failure->second);
                break;
            }
            screen.path = path;
            for (const auto& mine : own) {
                if (mine.screen == screen.screen) screen.path = mine.path;
            }
        }
        if (result && set_delay > kPictureSetDeadline) return make_error(std::string(kPictureTooSlow));
        return result;
    }

    // The screens and their pictures, in order. `own_pictures`: the desktop keeps one picture
    // for each screen, and screens() reports them.
    void set_screens(std::vector<ScreenPicture> screens, bool own_pictures) {
        const std::lock_guard lock(mutex);
        list = std::move(screens);
        per_screen = own_pictures;
    }
    // The user puts a picture on every screen.
    void user_sets(const std::string& path) {
        const std::lock_guard lock(mutex);
        for (auto& screen : list) screen.path = path;
    }
    void fail_screen(const std::string& screen, std::string text) {
        const std::lock_guard lock(mutex);
        failures[screen] = std::move(text);
    }
    // Every set fails at once with `text` (no background service); empty ends it.
    void fail_service(std::string text) {
        const std::lock_guard lock(mutex);
        service_error = std::move(text);
    }
    void set_delays(std::chrono::milliseconds read, std::chrono::milliseconds set) {
        const std::lock_guard lock(mutex);
        read_delay = read;
        set_delay = set;
    }

    std::vector<ScreenPicture> pictures() const {
        const std::lock_guard lock(mutex);
        return list;
    }
    struct SetCall {
        std::string path;
        std::vector<ScreenPicture> own;
    };
    std::vector<SetCall> set_calls() const {
        const std::lock_guard lock(mutex);
        return calls;
    }

private:
    mutable std::mutex mutex;
    std::vector<ScreenPicture> list;
    bool per_screen = false;
    std::map<std::string, std::string> failures;
    std::string service_error;
    std::chrono::milliseconds read_delay{0};
    std::chrono::milliseconds set_delay{0};
    std::vector<SetCall> calls;
};

}  // namespace tumbleby::platform::fake
