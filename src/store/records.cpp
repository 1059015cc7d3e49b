/*
 * Copies out the one record that a store key stands for, so that the caller can release its lock
 * before the copy is used.
 */
#include "store/records.h"

namespace tumbleby::store {

StoreRecord copy_record_of(const PersistentRecords& r, StoreKey key) {
    switch (key) {
        case StoreKey::overlays: return r.overlays;
        case StoreKey::settings: return r.settings;
        // Carries the install id too, because the credential entry is named by it; both come from
        // the same locked state.
        case StoreKey::account: return AccountCopy{r.account, r.install.install_id};
        case StoreKey::install: return r.install;
        case StoreKey::library: return r.library;
        case StoreKey::flags: return r.flags;
        case StoreKey::analytics: return r.analytics;
        case StoreKey::reminders: return r.reminders;
        case StoreKey::announcements: return r.announcements;
        case StoreKey::birthday: return r.birthday;
    }
    return r.overlays;
}

}  // namespace tumbleby::store
