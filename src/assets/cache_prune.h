// Trimming the media cache once per run: when its files add up to more than 300 MiB, the
// files nothing refers to and unused for a week go, oldest first, until it is back at 300 MiB.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_time.h"
#include "platform/desktop_picture.h"
#include "types/app_settings.h"

namespace tumbleby {
class Core;
class Runtime;
}  // namespace tumbleby

namespace tumbleby::assets {

inline constexpr std::uint64_t kCacheLimit = 314'572'800;
inline constexpr std::chrono::seconds kUnusedBeforePruning{604'800};
inline constexpr std::chrono::seconds kPruneDelay{45};

struct CacheEntry {
    std::string name;
    std::uint64_t size = 0;
    WallTime last_used;  // the later of modification and access
    bool referenced = false;
};

struct PruneOutcome {
    std::size_t deleted = 0;
    std::uint64_t freed = 0;
    bool operator==(const PruneOutcome&) const = default;
};

bool is_prune_candidate(const CacheEntry& entry, WallTime now);

// The indexes of the entries to delete: the candidates oldest first (the larger first among
// equals) while the planned total is above the limit.
std::vector<std::size_t> plan_prune(const std::vector<CacheEntry>& entries, WallTime now,
                                    std::uint64_t limit = kCacheLimit);

// True when the name's part before its first "." is not empty and occurs in `references`.
bool is_referenced(std::string_view file_name, std::string_view references);

// Lower-case hexadecimal SHA-256 of `text`: the name stem of a cached download.
std::string sha256_hex(std::string_view text);

// The references and the cache pass, without the wait; none when the cache cannot be listed.
// The picture on the desktop (when `desktop` can tell) counts as referenced.
std::optional<PruneOutcome> prune_cache_now(Core& core, WallTime now, platform::DesktopPicture* desktop = nullptr);

// The thread body: waits 45 s on the run time's clock, then prunes once unless the program is
// stopping. Logs one line when files were deleted.
void prune_cache(Runtime& runtime, std::weak_ptr<Core> core, platform::DesktopPicture* desktop = nullptr);

}  // namespace tumbleby::assets
