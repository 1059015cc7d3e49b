/*
 * Maps keys to their texts and file names through one table indexed by the enum's number, and back
 * by a linear scan.
 */
#include "store/store_key.h"

namespace tumbleby::store {

namespace {

struct KeyNames {
    std::string_view key;
    std::string_view file;
};

// Rows must stay in the order of StoreKey: analytics is 6 and must find row 6. Swapped rows still
// compile but send records to each other's file.
constexpr std::array<KeyNames, kStoreKeyCount> kNames = {{
    {"overlays", "overlays.json"},
    {"settings", "settings.json"},
    {"account", "account.json"},
    {"install", "install.json"},
    {"library", "library.json"},
    {"flags", "flags.json"},
    {"analytics", "analytics-queue.json"},
    {"reminders", "reminders.json"},
    {"announcements", "announcements.json"},
    {"birthday", "birthday.json"},
}};

}  // namespace

std::string_view key_text(StoreKey key) { return kNames[static_cast<std::size_t>(key)].key; }

std::string_view file_name(StoreKey key) { return kNames[static_cast<std::size_t>(key)].file; }

std::optional<StoreKey> parse_store_key(std::string_view text) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i].key == text) return static_cast<StoreKey>(i);
    }
    return std::nullopt;
}

}  // namespace tumbleby::store
