/*
 * Collects the text that could mention a cached file, then deletes old unmentioned files until the
 * cache fits its limit. The references come from Core's state, the scene's image addresses, the
 * desktop picture and the store files on disk. Each cache file is searched for in that one long
 * string by its name stem. The choice of what to delete is made by plan_prune, which touches no
 * file, and prune_cache_now carries it out.
 */
#include "assets/cache_prune.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <numeric>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "base/json/json.h"
#include "base/log.h"
#include "base/runtime.h"
#include "base/text.h"
#include "core/core.h"
#include "wallpaper/scene_names.h"

namespace tumbleby::assets {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kReferenceFileLimit = 33'554'432;
WallTime to_wall(const struct timespec& at) {
    return WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds{at.tv_sec} +
                                                                    std::chrono::nanoseconds{at.tv_nsec})};
}

// Steps from one sequence to the next; a length of 0 marks bytes that form no valid sequence.
// Empty text passes.
bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8_sequence_length(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// The ".json" files directly in the data directory, each at most 32 MiB and valid UTF-8.
void append_store_files(const fs::path& data_dir, std::string& references) {
    std::error_code error;
    // The error-code forms end the loop on a failure instead of throwing, keeping the references
    // gathered so far.
    for (fs::directory_iterator it(data_dir, error), end; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        if (path.extension() != ".json") continue;
        std::error_code entry_error;
        if (!it->is_regular_file(entry_error) || entry_error) continue;
        const auto size = it->file_size(entry_error);
        if (entry_error || size > kReferenceFileLimit) continue;
        std::ifstream in(path, std::ios::binary);
        std::string text(size, '\0');
        // A file that became shorter since its size was read fails here and is skipped.
        if (!in.read(text.data(), static_cast<std::streamsize>(size))) continue;
        if (!is_valid_utf8(text)) continue;
        // The newline keeps a stem from matching across the seam between two texts.
        references += '\n';
        references += text;
    }
}

}  // namespace

bool is_prune_candidate(const CacheEntry& entry, WallTime now) {
    if (entry.referenced || entry.last_used > now) return false;
    // The bound is inclusive: a file unused for exactly 604,800 seconds may go.
    return now - entry.last_used >= kUnusedBeforePruning;
}

// Entries that may not be deleted still count towards the total, so the result can stay above the
// limit. With limit 100 and candidates of 50, 60 and 40 from oldest to newest, the total is 150;
// marking the 50 brings it to 100 and the loop stops.
std::vector<std::size_t> plan_prune(const std::vector<CacheEntry>& entries, WallTime now, std::uint64_t limit) {
    std::uint64_t total = 0;
    for (const auto& entry : entries) total += entry.size;
    if (total <= limit) return {};
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (is_prune_candidate(entries[i], now)) candidates.push_back(i);
    }
    // Stable, so entries equal in both time and size keep their listing order.
    std::ranges::stable_sort(candidates, [&](std::size_t a, std::size_t b) {
        if (entries[a].last_used != entries[b].last_used) return entries[a].last_used < entries[b].last_used;
        return entries[a].size > entries[b].size;
    });
    std::vector<std::size_t> marked;
    for (std::size_t index : candidates) {
        if (total <= limit) break;
        marked.push_back(index);
        // The minimum keeps the unsigned total from wrapping below zero.
        total -= std::min(total, entries[index].size);
    }
    return marked;
}

// "ab12.png.part" is searched for as "ab12", while ".hidden" has an empty stem and is never
// referenced. A chance match inside other text only keeps a file longer.
bool is_referenced(std::string_view file_name, std::string_view references) {
    const std::string_view stem = file_name.substr(0, file_name.find('.'));
    return !stem.empty() && references.find(stem) != std::string_view::npos;
}

std::string sha256_hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    // Two digits per byte, so 10 becomes "0a" and the 32-byte digest gives 64 characters.
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

std::optional<PruneOutcome> prune_cache_now(Core& core, WallTime now, platform::DesktopPicture* desktop) {
    std::string references;
    std::optional<WallpaperPick> scene;
    std::string base;
    {
        // The lock covers only the copying out of state; hashing and disk work happen after it is
        // released.
        auto state = core.lock_state();
        references = json::write_compact(state->overlays.overlays);
        references += '\n';
        references += json::write_compact(state->settings);
        references += '\n';
        references += json::write_compact(state->library);
        scene = state->settings.wallpaper;
        base = state->settings.api_base_url;
    }
    while (base.ends_with('/')) base.pop_back();
    // Cached downloads are named by the hash of their address, so the scene's id alone would not
    // match them. Each time of day has its own address and hash.
    if (scene && wallpaper::is_scene_id(scene->id)) {
        for (const auto time : wallpaper::kTimesOfDay) {
            references += '\n';
            references += sha256_hex(wallpaper::wallpaper_image_url(base, scene->id, time, scene->v));
        }
    }
    if (desktop != nullptr) {
        if (auto picture = desktop->current()) {
            references += '\n';
            references += *picture;
        }
    }

    const fs::path cache = core.data_dir() / "cache";
    std::error_code error;
    // Opened before the store files are read, so a cache that cannot be listed ends the pass
    // without that work.
    fs::directory_iterator listing(cache, error);
    if (error) return std::nullopt;
    append_store_files(core.data_dir(), references);

    std::vector<CacheEntry> entries;
    for (fs::directory_iterator end; listing != end; listing.increment(error)) {
        if (error) break;
        struct stat info {};
        // lstat does not follow links, so a symbolic link is not a regular file here and is
        // neither counted nor deleted.
        if (::lstat(listing->path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        CacheEntry entry;
        entry.name = listing->path().filename().string();
        entry.size = static_cast<std::uint64_t>(info.st_size);
        // Access times may not be kept up to date on some mounts, so the later of the two is
        // taken.
        entry.last_used = std::max(to_wall(info.st_mtim), to_wall(info.st_atim));
        entry.referenced = is_referenced(entry.name, references);
        entries.push_back(std::move(entry));
    }

    PruneOutcome outcome;
    for (std::size_t index : plan_prune(entries, now)) {
        // Removal returns false for a file already gone, so only real deletions are counted.
        if (fs::remove(cache / entries[index].name, error) && !error) {
            outcome.freed += entries[index].size;
            ++outcome.deleted;
        }
    }
    return outcome;
}

void prune_cache(Runtime& runtime, std::weak_ptr<Core> weak_core, platform::DesktopPicture* desktop) {
    if (!runtime.sleep_for(kPruneDelay)) return;
    // Core is locked only after the wait, so the sleeping thread does not keep it alive.
    const auto core = weak_core.lock();
    if (!core || core->quitting.load()) return;
    const auto outcome = prune_cache_now(*core, runtime.clock().wall_now(), desktop);
    if (outcome && outcome->deleted > 0) {
        // Whole units, rounded down: less than 1,048,576 bytes freed is logged as 0 MB.
        log("cache prune: deleted {} file(s), {} MB", outcome->deleted, outcome->freed / 1'048'576);
    }
}

}  // namespace tumbleby::assets
