// The credential store as the stores use it: the platform's entries named by (service, user
// name), with "no such entry" distinct from failures.
#pragma once

#include "platform/credentials.h"

namespace tumbleby::store {

using platform::CredentialEntry;
using platform::CredentialStore;

}  // namespace tumbleby::store
