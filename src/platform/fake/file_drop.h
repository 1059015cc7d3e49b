// File drops for tests: the window's drop handler, fired by the test.
#pragma once

#include <mutex>

#include "platform/file_drop.h"

namespace tumbleby::platform::fake {

class FakeFileDrop {
public:
    void set_handler(FileDropHandler new_handler) {
        const std::lock_guard lock(mutex);
        handler = std::move(new_handler);
    }

    // Delivers the event as a drag from another program would; false without a handler.
    bool fire(const FileDropEvent& event) {
        FileDropHandler copy;
        {
            const std::lock_guard lock(mutex);
            copy = handler;
        }
        if (!copy) return false;
        copy(event);
        return true;
    }

private:
    std::mutex mutex;
    FileDropHandler handler;
};

}  // namespace tumbleby::platform::fake
