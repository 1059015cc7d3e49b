/*
 * Builds minisign-style key and signature texts on top of libsodium. Key generation packs a
 * two-byte tag, a random key id and the key into one base64 line under a comment; signing unpacks
 * that line again, so both must agree on the layout. A signature text carries two signatures, one
 * over the data or its hash and one that ties the trusted comment to the first.
 */
#include "signer.h"

#include <sodium.h>

#include <fmt/format.h>

#include <cstring>

#include "updater/minisign.h"

namespace tumbleby::update_sign {

namespace {

// Returns the second line without its newline: "c\nABC\n" gives "ABC". Text without a newline
// gives an empty string, which sign then rejects.
std::string key_line(std::string_view text) {
    const auto end = text.find('\n');
    text = text.substr(end == std::string_view::npos ? text.size() : end + 1);
    return std::string(text.substr(0, text.find('\n')));
}

std::string detached(const unsigned char* secret, std::string_view message) {
    std::string signature(crypto_sign_BYTES, '\0');
    // The length output is null because an Ed25519 signature is always 64 bytes.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret);
    return signature;
}

}  // namespace

KeyPair generate_key_pair() {
    // sodium_init returns 1 when already initialised, so only a negative value is a failure.
    if (sodium_init() < 0) return {};
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(public_key, secret_key);
    // The id is random, not derived from the key, and must be the same in both files.
    std::string id(8, '\0');
    randombytes_buf(id.data(), id.size());

    std::string public_raw = "Ed" + id + std::string(reinterpret_cast<const char*>(public_key), sizeof public_key);
    std::string secret_raw = "Ed" + id + std::string(reinterpret_cast<const char*>(secret_key), sizeof secret_key);
    sodium_memzero(secret_key, sizeof secret_key);
    updater::KeyId key_id;
    std::memcpy(key_id.data(), id.data(), key_id.size());
    const std::string id_text = updater::key_id_text(key_id);
    KeyPair pair;
    pair.public_file = fmt::format("untrusted comment: minisign public key {}\n{}\n", id_text, updater::to_base64(public_raw));
    pair.secret_file = fmt::format("untrusted comment: tumbleby update secret key {}\n{}\n", id_text, updater::to_base64(secret_raw));
    sodium_memzero(secret_raw.data(), secret_raw.size());
    return pair;
}

Result<std::string> sign(std::string_view secret_file, std::string_view data, std::string_view trusted_comment,
                         bool prehash) {
    if (sodium_init() < 0) return make_error("libsodium could not start");
    if (trusted_comment.find('\n') != std::string_view::npos) return make_error("a trusted comment is one line");
    auto raw = updater::from_base64(key_line(secret_file));
    // The decoded line must be 2 + 8 + 64 = 74 bytes; this check makes the fixed offsets below
    // valid.
    if (!raw || raw->size() != 2 + 8 + crypto_sign_SECRETKEYBYTES || raw->compare(0, 2, "Ed") != 0) {
        return make_error("not an update secret key");
    }
    // Points into raw, so raw must stay unchanged until the last signature is made.
    const auto* secret = reinterpret_cast<const unsigned char*>(raw->data() + 10);
    const std::string id = raw->substr(2, 8);

    std::string signature;
    if (prehash) {
        unsigned char hash[crypto_generichash_BYTES_MAX];
        crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
        signature = detached(secret, std::string_view(reinterpret_cast<const char*>(hash), sizeof hash));
    } else {
        signature = detached(secret, data);
    }
    // Covers the 64 raw signature bytes followed by the comment, so a comment can't be changed or
    // moved to another signature unnoticed.
    const std::string global = detached(secret, signature + std::string(trusted_comment));
    // Wipes the decoded key, which has to wait until both signatures exist.
    sodium_memzero(raw->data(), raw->size());
    // The tag tells a verifier whether the hash ("ED") or the data itself ("Ed") was signed.
    return fmt::format("untrusted comment: signature from tumbleby update secret key\n{}\ntrusted comment: {}\n{}\n",
                       updater::to_base64((prehash ? "ED" : "Ed") + id + signature), trusted_comment,
                       updater::to_base64(global));
}

}  // namespace tumbleby::update_sign
