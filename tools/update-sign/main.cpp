// update-sign: key pairs and signatures for release archives.
//   update-sign keygen DIR              writes DIR/update.pub and DIR/update.key (0600) and
//                                       prints the public key in the configured form (base64)
//   update-sign sign KEY FILE [COMMENT] writes FILE.minisig, prehashed, with COMMENT trusted
//   update-sign verify PUB FILE         checks FILE.minisig
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "signer.h"
#include "updater/minisign.h"

namespace {

using namespace tumbleby;

// An unopenable path gives nullopt, while an empty file gives an empty string, so callers can tell
// the two apart. Binary mode keeps the bytes exactly as stored, which matters because signatures
// cover them.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the file or replaces its old contents. A short write counts as failure and isn't
// retried.
bool write_file(const std::string& path, const std::string& text, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::fchmod(fd, mode);
    // The close comes first in the condition so that the descriptor is released even when the
    // write failed.
    return ::close(fd) == 0 && written;
}

int fail(const std::string& message) {
    std::cerr << "update-sign: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With no arguments the command is empty, matches no branch and ends at the usage message, as
    // does a wrong argument count.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3) {
        const std::filesystem::path dir = argv[2];
        const auto pair = update_sign::generate_key_pair();
        // An empty public_file is how generate_key_pair reports failure.
        if (pair.public_file.empty()) return fail("could not make a key pair");
        // The secret key goes first: if that write fails, no public key is written.
        if (!write_file(dir / "update.key", pair.secret_file, 0600) || !write_file(dir / "update.pub", pair.public_file, 0644)) {
            return fail("could not write the key files");
        }
        // Encodes the whole text of update.pub, comment line included, so decoding the printed
        // value gives back that file's contents.
        std::cout << updater::to_base64(pair.public_file) << "\n";
        return 0;
    }
    if (command == "sign" && (argc == 4 || argc == 5)) {
        const auto secret = read_file(argv[2]);
        const auto data = read_file(argv[3]);
        if (!secret || !data) return fail("could not read the key or the file");
        const std::string name = std::filesystem::path(argv[3]).filename().string();
        // For dist/app.tar.gz the default comment is "file:app.tar.gz", without the directory,
        // while the signature still lands next to the archive as dist/app.tar.gz.minisig.
        const std::string comment = argc == 5 ? argv[4] : "file:" + name;
        auto signature = update_sign::sign(*secret, *data, comment);
        if (!signature) return fail(signature.error());
        if (!write_file(std::string(argv[3]) + ".minisig", *signature, 0644)) return fail("could not write the signature");
        return 0;
    }
    if (command == "verify" && argc == 4) {
        const auto key_text = read_file(argv[2]);
        const auto data = read_file(argv[3]);
        const auto signature = read_file(std::string(argv[3]) + ".minisig");
        if (!key_text || !data || !signature) return fail("could not read the key, the file or its signature");
        auto key = updater::parse_public_key(*key_text);
        if (!key) return fail(key.error());
        // On success the result holds the trusted comment, which is printed below; on failure it
        // holds the error text.
        auto trusted = updater::verify_signature(*key, *signature, *data);
        if (!trusted) return fail(trusted.error());
        std::cout << "signature verified; trusted comment: " << *trusted << "\n";
        return 0;
    }
    return fail("usage: update-sign keygen DIR | sign KEY FILE [COMMENT] | verify PUB FILE");
}
