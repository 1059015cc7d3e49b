/*
 * Turns bursts of save requests into one save per distinct key, blocking for a first key, waiting,
 * then draining what has queued up.
 */
#include "store/save_worker.h"

#include <array>

namespace tumbleby::store {

void run_save_worker(SaveChannel& channel, const BatchWait& wait, const SaveOne& save) {
    while (auto first = channel.receive()) {
        wait(kSaveBatchDelay);
        std::array<bool, kStoreKeyCount> wanted{};
        std::vector<StoreKey> batch{*first};
        // Marks the first key as well, so settings, flags, settings gives two saves, not three.
        wanted[static_cast<std::size_t>(*first)] = true;
        for (StoreKey key : channel.take_waiting()) {
            if (wanted[static_cast<std::size_t>(key)]) continue;
            wanted[static_cast<std::size_t>(key)] = true;
            batch.push_back(key);
        }
        for (StoreKey key : batch) save(key);
    }
}

NamedThread start_save_worker(Runtime& runtime, std::shared_ptr<SaveChannel> channel, SaveOne save) {
    // The thread shares ownership of the channel but holds the runtime by reference, so the
    // runtime must outlive it.
    return spawn_named_thread("tumbleby-saver", [&runtime, channel = std::move(channel),
                                                 save = std::move(save)] {
        run_save_worker(
            *channel, [&runtime](std::chrono::milliseconds delay) { runtime.sleep_for(delay); },
            save);
    });
}

}  // namespace tumbleby::store
