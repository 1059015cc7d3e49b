#include "core/hub.h"
#include "core/settings.h"

namespace tumbleby {

void set_account(App& app, AccountState account) {
    Core& core = core_state(app);
    {
        auto state = core.lock_state();
        state->account = std::move(account);
        state->account_rev += 1;
    }
    // At once, not through the save worker: the call answers once the credential store and
    // account.json hold the new account. The command runs this body on the blocking pool.
    core.save_store(store::StoreKey::account);
    push_library_state(app);
    app.pals_wake.signal();
}

void move_kept_token_when_a_store_answers(App& app) {
    platform::CredentialStore* credentials = app.desktop().credentials;
    if (credentials == nullptr) return;
    credentials->watch_answering([&app] {
        if (!app.has_core() || !core_state(app).token_kept_in_file()) return;
        app.spawn_blocking([&app] {
            if (app.has_core()) core_state(app).save_store(store::StoreKey::account);
        });
    });
}

}  // namespace tumbleby
