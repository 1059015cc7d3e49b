/*
 * Keeps one long poll open to the pals service and hands out what each reply brings: request
 * counts, duels and messages. Every round follows the current account, polls, and then either
 * polls again at once or sleeps, with app.pals_wake able to cut both short. Ids of received items
 * gather in pending_acks and travel with the next poll; if that poll fails or is cancelled they
 * are put back. The cursor and retry counters belong to the loop's own thread, while everything
 * shared sits behind the pals lock, which is not held during network waits.
 */
#include "pals/inbox.h"

#include <algorithm>
#include <chrono>

#include "base/json/value.h"
#include "base/log.h"
#include "core/analytics.h"
#include "core/library_window.h"
#include "net/endpoints.h"
#include "pals/messages.h"
#include "pals/session.h"
#include "pals/status.h"
#include "pals/visits.h"

namespace tumbleby::pals {

namespace {

using namespace std::chrono_literals;

constexpr auto kFirstWait = 4s;
constexpr auto kIdleWait = 600s;
constexpr auto kHeldPoll = 20s;  // a poll this long was held by the server: poll again at once
constexpr std::uint32_t kQuickRetryLimit = 8;
constexpr size_t kCursorChars = 64;

// The text later goes into the poll URL unescaped, so only id characters and at most 64 bytes are
// accepted. An empty cursor is valid and differs from having none.
bool valid_cursor(const json::Value& value) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return text.empty() || (text.size() <= kCursorChars && is_valid_id(text));
}

// A non-negative whole number, kept as its low 32 bits; anything else counts as 0.
std::uint32_t pending_requests_of(const json::Value& reply) {
    const auto found = reply.find("pendingRequests");
    if (found == reply.end() || !found->is_number_integer()) return 0;
    // For example, 4294967297 is kept as 1.
    if (found->is_number_unsigned()) return static_cast<std::uint32_t>(found->get<std::uint64_t>());
    const auto value = found->get<std::int64_t>();
    return value < 0 ? 0 : static_cast<std::uint32_t>(value);
}

// An invitation that is not yet answered counts as live too. The result decides whether failed
// polls are retried quickly.
bool live_status(const json::Value& duel) {
    if (!duel.is_object() || !duel.contains("status") || !duel["status"].is_string()) return false;
    const auto& status = duel["status"].get_ref<const std::string&>();
    return status == "active" || status == "invited";
}

class InboxLoop {
public:
    explicit InboxLoop(App& app) : app(app), core(core_state(app)), runtime(app.runtime()) {}

    void run() {
        if (!runtime.sleep_until(kFirstWait, [this] { return core.quitting.load(); })) return;
        while (!core.quitting.load() && !runtime.shutting_down()) iteration();
    }

private:
    // Ends early on a wake (consumed), on the exit and when the run time stops.
    void sleep_or_wake(Duration delay) {
        runtime.sleep_until(delay, [this] { return app.pals_wake.pending() || core.quitting.load(); });
        // Also clears a wake that came just as the time ran out; left pending, it would end the
        // next sleep at once.
        app.pals_wake.take();
    }

    void iteration() {
        // Comes before the session is read, so data of a previous account is cleared even when
        // there is no session now.
        const auto identity = follow_identity();
        const auto session = social_session(core);
        if (!session) {
            set_pals_status(app, 0, false);
            sleep_or_wake(kIdleWait);
            return;
        }
        poll(*session, identity);
    }

    // A new account starts from nothing: no queued messages, acknowledgements, seen ids or
    // duels of the last one, and no cursor either (the old account's cursor means nothing
    // to the service for the new one).
    std::optional<std::string> follow_identity() {
        const auto identity = account_identity(core);
        {
            auto pals = core.lock_pals_state();
            if (pals->identity == identity) return identity;
            pals->queue.clear();
            pals->pending_acks.clear();
            pals->seen_ids.clear();
            pals->duel_revisions.clear();
            // The first reply for the new account then only sets the count and raises no friend
            // request notice.
            pals->polled = false;
            pals->identity = identity;
        }
        // Only this thread uses the cursor, so it is reset outside the lock.
        cursor = std::string();
        emit_to_stages(app, kResetEvent, "null");
        return identity;
    }

