// The ten store files of the data directory, named by key. A key names the file, the record
// written into it and the lock under which that record is copied.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tumbleby::store {

enum class StoreKey {
    overlays,
    settings,
    account,
    install,
    library,
    flags,
    analytics,
    reminders,
    announcements,
    birthday,
};

inline constexpr std::size_t kStoreKeyCount = 10;

// The order in which flush_all_stores writes every file.
inline constexpr std::array<StoreKey, kStoreKeyCount> kFlushOrder = {
    StoreKey::overlays, StoreKey::settings, StoreKey::account,   StoreKey::install,
    StoreKey::library,  StoreKey::flags,    StoreKey::analytics, StoreKey::reminders,
    StoreKey::announcements, StoreKey::birthday,
};

// "overlays", "settings", ...: the key text that callers pass and log lines name.
std::string_view key_text(StoreKey key);
// "overlays.json", ..., "analytics-queue.json".
std::string_view file_name(StoreKey key);
// A text that is exactly one of the ten key texts; a file name such as "account.json" is none.
std::optional<StoreKey> parse_store_key(std::string_view text);

}  // namespace tumbleby::store
