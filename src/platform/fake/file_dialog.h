// The open-file dialog for tests: records each request; the test answers it.
#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/file_dialog.h"

namespace tumbleby::platform::fake {

class FakeFileDialog final : public FileDialog {
public:
    void open_files(const OpenFileOptions& options, OpenFileCallback done) override {
        const std::lock_guard lock(mutex);
        requests.push_back(options);
        waiting.push_back(std::move(done));
    }

    // Answers the oldest open dialog with these paths (empty: cancelled); false when none is open.
    bool answer(std::vector<std::string> paths) {
        OpenFileCallback done;
        {
            const std::lock_guard lock(mutex);
            if (waiting.empty()) return false;
            done = std::move(waiting.front());
            waiting.pop_front();
        }
        done(std::move(paths));
        return true;
    }

    std::vector<OpenFileOptions> opened() const {
        const std::lock_guard lock(mutex);
        return requests;
    }

private:
    mutable std::mutex mutex;
    std::vector<OpenFileOptions> requests;
    std::deque<OpenFileCallback> waiting;
};

}  // namespace tumbleby::platform::fake
