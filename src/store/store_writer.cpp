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
        if (asset.fps && !std::isfinite(*asset.fps)) asset.fps.reset();
    }
    return assets;
}

}  // namespace

std::string store_text(const StoreRecord& record) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AccountCopy>) {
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

void StoreWriter::save(StoreSource& source, StoreKey key) {
    if (held(key)) return;
    std::lock_guard file_lock(file_locks[static_cast<std::size_t>(key)]);
    StoreRecord record = source.copy_record(key);
    if (const auto* account = std::get_if<AccountCopy>(&record)) {
        (void)move_token_to_credential_store(cache, credentials, account->account.token,
                                             account->account.user_id, account->install_id);
    }
    const std::string text = store_text(record);
    if (auto written = write_store_file(dir / file_name(key), text); !written) {
        log("save {} failed: {}", key_text(key), written.error());
    }
}

void StoreWriter::save(StoreSource& source, std::string_view key_text) {
    if (auto key = parse_store_key(key_text)) save(source, *key);
}

void StoreWriter::flush_all(StoreSource& source) {
    for (StoreKey key : kFlushOrder) save(source, key);
}

}  // namespace tumbleby::store
