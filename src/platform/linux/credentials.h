// The credential store through the Secret Service (gnome-keyring, KWallet): libsecret's
// synchronous calls, so any thread but the main thread may use an entry.
#pragma once

#include <memory>

#include "platform/credentials.h"

namespace tumbleby::platform::linux_desktop {

std::unique_ptr<CredentialStore> make_credential_store();

}  // namespace tumbleby::platform::linux_desktop
