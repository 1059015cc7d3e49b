/*
 * Checks and posts the user's messages and duel moves, and turns a duel's latest state into
 * events. Both senders copy language, session and version once, refuse bad input before asking for
 * a sign-in, post, and turn a refusal into a text for the user. A duel reply then goes through
 * apply_duel, which compares it with `duel_revisions`, keeps or chooses the character that
 * presents it, records it and emits. The state lock and the pals lock are taken in turn, not
 * nested, and neither is held during the request.
 */
#include "pals/messages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "stage/stage_table.h"
#include "stage/host_queries.h"
#include "core/analytics.h"
#include "core/library_window.h"
#include "net/endpoints.h"
#include "pals/session.h"
#include "pals/status.h"
#include "pals/visits.h"
#include "reminders/present.h"

namespace tumbleby::pals {

namespace {

// Counted in bytes, not characters: in UTF-8 a letter such as "ş" takes two, so 32 of them fill a
// member.
constexpr size_t kMemberBytes = 64;

struct Texts {
    std::string invalid;
    std::string sign_in;
    std::string refused;
};

Texts texts(bool english) {
    if (english) return {"Couldn't send.", "Sign in first.", "Couldn't send, try again later."};
    return {"Gönderilemedi.", "Önce hesabına giriş yap.", "Gönderilemedi, sonra tekrar dene."};
}

// What every social POST shares: the language, the session and the exchange.
struct Exchange {
    Texts text;
    std::optional<SocialSession> session;
    std::string version;
};

// Everything is copied out under one state lock, so language and session belong to the same moment
// and the lock is gone before the slow request. A later change of account does not alter an
// exchange already begun.
Exchange begin(App& app) {
    Core& core = core_state(app);
    auto state = core.lock_state();
    return {texts(is_english(*state)), social_session(*state), core.app_version()};
}

bool is_one_of(const json::Value& value, std::initializer_list<std::string_view> allowed) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    return std::ranges::find(allowed, std::string_view(text)) != allowed.end();
}

// Tells only that nothing foreign is present: an empty object passes, so required members need
// their own test.
bool only_keys(const json::Value& object, std::initializer_list<std::string_view> allowed) {
    return std::ranges::all_of(object.items(), [&](const auto& item) {
        return std::ranges::find(allowed, std::string_view(item.key())) != allowed.end();
    });
}

// The input is posted unchanged, so unknown keys are refused here rather than dropped.
// {"to":"a1","kind":"wave"} fails at `kind`; {"to":"a1","kind":"emote","emote":3} gets as far as
// the last step and fails because 3 is not a text.
bool valid_message(const json::Value& input) {
    if (!input.is_object()) return false;
    if (!input.contains("kind") || !is_one_of(input["kind"], {"birthday", "phrase", "nudge", "emote"})) return false;
    if (!input.contains("to") || !input["to"].is_string()) return false;
    if (!only_keys(input, {"to", "kind", "emote", "phrase"})) return false;
    return std::ranges::all_of(input.items(), [](const auto& item) {
        return item.value().is_string() && item.value().template get_ref<const std::string&>().size() <= kMemberBytes;
    });
}

bool valid_id_member(const json::Value& input, const char* key) {
    return input.contains(key) && input[key].is_string() && is_valid_id(input[key].get_ref<const std::string&>());
}

struct DuelRequest {
    std::string path;
    json::Value body;
};

// Builds a fresh body from checked members, so `action` and `duelId` never reach it.
// {"action":"pick","duelId":"d7","move":"throw","round":1} gives a path ending in "/d7/pick" and
// the body {"move":"throw","round":1}. Input that breaks a rule gives nullopt.
std::optional<DuelRequest> duel_request(const json::Value& input) {
    if (!input.is_object() || !input.contains("action")) return std::nullopt;
    const json::Value& action = input["action"];
    if (!is_one_of(action, {"invite", "accept", "decline", "cancel", "pick"})) return std::nullopt;
    const std::string name = action.get<std::string>();
    // Drops the seven characters that "/api/v1" takes up at the front; duel_action puts them back
    // when it posts.
    const std::string prefix = std::string(net::kDuelsPath).substr(std::string_view("/api/v1").size());
    if (name == "invite") {
        if (!only_keys(input, {"action", "to", "theme"}) || !valid_id_member(input, "to")) return std::nullopt;
        json::Value body{{"to", input["to"]}};
        if (input.contains("theme")) {
            if (!is_one_of(input["theme"], {"rps", "power", "snow", "stick"})) return std::nullopt;
            body["theme"] = input["theme"];
        }
        return DuelRequest{prefix, std::move(body)};
    }
    if (name == "pick") {
        if (!only_keys(input, {"action", "duelId", "move", "round"})) return std::nullopt;
        if (!input.contains("move") || !is_one_of(input["move"], {"throw", "shield", "tickle"})) return std::nullopt;
        // The id becomes a path segment, and is_valid_id admits no "/", "?" or "%", so it cannot
        // change which endpoint is addressed.
        if (!valid_id_member(input, "duelId")) return std::nullopt;
        json::Value body{{"move", input["move"]}};
        if (input.contains("round")) {
            const json::Value& round = input["round"];
            // A float is refused even when it is whole: 1 passes, 1.0 does not. Without `round`
            // the body simply lacks the member.
            if (!round.is_number_integer() || round.get<std::int64_t>() < 0 || round.get<std::int64_t>() > 2) {
                return std::nullopt;
            }
            body["round"] = round;
        }
        return DuelRequest{prefix + "/" + input["duelId"].get<std::string>() + "/pick", std::move(body)};
    }
    if (!only_keys(input, {"action", "duelId"}) || !valid_id_member(input, "duelId")) return std::nullopt;
    return DuelRequest{prefix + "/" + input["duelId"].get<std::string>() + "/" + name, json::Value::object()};
}

struct Reply {
    int status = 0;
    json::Value body;  // null when the body is not JSON
};

// An error means that no reply was obtained; a reply with a refusing status is still a Reply,
// which the senders judge with success. The session must be set, so both senders test it first.
Result<Reply> post(App& app, const Exchange& exchange, std::string path, const json::Value& body) {
    if (!app.http) return make_error(std::string(net::kClientStopped));
    auto request = net::post_json(net::endpoint_url(exchange.session->api_base, path), body.dump(), net::kSocialTimeout);
    auto response = app.http->send(social_request(std::move(request), *exchange.session, exchange.version));
    if (!response) return make_error(response.error());
    Reply reply{response->status, json::Value::parse(response->body, nullptr, false)};
    if (reply.body.is_discarded()) reply.body = nullptr;
    return reply;
}

bool success(int status) { return status >= 200 && status <= 299; }

const json::Value* at_pointer(const json::Value& body, const char* pointer) {
    const json::Value::json_pointer where(pointer);
    if (!body.contains(where)) return nullptr;
    return &body.at(where);
}

std::string text_member(const json::Value& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return {};
    return object[key].get<std::string>();
}

}  // namespace