    // A wake during the poll keeps it only while the account and the API server are the same.
    void poll(const SocialSession& session, const std::optional<std::string>& identity) {
        std::vector<std::string> taken;
        {
            auto pals = core.lock_pals_state();
            // Taken out in one step, so ids added from now on wait for the next poll. Every path
            // below that does not process a reply has to give these back through merge_ack_ids, or
            // the items would never be acknowledged.
            taken = std::exchange(pals->pending_acks, {});
        }
        const std::string url = inbox_poll_url(session.api_base, taken, cursor);
        const MonoTime started = app.clock().monotonic_now();
        auto request = social_request(net::get(url, net::kInboxTimeout), session, core.app_version());
        net::Call call = app.http->start(std::move(request));
        // The wait below has no time limit of its own; this makes it test its condition again as
        // soon as the call finishes.
        call.on_done([&runtime = runtime] { runtime.wake_sleepers(); });
        for (;;) {
            const bool running = runtime.sleep_until(Duration::max(), [&] {
                return call.done() || app.pals_wake.pending() || core.quitting.load();
            });
            // Tested before the exit and the wake, so a reply that has already arrived is used. A
            // wake that came with it stays pending and shortens the next sleep.
            if (call.done()) break;
            if (!running || core.quitting.load()) {
                call.cancel();
                merge_ack_ids(core, taken);
                return;
            }
            if (app.pals_wake.take()) {
                const auto now = social_session(core);
                // Many wakes do not concern the session. When nothing relevant changed, the same
                // call is kept and waited for again.
                if (now && *now == session && account_identity(core) == identity) continue;
                call.cancel();
                merge_ack_ids(core, taken);
                // The API server can change while the account stays the same, a case
                // follow_identity does not notice, so the cursor is dropped here as well.
                cursor = std::string();
                return;
            }
        }
        const auto response = call.wait();
        const int status = response ? response->status : 0;
        if (response && status >= 200 && status <= 299) {
            // Parsing reports bad JSON as a discarded value instead of throwing. A 2xx reply that
            // is not an object falls through to the failure path, and its acknowledgements are put
            // back.
            json::Value reply = json::Value::parse(response->body, nullptr, false);
            if (!reply.is_discarded() && reply.is_object()) {
                const bool held = app.clock().monotonic_now() - started >= kHeldPoll;
                // process has to run in every case, so it stands first in the condition. A quick
                // reply with nothing new is followed by a pause of 3000 to 4999 ms, which keeps a
                // server that does not hold requests from being polled without a break.
                if (!process(reply) && !held) sleep_or_wake(3000ms + std::chrono::milliseconds(random_below(app.clock(), 2000)));
                return;
            }
        }
        merge_ack_ids(core, taken);
        // Repeating soon would not help with these answers, so the loop idles for 600 s unless
        // woken, and the backoff is left as it was.
        if (status == 401 || status == 403 || status == 404) {
            log("pals: inbox unavailable ({}), idle", status);
            set_pals_status(app, 0, false);
            sleep_or_wake(kIdleWait);
            return;
        }
        // Status 0 stands for no response at all.
        failed(static_cast<std::uint16_t>(status));
    }

    void failed(std::uint16_t status) {
        if (backoff == 0) log("pals: inbox poll failed (status {})", status);
        std::uint32_t stored = 0;
        bool live_duel = false;
        {
            auto pals = core.lock_pals_state();
            stored = pals->pending_requests;
            live_duel = pals->live_duel;
        }
        set_pals_status(app, stored, false);
        // During a live duel up to eight failures in a row are retried after 2000 to 3999 ms. 429
        // and 503 are excluded because with them the server asks for less traffic. These retries
        // leave the backoff untouched, so it starts at its first step once they are used up.
        if (live_duel && quick_retries < kQuickRetryLimit && status != 429 && status != 503) {
            ++quick_retries;
            sleep_or_wake(2000ms + std::chrono::milliseconds(random_below(app.clock(), 2000)));
            return;
        }
        backoff = next_backoff(backoff);
        sleep_or_wake(std::chrono::seconds(backoff) + std::chrono::milliseconds(random_below(app.clock(), 1500)));
    }

