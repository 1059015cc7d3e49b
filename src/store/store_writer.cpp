/*
 * Saves a record by copying it from the source under the key's file lock, formatting the copy as
 * JSON and replacing the file. Numbers JSON cannot express are swapped out on the way, and an
 * account's token is first offered to the credential store, which decides whether the text
 * contains it. Held keys stop before any lock or copy.
 */
#include "store/store_writer.h"

#include "base/json/json.h"
#include "base/log.h"
#include "store/store_file.h"

#include <cmath>

namespace tumbleby::store {

namespace {

void make_finite(double& value, double fallback) {
    if (!std::isfinite(value)) value = fallback;
}

// Takes its argument by value, so the repair touches only the copy to be written and the record
// passed in keeps its numbers.
OverlaysFile finite_overlays(OverlaysFile file) {
    for (OverlayInstance& overlay : file.overlays) {
        make_finite(overlay.x, 0);
        make_finite(overlay.y, 0);
        make_finite(overlay.size, 200);
        make_finite(overlay.opacity, 1);
        make_finite(overlay.speed, 1);
        make_finite(overlay.source.width, 0);
        make_finite(overlay.source.height, 0);
    }
    return file;
}

std::vector<LocalAsset> finite_library(std::vector<LocalAsset> assets) {
    for (LocalAsset& asset : assets) {
        make_finite(asset.width, 0);
        make_finite(asset.height, 0);
        // The frame rate is optional, so a bad one is cleared, not replaced with an invented
        // number.
        if (asset.fps && !std::isfinite(*asset.fps)) asset.fps.reset();
    }
    return assets;
}

}  // namespace

// Picks the format by the record's type; keep_token matters only for an account.
std::string store_text(const StoreRecord& record, bool keep_token) {
    return std::visit(
        [keep_token](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AccountCopy>) {
                if (keep_token) return json::write_pretty(value.account);
                AccountState without_token = value.account;
                without_token.token.reset();
                return json::write_pretty(without_token);
            } else if constexpr (std::is_same_v<T, OverlaysFile>) {
                return json::write_pretty(finite_overlays(value));
            } else if constexpr (std::is_same_v<T, std::vector<LocalAsset>>) {
                return json::write_pretty(finite_library(value));
            } else {
                return json::write_pretty(value);
            }
        },
        record);
}

StoreWriter::StoreWriter(std::filesystem::path data_dir, platform::CredentialStore* credentials)
    : dir(std::move(data_dir)), credentials(credentials) {}

void StoreWriter::save(StoreSource& source, StoreKey key) { save(source, key, true); }

void StoreWriter::save(StoreSource& source, StoreKey key, bool tell_lost) {
    if (held(key)) {
        // The exchange lets just one thread through per key, even when several save at once.
        // tell_lost is tested first, so an exit flush does not use up the single notice.
        if (tell_lost && !lost_told[static_cast<std::size_t>(key)].exchange(true)) {
            const std::filesystem::path file = dir / file_name(key);
            log("save {} skipped: {} could not be read at start, so it is left as it is", key_text(key), file.string());
            if (lost_save_notice) lost_save_notice(key, file);
        }
        return;
    }
    std::lock_guard file_lock(file_locks[static_cast<std::size_t>(key)]);
    StoreRecord record = source.copy_record(key);
    bool keep_token = false;
    if (const auto* account = std::get_if<AccountCopy>(&record)) {
        // A true result means the token need not be in the file. False leaves it in the text, as
        // the only stored copy.
        keep_token = !move_token_to_credential_store(cache, credentials, account->account.token,
                                                     account->account.user_id, account->install_id);
        // False can also come back when there is no token, so the flag is raised only for one that
        // exists and is not empty.
        token_in_file = keep_token && account->account.token && !account->account.token->empty();
    }
    const std::string text = store_text(record, keep_token);
    // A failed write is only logged, not retried; the next save of the key takes a new copy.
    if (auto written = write_store_file(dir / file_name(key), text); !written) {
        log("save {} failed: {}", key_text(key), written.error());
    }
}

void StoreWriter::save(StoreSource& source, std::string_view key_text) {
    if (auto key = parse_store_key(key_text)) save(source, *key);
}

void StoreWriter::flush_all(StoreSource& source) {
    for (StoreKey key : kFlushOrder) save(source, key, false);
}

}  // namespace tumbleby::store
