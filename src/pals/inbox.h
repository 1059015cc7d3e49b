// The social inbox loop: one long poll at a time against the web service's inbox for the
// signed-in account, acknowledgements riding on the next poll, the connection status, and
// every new message and duel handed on. It lives from set-up until `quitting`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "core/app.h"

namespace tumbleby::pals {

inline constexpr int kInboxWaitSeconds = 25;

// The task body. The first poll comes 4 s after the start; then the loop polls, waits and polls
// again until `quitting` is set or the run time stops. A wake (`App::pals_wake`) ends a wait
// early; during a poll it makes the loop look at the session again and abandon the poll when
// the account or the API server changed. The exit abandons a poll at once.
void pals_inbox_loop(App& app);

// Starts the loop once on the blocking pool (it holds one of its threads for the life of the
// program); without an HTTP client nothing starts.
void start_pals_inbox_loop(App& app);

// "{base}/api/v1/social/inbox?wait=25", then "&ack=" and the ids joined with "," when there
// are any, then "&since=" and the cursor when there is one (also when it is empty).
std::string inbox_poll_url(std::string_view api_base, const std::vector<std::string>& acks,
                           const std::optional<std::string>& cursor);

// Puts the acknowledgements of an unfinished poll back in front of those collected since:
// consecutive repeats removed, the first 50 kept.
void merge_ack_ids(Core& core, const std::vector<std::string>& taken);

// Jitter below n, from the nanoseconds within the wall clock's second; 0 when n is 0 or the
// wall clock is before 1970.
std::uint64_t random_below(const Clock& clock, std::uint64_t n);

// The wait after a failure that is not retried quickly: 5, 10, 20, 40, 80, 120, 120 … seconds.
std::uint32_t next_backoff(std::uint32_t backoff);

}  // namespace tumbleby::pals