Result<json::Value> send_pal_message(App& app, const json::Value& input) {
    const Exchange exchange = begin(app);
    if (!valid_message(input)) return make_error(exchange.text.invalid);
    if (!exchange.session) return make_error(exchange.text.sign_in);
    auto reply = post(app, exchange, std::string(net::kMessagesPath), input);
    if (!reply) return std::move(reply).take_error();
    if (!success(reply->status)) {
        const json::Value& body = reply->body;
        // When this member exists but is not a text, the top-level `message` is not tried and the
        // general refusal text is used.
        if (const json::Value* message = at_pointer(body, "/error/message")) {
            if (message->is_string()) return make_error(message->get<std::string>());
        } else if (body.is_object() && body.contains("message") && body["message"].is_string()) {
            return make_error(body["message"].get<std::string>());
        }
        return make_error(exchange.text.refused);
    }
    track_analytics_event(app, "pal_message_sent", std::nullopt, json::Value{{"via", "stage"}});
    emit_to_library_if_ready(app, kMessageEvent, reply->body.dump());
    return std::move(reply->body);
}

Result<json::Value> duel_action(App& app, const json::Value& input) {
    const Exchange exchange = begin(app);
    auto request = duel_request(input);
    if (!request) return make_error(exchange.text.invalid);
    if (!exchange.session) return make_error(exchange.text.sign_in);
    auto reply = post(app, exchange, "/api/v1" + request->path, request->body);
    if (!reply) return std::move(reply).take_error();
    if (!success(reply->status)) {
        const json::Value* code = at_pointer(reply->body, "/error/code");
        const json::Value* message = at_pointer(reply->body, "/error/message");
        const std::string text = message != nullptr && message->is_string() ? message->get<std::string>() : exchange.text.refused;
        // An empty code counts as none, so no text begins with a bare ": ". The code "gone"
        // without a message gives "gone: Couldn't send, try again later." in English.
        if (code != nullptr && code->is_string() && !code->get_ref<const std::string&>().empty()) {
            return make_error(code->get<std::string>() + ": " + text);
        }
        return make_error(text);
    }
    track_analytics_event(app, "duel_action", std::nullopt, json::Value{{"action", input["action"]}});
    // Must come before the move below, which takes the body away. If this revision was already
    // applied, nothing is emitted and the reply is still returned.
    apply_duel(app, reply->body);
    return std::move(reply->body);
}