    // True when the next poll should go at once: something new came, or the cursor moved.
    bool process(const json::Value& reply) {
        // Any readable reply ends the run of failures, even if it brings nothing new.
        backoff = 0;
        quick_retries = 0;

        const std::optional<std::string> previous = cursor;
        const auto found_cursor = reply.find("cursor");
        if (found_cursor != reply.end() && valid_cursor(*found_cursor)) {
            cursor = found_cursor->get<std::string>();
        } else {
            cursor.reset();
        }
        // Going from "a" to "b", or from "a" to no cursor, counts as movement. Going from no
        // cursor to "a" does not, so a service that sends cursors only now and then does not cause
        // an extra poll.
        const bool advanced = previous && cursor != previous;

        const std::uint32_t pending = pending_requests_of(reply);
        std::uint32_t stored = 0;
        bool polled_before = false;
        {
            auto pals = core.lock_pals_state();
            stored = pals->pending_requests;
            // Read before it is set below: three requests waiting at the first poll stay silent,
            // while a rise from three to four later on gives a notice.
            polled_before = pals->polled;
        }
        set_pals_status(app, pending, true);
        core.lock_pals_state()->polled = true;
        if (stored < pending && polled_before) notify_friend_request(app);

        int applied = 0;
        if (const auto duels = reply.find("duels"); duels != reply.end() && duels->is_array()) applied = take_duels(*duels);

        size_t item_count = 0;
        if (const auto items = reply.find("items"); items != reply.end() && items->is_array()) {
            item_count = items->size();
            take_items(*items);
        }
        // Counts the items received, not those shown, so repeats and skipped entries also lead
        // straight to the next poll, which carries their acknowledgements.
        return item_count > 0 || applied > 0 || advanced;
    }

    int take_duels(const json::Value& duels) {
        int applied = 0;
        std::vector<std::string> ids;
        bool live = false;
        for (const auto& duel : duels) {
            // Runs without the pals lock, which is only taken once all duels have been handled.
            applied += apply_duel(app, duel);
            if (duel.is_object() && duel.contains("id") && duel["id"].is_string()) ids.push_back(duel["id"].get<std::string>());
            live = live || live_status(duel);
        }
        auto pals = core.lock_pals_state();
        pals->live_duel = live;
        // The reply is treated as the full set of duels: revisions of any duel it does not name
        // are forgotten. A reply without a duels array never gets here and leaves them alone.
        std::erase_if(pals->duel_revisions, [&](const auto& entry) { return std::ranges::find(ids, entry.first) == ids.end(); });
        return applied;
    }

