// Settings changes: the patch the library page sends, its checks and clamps, and what an
// accepted change implies (signing out on a new API server, the login item, the analytics
// queue, the shortcuts, the toolkit's colour scheme, a save, automatic hiding and every window
// refreshed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checks/checks.h"
#include "core/app.h"
#include "types/app_settings.h"
#include "types/settings_patch.h"
#include "types/stored_records.h"

namespace tumbleby {

// The built-in hats; only "crown" is locked.
inline constexpr const char* kHatIds[] = {"santa-hat",   "snow-beanie",  "party-cone", "reindeer-antlers",
                                          "sakura-crown", "straw-hat", "autumn-beret", "crown"};

// The whole command body; the new settings or one of the rejection texts.
Result<AppSettings> set_settings_body(App& app, const SettingsPatch& patch);

// A text, trimmed, replaces the target when it is 1 to 64 bytes; otherwise nothing changes.
void apply_short_text(const std::optional<std::string>& text, std::string& target);

// The account command's body (blocking pool): replaces the account, counts the revision, saves at once, tells the
// library page and wakes the social inbox loop.
void set_account(App& app, AccountState account);

// Where the token had to stay in account.json (no credential store answered), a credential
// store that comes to answer later gets it at once, and the file loses it.
void move_kept_token_when_a_store_answers(App& app);

// Tells the desktop's toolkit the colour scheme of the theme setting, so what it draws for the
// pages (the lists of drop-down fields, dialogs, menus) matches them.
void apply_theme(App& app);

// Registers or removes the login item; the state read back afterwards.
Result<bool> set_autostart(App& app, bool wanted);

}  // namespace tumbleby
