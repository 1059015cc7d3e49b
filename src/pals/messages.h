// Sending the user's pal messages and duel moves, and turning every duel the program learns
// of into events for the library page and for the character that presents it.
#pragma once

#include "base/json/value.h"
#include "base/result.h"
#include "core/app.h"

namespace tumbleby::pals {

// POST /api/v1/social/messages with the input unchanged. The input is an object with `to` and
// `kind` ("nudge", "emote", "phrase", "birthday") and optionally `emote` and `phrase`, every
// member a text of at most 64 bytes. Failures, in the locale's language: "Couldn't send."
// (before any request), "Sign in first.", the service's message, "Couldn't send, try again
// later.", or the client's error text. Blocks on the request (15 s at most).
Result<json::Value> send_pal_message(App& app, const json::Value& input);

// One duel move ("invite", "accept", "decline", "cancel", "pick"); the reply is applied with
// apply_duel and returned. A refusal answers "code: message" when the service gave a code.
Result<json::Value> duel_action(App& app, const json::Value& input);

// 1 when the duel was new or newer than the revision last applied and was handed to the
// pages; 0 otherwise. An incoming invite while the user is busy or away reaches only the
// library and is not recorded, so it is applied again when it next arrives.
int apply_duel(App& app, const json::Value& duel);

// The duel's `rev`: a signed 64-bit whole number, else 0.
std::int64_t duel_rev(const json::Value& duel);

}  // namespace tumbleby::pals