    void take_items(const json::Value& items) {
        std::optional<std::string> identity;
        bool on_screen = true;
        {
            // Both values come from one lock and hold for the whole batch, so a setting changed
            // midway does not split it.
            auto state = core.lock_state();
            identity = account_identity(*state);
            on_screen = state->settings.pals_on_screen;
        }
        size_t shown = 0;
        for (const auto& item : items) {
            if (!item.is_object() || !item.contains("id") || !item["id"].is_string()) continue;
            const std::string id = item["id"].get<std::string>();
            // Acknowledged ids are joined into the URL with commas and no escaping, so an id that
            // fails this check is neither acknowledged nor shown.
            if (!is_valid_id(id)) continue;
            bool repeat = false;
            {
                auto pals = core.lock_pals_state();
                // Done before the checks below, so repeats and items meant for another account are
                // acknowledged as well.
                pals->pending_acks.push_back(id);
                repeat = std::ranges::find(pals->seen_ids, id) != pals->seen_ids.end();
                if (!repeat) {
                    pals->seen_ids.push_back(id);
                    // The oldest id goes first; an item repeated after its id has dropped out
                    // would count as new.
                    if (pals->seen_ids.size() > kSeenIdsLimit) pals->seen_ids.pop_front();
                }
            }
            const bool for_user = identity && item.contains("toId") && item["toId"].is_string() &&
                                  item["toId"].get_ref<const std::string&>() == *identity;
            if (!for_user || repeat) continue;
            emit_to_library_if_ready(app, kMessageEvent, item.dump());
            if (on_screen) {
                auto pals = core.lock_pals_state();
                // The sequence number is taken under the same lock as the push, so queue order and
                // numbering agree. When the queue is full, the oldest message makes room.
                pals->queue.push_back({pals->next_seq++, app.clock().monotonic_now(), item});
                if (pals->queue.size() > kPalQueueLimit) pals->queue.pop_front();
            } else {
                notify_pal_message(app, item);
            }
            ++shown;
        }
        // One event and one visit per batch, however many messages it held.
        if (shown == 0) return;
        track_analytics_event(app, "pal_message_received");
        handle_pal_visit(app);
    }

    App& app;
    Core& core;
    Runtime& runtime;
    // Set but empty at the start, which sends a "since" without a value; unset, the parameter is
    // left out.
    std::optional<std::string> cursor = std::string();
    // In seconds; 0 means that no backoff is running.
    std::uint32_t backoff = 0;
    std::uint32_t quick_retries = 0;
};

}  // namespace

void pals_inbox_loop(App& app) { InboxLoop(app).run(); }

void start_pals_inbox_loop(App& app) {
    // Without an HTTP client the loop never starts, which is why poll can use app.http unchecked.
    if (!app.http) return;
    app.runtime().spawn_blocking([&app] { pals_inbox_loop(app); });
}

// With acks a and b and cursor c the query ends in "&ack=a,b&since=c".
std::string inbox_poll_url(std::string_view api_base, const std::vector<std::string>& acks,
                           const std::optional<std::string>& cursor) {
    std::string url = net::endpoint_url(api_base, net::kInboxPath) + "?wait=" + std::to_string(kInboxWaitSeconds);
    if (!acks.empty()) {
        url += "&ack=";
        for (size_t i = 0; i < acks.size(); ++i) {
            if (i > 0) url += ',';
            url += acks[i];
        }
    }
    if (cursor) url += "&since=" + *cursor;
    return url;
}

void merge_ack_ids(Core& core, const std::vector<std::string>& taken) {
    auto pals = core.lock_pals_state();
    // The ids of the failed poll go before those that arrived since, so when the limit cuts the
    // list, the newest are lost.
    std::vector<std::string> merged = taken;
    merged.insert(merged.end(), pals->pending_acks.begin(), pals->pending_acks.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
    if (merged.size() > kPendingAckLimit) merged.resize(kPendingAckLimit);
    pals->pending_acks = std::move(merged);
}

std::uint64_t random_below(const Clock& clock, std::uint64_t n) {
    if (n == 0) return 0;
    const auto since_epoch = clock.wall_now().time_since_epoch();
    if (since_epoch.count() < 0) return 0;
    // Uses the sub-second part of the wall clock as a cheap source of spread, not as real
    // randomness. With 123456789 ns and n = 2000 the result is 789.
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count() % 1'000'000'000;
    return static_cast<std::uint64_t>(nanos) % n;
}

std::uint32_t next_backoff(std::uint32_t backoff) {
    const std::uint32_t doubled = backoff * 2;
    // Starting from 0 the waits are 5, 10, 20, 40, 80 and then 120 s, where they stay.
    return doubled < 6 ? 5 : std::min<std::uint32_t>(doubled, 120);
}

}  // namespace tumbleby::pals
