// The ten store files as the shell loads and writes them until the stores module takes over
// (its init_storage, save_store and flush_all_stores): every file read at start with its
// defaults, a broken file kept aside as "json.broken", every file written by the store
// file protocol. The settings load applies only the theme revision rule.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/clock.h"
#include "core/core.h"
#include "platform/credentials.h"
#include "store/credential_cache.h"
#include "store/save_requests.h"

namespace tumbleby {

struct Storage {
    std::shared_ptr<Core> core;
    std::shared_ptr<store::SaveChannel> receiver;  // for the save worker
};

// Where the stores keep what they know about the credential store between saves.
struct StoreContext {
    platform::CredentialStore* credentials = nullptr;
    store::CredentialCache credential_cache;
};

// Loads every store, builds Core and asks for the saves the load implies.
Storage init_storage(const std::filesystem::path& data_dir, std::string app_version, const Clock& clock,
                     StoreContext& context);

// Writes one store file from the state (the analytics queue for "analytics").
void save_store(Core& core, StoreContext& context, store::StoreKey key);

// All ten, in the fixed order, on the caller's thread.
void flush_all_stores(Core& core, StoreContext& context);

// The built-in feature flags, in table order.
FeatureFlags feature_flag_defaults();

}  // namespace tumbleby
