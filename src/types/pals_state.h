// The social state of the running program: what the inbox loop received and still has to
// acknowledge, the connection status, the duels it knows and the messages waiting for a
// visit. Kept in memory only, behind its own lock in Core.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/json/value.h"

namespace tumbleby {

inline constexpr std::size_t kPalQueueLimit = 20;
inline constexpr std::size_t kSeenIdsLimit = 300;
inline constexpr std::size_t kPendingAckLimit = 50;

struct QueuedPalMessage {
    std::uint64_t seq = 0;  // tells two presenters apart that look at the same message
    MonoTime received;
    json::Value message;
};

// The character that presents a duel: its stage window and its id.
struct DuelPresenter {
    std::string label;
    std::string overlay_id;
    bool operator==(const DuelPresenter&) const = default;
};

struct DuelRevision {
    std::optional<DuelPresenter> presenter;
    std::int64_t rev = 0;
};

struct PalsState {
    std::deque<QueuedPalMessage> queue;  // oldest first
    std::uint64_t next_seq = 1;
    std::vector<std::string> pending_acks;
    std::deque<std::string> seen_ids;  // oldest first
    std::optional<std::string> identity;
    std::uint32_t pending_requests = 0;
    bool connected = false;
    std::map<std::string, DuelRevision> duel_revisions;
    bool polled = false;
    bool live_duel = false;
};

}  // namespace tumbleby
