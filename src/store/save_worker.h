// The save worker, body of the thread "tumbleby-saver": it waits 400 ms after the first key
// of a burst, gathers every key requested meanwhile and writes each file once. A key that
// arrives while a batch is being written goes to the next batch, after its own wait.
#pragma once

#include "base/named_thread.h"
#include "base/runtime.h"
#include "store/save_requests.h"

#include <chrono>
#include <functional>

namespace tumbleby::store {

inline constexpr std::chrono::milliseconds kSaveBatchDelay{400};

// How the worker lets the batch delay pass: the real clock in the program, a hand-moved one in
// tests.
using BatchWait = std::function<void(std::chrono::milliseconds)>;
using SaveOne = std::function<void(StoreKey)>;

// Runs until the channel closes. Holds no lock while it waits or between files. The order of
// the keys within a batch is the order of their first request; nothing may rely on it.
void run_save_worker(SaveChannel& channel, const BatchWait& wait, const SaveOne& save);

// Starts run_save_worker on the thread "tumbleby-saver", waiting on the run time's clock. The
// thread ends once the channel is closed (and, during a wait, once the run time shuts down).
NamedThread start_save_worker(Runtime& runtime, std::shared_ptr<SaveChannel> channel, SaveOne save);

}  // namespace tumbleby::store
