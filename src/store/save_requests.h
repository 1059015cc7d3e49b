// The save-request channel: an unbounded first-in first-out queue of store keys with many
// senders and one receiver. Sending never blocks and never waits for a write.
#pragma once

#include "store/store_key.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tumbleby::store {

class SaveChannel {
public:
    // Queues the key; a key sent after close() is dropped without a word.
    void send(StoreKey key);
    // Waits for the next key; none once the channel is closed and empty.
    std::optional<StoreKey> receive();
    // Every key already waiting, without waiting for more.
    std::vector<StoreKey> take_waiting();
    // Ends the receiver's wait; what is still queued is dropped.
    void close();
    bool closed() const;

private:
    mutable std::mutex mutex;
    std::condition_variable ready;
    std::deque<StoreKey> queue;
    bool is_closed = false;
};

// The sending end, held by the program's state for its whole life; dropping it closes the
// channel, which ends the save worker.
class SaveSender {
public:
    explicit SaveSender(std::shared_ptr<SaveChannel> channel) : channel(std::move(channel)) {}
    SaveSender(SaveSender&&) = default;
    SaveSender& operator=(SaveSender&& other) noexcept {
        if (this != &other) {
            if (channel) channel->close();
            channel = std::move(other.channel);
        }
        return *this;
    }
    ~SaveSender() {
        if (channel) channel->close();
    }
    // request_save: posts the key for the save worker and returns at once.
    void request_save(StoreKey key) const {
        if (channel) channel->send(key);
    }

private:
    std::shared_ptr<SaveChannel> channel;
};

struct SaveChannelEnds {
    SaveSender sender;
    std::shared_ptr<SaveChannel> receiver;
};

SaveChannelEnds make_save_channel();

}  // namespace tumbleby::store
