// Signatures of update archives in the minisign format, checked with libsodium (Ed25519 and
// BLAKE2b-512). A key file is two lines: an untrusted comment and base64 of "Ed", the 8-byte
// key id and the 32-byte public key. A signature file is four lines: an untrusted comment,
// base64 of the algorithm ("Ed": the signature covers the bytes; "ED": it covers their
// BLAKE2b-512 hash), the key id and the 64-byte signature; "trusted comment: " and its text;
// and base64 of the global signature over the signature and the trusted comment's text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId id{};
    std::array<std::uint8_t, 32> key{};
};

// Reads a key given as the key file's text, as base64 of that text (the configured form), or
// as its key line alone.
Result<PublicKey> parse_public_key(std::string_view text);

// The key id as minisign prints it: 16 upper-case hex digits, last byte first.
std::string key_id_text(const KeyId& id);

// Checks `signature_file` (its text) over `data` with `key`. Answers the trusted comment.
Result<std::string> verify_signature(const PublicKey& key, std::string_view signature_file, std::string_view data);

// base64 (the standard alphabet, with padding) both ways; nothing decodes to an error.
std::string to_base64(std::string_view bytes);
Result<std::string> from_base64(std::string_view text);

}  // namespace tumbleby::updater