// Zero stands for a missing or unusable revision. In apply_duel such a duel passes while its id is
// unknown, then loses to any recorded revision from 0 up.
std::int64_t duel_rev(const json::Value& duel) {
    if (!duel.is_object() || !duel.contains("rev")) return 0;
    const json::Value& rev = duel["rev"];
    if (rev.is_number_unsigned()) {
        const auto value = rev.get<std::uint64_t>();
        // 9223372036854775807 is kept; 9223372036854775808 becomes 0 instead of wrapping to a
        // negative number.
        return value > std::uint64_t(std::numeric_limits<std::int64_t>::max()) ? 0 : std::int64_t(value);
    }
    if (rev.is_number_integer()) return rev.get<std::int64_t>();
    if (rev.is_number_float()) {
        // 7.0 is a whole number written with a fraction part; 7.5 is not one.
        const double value = rev.get<double>();
        // The bounds lie just inside the signed 64-bit range, because converting a double outside
        // it is undefined. Infinities fail there; NaN already fails the truncation test.
        if (std::trunc(value) != value || !(value >= -9.2e18 && value <= 9.2e18)) return 0;
        return std::int64_t(value);
    }
    return 0;
}

int apply_duel(App& app, const json::Value& duel) {
    if (!duel.is_object() || !duel.contains("id") || !duel["id"].is_string()) return 0;
    const std::string id = duel["id"].get<std::string>();
    if (!is_valid_id(id)) return 0;
    const std::int64_t rev = duel_rev(duel);
    Core& core = core_state(app);

    bool known = false;
    std::optional<DuelPresenter> presenter;
    {
        auto pals = core.lock_pals_state();
        const auto found = pals->duel_revisions.find(id);
        if (found != pals->duel_revisions.end()) {
            // Equal counts as old, so a second copy of a duel is dropped. With 4 recorded, 3 and 4
            // stop here, while 5 goes on with the presenter stored beside 4.
            if (found->second.rev >= rev) return 0;
            known = true;
            presenter = found->second.presenter;
        }
    }
    // Only an explicit false marks the user as the invited side; without a boolean `inviter` the
    // duel is not withheld.
    const bool incoming_invite = text_member(duel, "status") == "invited" && duel.contains("inviter") &&
                                 duel["inviter"].is_boolean() && !duel["inviter"].get<bool>();
    const std::uint64_t idle = stage::idle_millis(app);
    const std::vector<StageName> stages = stage::stage_windows(app);
    const auto stage_exists = [&](const std::string& label) {
        return std::ranges::any_of(stages, [&](const StageName& stage) { return stage.label == label; });
    };
    bool withheld = false;
    {
        auto state = core.lock_state();
        // A duel stays with its character across revisions while both the stage window and the
        // overlay exist. Keeping it also skips the busy test below.
        const bool keep = known && presenter && stage_exists(presenter->label) &&
                          std::ranges::any_of(state->overlays.overlays,
                                              [&](const OverlayInstance& o) { return o.id == presenter->overlay_id; });
        if (!keep && incoming_invite && user_busy_or_away(app, *state, idle)) {
            withheld = true;
        } else if (!keep) {
            // If no overlay or stage is found, the duel is still recorded and sent to the library,
            // without a presenter; its next revision tries again.
            presenter.reset();
            if (auto chosen = pick_presenting_overlay(state->overlays.overlays, stage::is_decor_slug)) {
                if (auto label = stage::presenting_stage(app, chosen->display_id, chosen->always_on_top)) {
                    presenter = DuelPresenter{*label, chosen->id};
                }
            }
        }
    }
    // `duel_revisions` stays untouched: if revision 2 of a new invite is withheld, revision 2 is
    // not taken as old when it comes again.
    if (withheld) {
        emit_to_library_if_ready(app, kDuelEvent, duel.dump());
        return 0;
    }
    core.lock_pals_state()->duel_revisions[id] = DuelRevision{presenter, rev};
    emit_to_library_if_ready(app, kDuelEvent, duel.dump());
    if (presenter) app.emit(presenter->label, kDuelEvent, json::Value{{"duel", duel}, {"overlayId", presenter->overlay_id}}.dump());
    return 1;
}

}  // namespace tumbleby::pals
