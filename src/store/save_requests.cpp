/*
 * A mutex-guarded queue with a condition variable; closing it empties the queue, so a closed
 * channel hands out no more keys.
 */
#include "store/save_requests.h"

namespace tumbleby::store {

void SaveChannel::send(StoreKey key) {
    {
        std::lock_guard lock(mutex);
        if (is_closed) return;
        queue.push_back(key);
    }
    // Notified after the lock is released, so the woken receiver need not wait for it.
    ready.notify_one();
}

std::optional<StoreKey> SaveChannel::receive() {
    std::unique_lock lock(mutex);
    // The condition is checked again after each wake-up, so a spurious one returns no key.
    ready.wait(lock, [&] { return is_closed || !queue.empty(); });
    if (is_closed) return std::nullopt;
    StoreKey key = queue.front();
    queue.pop_front();
    return key;
}

std::vector<StoreKey> SaveChannel::take_waiting() {
    std::lock_guard lock(mutex);
    // Keeps the sending order and any repeated keys.
    std::vector<StoreKey> keys(queue.begin(), queue.end());
    queue.clear();
    return keys;
}

void SaveChannel::close() {
    {
        std::lock_guard lock(mutex);
        is_closed = true;
        queue.clear();
    }
    ready.notify_all();
}

bool SaveChannel::closed() const {
    std::lock_guard lock(mutex);
    return is_closed;
}

SaveChannelEnds make_save_channel() {
    auto channel = std::make_shared<SaveChannel>();
    return SaveChannelEnds{SaveSender(channel), channel};
}

}  // namespace tumbleby::store
