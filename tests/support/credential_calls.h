// How often the fake credential store was asked for one kind of call.
#pragma once

#include "platform/fake/credentials.h"

namespace tumbleby::test_support {

inline int count_calls(const platform::fake::FakeCredentialStore& store,
                       platform::fake::CredentialCall::Kind kind) {
    int count = 0;
    for (const auto& call : store.calls()) count += call.kind == kind ? 1 : 0;
    return count;
}

}  // namespace tumbleby::test_support
