// The account's token through the real Secret Service: each run is one start of the program's
// stores against the data directory given, so running it twice is a restart.
//
//   store_keyring_probe sign-in DIR     load, sign in as u1 with a token, save "account", tell
//                                       what the keyring entry holds
//   store_keyring_probe start DIR       load and tell the token the account starts with
//   store_keyring_probe sign-out DIR    load, sign out, save "account"
#include "base/clock.h"
#include "platform/linux/credentials.h"
#include "store/loading.h"

#include <cstdio>
#include <string>

using namespace tumbleby;

namespace {

void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string action = argv[1];
    SystemClock clock;
    auto credentials = platform::linux_desktop::make_credential_store();
    store::LoadedState state = store::init_storage(argv[2], "0.0.0", clock, credentials.get());
    store::GuardedRecords records(state.records);
    for (store::StoreKey key : state.saves_after_start) state.writer->save(records, key);
    if (action == "start") {
        say("token " + state.records.account.token.value_or("none"));
        return 0;
    }
    records.change([&](store::PersistentRecords& r) {
        r.account = action == "sign-in" ? AccountState{"e2e-token", "u1", "a@example.com", "ann", false}
                                        : AccountState{};
    });
    state.writer->save(records, store::StoreKey::account);
    const bool known = state.writer->credential_cache().kind() != store::CredentialCache::Kind::unchecked;
    say(action + (known ? " stored" : " kept in account.json"));
    if (auto entry = store::credential_entry(credentials.get(), state.records.install.install_id)) {
        auto secret = entry->get_password();
        if (secret && *secret) say("secret " + **secret);
    }
    return 0;
}
