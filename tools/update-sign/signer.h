// Making update key pairs and signing release archives in the minisign format that the
// program's updater checks (src/updater/minisign.h). The secret key file is our own plain
// form, two lines: a comment and base64 of "Ed", the key id and the 64-byte secret key; keep it
// private (it is written with mode 0600).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::update_sign {

struct KeyPair {
    std::string public_file;  // minisign public key file text
    std::string secret_file;
};

KeyPair generate_key_pair();

// The signature file text for `data`. `prehash`: the "ED" form, over BLAKE2b-512 of the data.
Result<std::string> sign(std::string_view secret_file, std::string_view data, std::string_view trusted_comment,
                         bool prehash = true);

}  // namespace tumbleby::update_sign
