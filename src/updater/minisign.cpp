/*
 * Reads minisign public keys and checks signature files against them, with libsodium doing the
 * base64, hashing and Ed25519 work. Both readers split their text into lines, decode the base64
 * ones and compare the exact byte count before copying fields from fixed offsets. verify_signature
 * then makes two checks with the same key: the first ties the signature to the data, the second
 * ties the trusted comment to that signature. The comment is returned only when both hold.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tumbleby::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";
// Algorithm, key id, then key or signature: 2 + 8 + 32 = 42 bytes for a key and 2 + 8 + 64 = 74
// for a signature.
constexpr std::size_t kKeyBytes = 2 + 8 + crypto_sign_PUBLICKEYBYTES;
constexpr std::size_t kSignatureBytes = 2 + 8 + crypto_sign_BYTES;

bool sodium_ready() {
    // The static makes the start happen once, even with several threads calling. sodium_init
    // answers 1 when the library was already started, so only a negative value is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// The views point into `text` and are valid only as long as it is. "a\r\nb\n" gives "a" and "b": a
// final line break adds no empty line, but empty lines in between are kept.
std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

const auto* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::string to_base64(std::string_view bytes) {
    sodium_ready();
    // The encoded length includes the terminating NUL: 3 bytes need 5, four characters and the
    // NUL, which the resize below cuts off.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes_of(bytes), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(std::strlen(text.c_str()));
    return text;
}

Result<std::string> from_base64(std::string_view text) {
    if (!sodium_ready()) return make_error("libsodium could not start");
    // Four characters carry three bytes, and the extra 3 covers the rounding down. A 56-character
    // key line gets room for 45 bytes and fills 42.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character without failing, so the
    // comparison with the end of the text is what refuses trailing characters. Empty text decodes
    // to an empty string, so callers must test the size themselves.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return make_error("not base64");
    }
    bytes.resize(length);
    return bytes;
}

Result<PublicKey> parse_public_key(std::string_view text) {
    std::string decoded;
    // A bare key line is 42 bytes, or 56 characters of base64, and so stays under the limit of 60
    // and skips this branch.
    if (!text.starts_with(kUntrusted) && text.size() > 60) {
        // The configured form: base64 of the whole key file.
        auto file = from_base64(text);
        if (!file) return make_error("the update key is not base64 of a minisign key file");
        decoded = std::move(*file);
        // `text`, and later `key_line`, now view `decoded`, which is declared outside the branch
        // so that it outlives them.
        text = decoded;
    }
    // Stays empty when there is no line besides comments and blanks; it then decodes to zero bytes
    // and fails the size test.
    std::string_view key_line;
    for (std::string_view line : split_lines(text)) {
        if (line.empty() || line.starts_with(kUntrusted)) continue;
        key_line = line;
        break;
    }
    auto raw = from_base64(key_line);
    if (!raw || raw->size() != kKeyBytes) return make_error("the update key is not a minisign public key");
    if (raw->compare(0, 2, "Ed") != 0) return make_error("the update key is not an Ed25519 minisign key");
    PublicKey key;
    std::memcpy(key.id.data(), raw->data() + 2, key.id.size());
    std::memcpy(key.key.data(), raw->data() + 10, key.key.size());
    return key;
}

std::string key_id_text(const KeyId& id) {
    std::string text;
    // Walks the id backwards: the bytes 01 02 03 04 05 06 07 08 become "0807060504030201".
    for (auto byte = id.rbegin(); byte != id.rend(); ++byte) text += fmt::format("{:02X}", *byte);
    return text;
}

Result<std::string> verify_signature(const PublicKey& key, std::string_view signature_file, std::string_view data) {
    if (!sodium_ready()) return make_error("libsodium could not start");
    const auto lines = split_lines(signature_file);
    // The count is tested first because the lines are then read by index. Lines after the fourth
    // are ignored.
    if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
        return make_error("the update signature is not a minisign signature");
    }
    auto raw = from_base64(lines[1]);
    if (!raw || raw->size() != kSignatureBytes) return make_error("the update signature is not a minisign signature");
    auto global = from_base64(lines[3]);
    if (!global || global->size() != crypto_sign_BYTES) return make_error("the update signature is not a minisign signature");

    const std::string_view algorithm = std::string_view(*raw).substr(0, 2);
    if (algorithm != "Ed" && algorithm != "ED") return make_error("the update signature uses an unknown algorithm");
    KeyId id;
    std::memcpy(id.data(), raw->data() + 2, id.size());
    // The id only says which key was meant, and comparing it early gives a clearer message. The
    // proof is the signature check below.
    if (id != key.id) {
        return make_error(fmt::format("the update is signed with key {}, not with the update key {}", key_id_text(id),
                                      key_id_text(key.id)));
    }
    const auto* signature = bytes_of(*raw) + 10;

    bool valid = false;
    if (algorithm == "ED") {
        // The hash is 64 bytes, unkeyed, and is itself the signed message in the "ED" form.
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, bytes_of(data), data.size(), nullptr, 0);
        valid = crypto_sign_verify_detached(signature, hash, sizeof hash, key.key.data()) == 0;
    } else {
        valid = crypto_sign_verify_detached(signature, bytes_of(data), data.size(), key.key.data()) == 0;
    }
    if (!valid) return make_error("the update signature does not match the download");

    const std::string_view trusted = lines[2].substr(kTrusted.size());
    // The global signature covers the 64 raw signature bytes followed by the comment without its
    // prefix. A trusted comment moved over from another signature file therefore fails here.
    std::string signed_comment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    signed_comment += trusted;
    if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(signed_comment), signed_comment.size(),
                                    key.key.data()) != 0) {
        return make_error("the trusted comment of the update signature is not signed by the update key");
    }
    return std::string(trusted);
}

}  // namespace tumbleby::updater
