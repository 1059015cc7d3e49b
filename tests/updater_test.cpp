// The updater: minisign signatures, the archive unpacker's rules, the install layout, versions,
// and the update commands' state, events and progress over a scripted updater.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/fake_clock.h"
#include "base/runtime.h"
#include "core/app.h"
#include "core/library_window.h"
#include "platform/fake/desktop_services.h"
#include "platform/fake/platform.h"
#include "platform/fake/awareness.h"
#include "signer.h"
#include "stage/host.h"
#include "store/loading.h"
#include "support/tar_maker.h"
#include "support/temp_dir.h"
#include "updater/archive.h"
#include "updater/layout.h"
#include "updater/manifest.h"
#include "updater/minisign.h"
#include "updater/updates.h"
#include "updater/version.h"

namespace tumbleby {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using test_support::TarMaker;
using test_support::TempDir;

// ---- signatures --------------------------------------------------------------------------

// Line `index` of a signature file, replaced.
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
    // The text is cut at its newlines, so anything after the last newline is dropped and the
    // joined result ends in a newline again. A signature file has four lines, indexes 0 to 3:
    // untrusted comment, signature, trusted comment, global signature. An index past the end
    // throws from `at`.
    std::vector<std::string> lines;
    std::string rest = file;
    for (auto end = rest.find('\n'); end != std::string::npos; end = rest.find('\n')) {
        lines.push_back(rest.substr(0, end));
        rest.erase(0, end + 1);
    }
    lines.at(index) = line;
    std::string joined;
    for (const auto& l : lines) joined += l + "\n";
    return joined;
}

// Skips `index` newlines and cuts up to the next one. The line must exist: when a newline is not
// found, `npos + 1` wraps to 0 and the search starts again at the top of the file.
std::string line_of(const std::string& file, std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) start = file.find('\n', start) + 1;
    return file.substr(start, file.find('\n', start) - start);
}

// The signature line with its key id bytes taken from `id_source` (another signature line).
std::string with_key_id(const std::string& signature_line, const std::string& id_source) {
    // The decoded line starts with two algorithm bytes, then eight key id bytes, then the
    // signature itself. Swapping bytes 2 to 9 changes which key the line claims to come from and
    // leaves the signature as it was. Both arguments must be valid base64, since the decoded
    // values are used unchecked.
    std::string raw = *updater::from_base64(signature_line);
    const std::string ids = *updater::from_base64(id_source);
    raw.replace(2, 8, ids.substr(2, 8));
    return updater::to_base64(raw);
}

// Each case damages one part of a good signature and expects the refusal that belongs to that
// part, so the checks cannot hide behind one another. The pairs are generated anew on each run,
// which gives the two keys different ids and different secrets.
TEST(UpdateSignature, OnlyTheUpdateKeysSignatureOverTheseBytesAndTheirTrustedCommentPasses) {
    const auto ours = update_sign::generate_key_pair();
    const auto theirs = update_sign::generate_key_pair();
    const auto key = updater::parse_public_key(updater::to_base64(ours.public_file));  // the configured form
    ASSERT_TRUE(key) << key.error();
    const std::string data = "the release archive's bytes";
    // The last argument chooses the form: true signs the BLAKE2b hash of the data (algorithm bytes
    // "ED"), false signs the data itself ("Ed"). The verifier has to accept both.
    const std::string hashed = *update_sign::sign(ours.secret_file, data, "file:a.tar.gz", true);
    const std::string plain = *update_sign::sign(ours.secret_file, data, "file:a.tar.gz", false);
    const std::string foreign = *update_sign::sign(theirs.secret_file, data, "file:a.tar.gz", true);
    // One bit changes and the length stays 27 bytes, so a check of the length alone would not
    // notice it.
    std::string flipped = data;
    flipped[3] ^= 0x01;

    struct Case {
        const char* name;
        std::string signature;
        std::string data;
        std::string refusal;  // empty: verified
    };
    // The key id is only a label. A foreign signature relabelled with our id gets past the id
    // comparison and must then fail on the signature, while our own signature under a foreign id
    // is refused at the id. For the unknown algorithm, "RX" in place of the first two base64
    // characters keeps the byte 'E' and turns the second from 0x44 into 0x74. For three lines,
    // `rfind` starts before the final newline, so it finds the end of line three and the fourth
    // line falls away.
    const std::vector<Case> cases = {
        {"ED over the BLAKE2b hash", hashed, data, ""},
        {"Ed over the bytes", plain, data, ""},
        {"a flipped byte", hashed, flipped, "does not match the download"},
        {"a truncated download", hashed, data.substr(0, 10), "does not match the download"},
        {"another key", foreign, data, "not with the update key"},
        {"another key under our key id", with_line(foreign, 1, with_key_id(line_of(foreign, 1), line_of(hashed, 1))), data,
         "does not match the download"},
        {"a wrong key id", with_line(hashed, 1, with_key_id(line_of(hashed, 1), line_of(foreign, 1))), data,
         "not with the update key"},
        {"a changed trusted comment", with_line(hashed, 2, "trusted comment: file:b.tar.gz"), data,
         "trusted comment of the update signature is not signed"},
        {"a global signature of another key", with_line(hashed, 3, line_of(foreign, 3)), data,
         "trusted comment of the update signature is not signed"},
        {"an unknown algorithm", with_line(hashed, 1, "RX" + line_of(hashed, 1).substr(2)), data, "unknown algorithm"},
        {"three lines", hashed.substr(0, hashed.rfind('\n', hashed.size() - 2) + 1), data, "not a minisign signature"},
        {"not base64", with_line(hashed, 1, "***"), data, "not a minisign signature"},
    };
    for (const auto& c : cases) {
        const auto verified = updater::verify_signature(*key, c.signature, c.data);
        if (c.refusal.empty()) {
            ASSERT_TRUE(verified) << c.name << ": " << verified.error();
            // Success yields the signed comment's text, without the "trusted comment: " that
            // precedes it in the file.
            EXPECT_EQ(*verified, "file:a.tar.gz") << c.name;
        } else {
            ASSERT_FALSE(verified) << c.name;
            EXPECT_THAT(verified.error(), HasSubstr(c.refusal)) << c.name;
        }
    }
}

TEST(UpdateSignature, KeysAreReadInEachFormAndOnlyAsEd25519) {
    const auto pair = update_sign::generate_key_pair();
    const std::string key_line = line_of(pair.public_file, 1);
    for (const std::string& form : {pair.public_file, updater::to_base64(pair.public_file), key_line}) {
        EXPECT_TRUE(updater::parse_public_key(form)) << form;
    }
    // Only the second algorithm byte changes. Key id, key and length stay valid, so nothing but
    // the algorithm can be the cause of the refusal.
    std::string other_algorithm = *updater::from_base64(key_line);
    other_algorithm[1] = 'X';
    EXPECT_FALSE(updater::parse_public_key(updater::to_base64(other_algorithm)));
    EXPECT_FALSE(updater::parse_public_key("untrusted comment: x\nshort\n"));
    EXPECT_FALSE(updater::parse_public_key(""));
}

// ---- the unpacker ------------------------------------------------------------------------

TEST(UpdateArchive, AnOrdinaryTreeUnpacksWithItsExecutableBits) {
    TempDir dir;
    // The entries cover what a normal release may hold: names with and without a leading "./", and
    // links whose targets count from the link's own folder, so bin/up with "../share" stays in the
    // release. The 3000 bytes do not fill whole 512-byte tar blocks: five blocks take 2560, the
    // sixth holds 440 and 72 bytes of padding, which must not end up in the file.
    const std::string archive = TarMaker()
                                    .folder("tumbleby-1.0.0/")
                                    .file("tumbleby-1.0.0/bin/tumbleby", "#!/bin/sh\n", 04755)
                                    .file("./tumbleby-1.0.0/share/a.txt", std::string(3000, 'x'), 0666)
                                    .link("tumbleby-1.0.0/share/b.txt", "a.txt")
                                    .link("tumbleby-1.0.0/bin/up", "../share")
                                    .tar_gz();
    // The limits are, in order, the unpacked bytes, the number of entries, and the one top folder
    // that the entries must lie in.
    ASSERT_TRUE(updater::unpack_tar_gz(archive, dir.path(), {1ull << 30, 20000, "tumbleby-1.0.0"}));
    const fs::path tree = dir.path() / "tumbleby-1.0.0";
    struct stat info {};
    ASSERT_EQ(::stat((tree / "bin/tumbleby").c_str(), &info), 0);
    // The mask 07777 keeps the set-id and sticky bits in the comparison. With 0777 a surviving
    // 04000 would go unnoticed.
    EXPECT_EQ(info.st_mode & 07777, 0755u);  // executable, but never set-user-id
    ASSERT_EQ(::stat((tree / "share/a.txt").c_str(), &info), 0);
    // The archive asked for 0666; write permission for group and others does not survive
    // unpacking.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(test_support::read_text(tree / "share/b.txt"), std::string(3000, 'x'));
    EXPECT_EQ(fs::read_symlink(tree / "bin/up"), "../share");
}

TEST(UpdateArchive, EntriesThatLeaveTheFolderOrAreNotPlainFilesAreRefused) {
    struct Case {
        const char* name;
        TarMaker archive;
        std::string refusal;
    };
    // Some of these look harmless but are refused all the same. The link a/l names "." and a/l/f
    // would land inside the release as a/f, yet nothing may be written through a link. The link
    // a/up to "../b" stays inside the destination but leaves the release folder "a". The
    // characters given to `special` are tar type flags: '1' hard link, '3' character device, '4'
    // block device, '6' pipe, 'x' extended header.
    const std::vector<Case> cases = {
        {"an absolute path", TarMaker().file("/etc/evil", "x"), "leads out of it"},
        {"a .. component", TarMaker().file("a/../../evil", "x"), "leads out of it"},
        {"a bare ..", TarMaker().folder(".."), "leads out of it"},
        {"a link out by ..", TarMaker().link("a/out", "../../evil"), "link a/out leads out"},
        {"an absolute link", TarMaker().link("a/out", "/etc"), "link a/out leads out"},
        {"a file through a link", TarMaker().folder("a").link("a/l", ".").file("a/l/f", "x"), "writes through a/l"},
        {"a hard link", TarMaker().special("a/h", '1', "a/x"), "is a hard link"},
        {"a character device", TarMaker().special("a/tty", '3'), "is a device"},
        {"a block device", TarMaker().special("a/sda", '4'), "is a device"},
        {"a pipe", TarMaker().special("a/p", '6'), "is a pipe"},
        {"an extended header", TarMaker().special("a/x", 'x'), "unknown type"},
        {"an entry twice", TarMaker().file("a/f", "1").file("a/f", "2"), "holds a/f twice"},
        {"an entry beside the release folder", TarMaker().file("a/f", "1").file("b/f", "2"), "holds b/f outside a"},
        {"a link out of the release folder", TarMaker().link("a/up", "../b"), "link a/up leads out"},
    };
    for (const auto& c : cases) {
        TempDir outer;
        // The destination sits one level below the temporary folder, so an entry that climbs one
        // step too far lands in `outer`, where the listing below would show it.
        const fs::path destination = outer.path() / "into";
        fs::create_directory(destination);
        const auto unpacked = updater::unpack_tar_gz(c.archive.tar_gz(), destination, {1ull << 30, 20000, "a"});
        ASSERT_FALSE(unpacked) << c.name;
        EXPECT_THAT(unpacked.error(), HasSubstr(c.refusal)) << c.name;
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(outer.path())) beside.push_back(entry.path().filename());
        EXPECT_EQ(beside, std::vector<std::string>{"into"}) << c.name;  // nothing written outside
    }
}

// A link is judged by where the system would take it, through the links made before and after
// it, not by its text alone: "a/d/up" -> ".." is harmless, "a/esc" -> "d/up/.." then leads to
// the destination's own folder.
TEST(UpdateArchive, LinksAreJudgedByWhereTheyLeadThroughOtherLinks) {
    struct Case {
        const char* name;
        TarMaker archive;
        std::string refusal;  // empty: unpacks
    };
    // In the chain of three, a/x/y/one leads to a/x, so a/two ("x/y/one/..") leads to a and
    // a/three ("two/..") to the destination, outside the release; read as plain text, "two/.."
    // would have been a itself. In the second case a/esc reads as a/d until the later link a/d/up
    // turns it outward, and the refusal still names a/esc, so links cannot be judged once on
    // arrival and then forgotten. The loop never reaches a place and is refused too. The last
    // chain resolves to a/v1/bin and stays inside.
    const std::vector<Case> cases = {
        {"a link through an earlier one", TarMaker().link("a/d/up", "..").link("a/esc", "d/up/.."), "link a/esc leads out"},
        {"a link that a later one turns outward", TarMaker().link("a/esc", "d/up/..").link("a/d/up", ".."),
         "link a/esc leads out"},
        {"a chain of three", TarMaker().link("a/x/y/one", "..").link("a/two", "x/y/one/..").link("a/three", "two/.."),
         "link a/three leads out"},
        {"links in a loop", TarMaker().link("a/p", "q").link("a/q", "p/x"), "leads out"},
        {"a chain that stays inside", TarMaker().folder("a/v1/bin").link("a/cur", "v1").link("a/bin", "cur/bin/../bin"),
         ""},
    };
    for (const auto& c : cases) {
        TempDir outer;
        const fs::path destination = outer.path() / "into";
        fs::create_directory(destination);
        const auto unpacked = updater::unpack_tar_gz(c.archive.tar_gz(), destination, {1ull << 30, 20000, "a"});
        // For the good chain it is enough that it unpacks; the `continue` skips the refusal
        // checks, which would read an error that does not exist.
        if (c.refusal.empty()) {
            ASSERT_TRUE(unpacked) << c.name << ": " << unpacked.error();
            continue;
        }
        ASSERT_FALSE(unpacked) << c.name;
        EXPECT_THAT(unpacked.error(), HasSubstr(c.refusal)) << c.name;
    }
}

TEST(UpdateArchive, DamagedTruncatedOrOversizedArchivesAreRefused) {
    // The file inside holds 100000 bytes, so the limit of 99999 used below is short by exactly
    // one. The limit counts unpacked bytes: a run of one letter compresses to far less than that.
    const std::string good = TarMaker().file("a/f", std::string(100000, 'y')).tar_gz();
    std::string damaged = good;
    // A changed byte in the middle may break the compressed stream or just decode to other data;
    // gzip's closing checksum catches the second kind.
    damaged[damaged.size() / 2] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
        updater::UnpackLimits limits;
        std::string refusal;
    };
    // The "not tar" bytes are valid gzip around two full 512-byte blocks that hold no tar header,
    // so unpacking succeeds and the tar reader has to refuse. In the last case the second entry is
    // the one that exceeds the limit of 1.
    const std::vector<Case> cases = {
        {"not gzip", "plain text", {}, "damaged or truncated"},
        {"truncated", good.substr(0, good.size() / 2), {}, "truncated"},
        {"damaged", damaged, {}, "damaged"},
        {"not tar", TarMaker::gzip(std::string(1024, 'z')), {}, "not a tar archive"},
        {"too many bytes", good, {99999, 20000, ""}, "too many bytes"},
        {"too many entries", TarMaker().file("a", "").file("b", "").tar_gz(), {1ull << 30, 1, ""}, "too many entries"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto unpacked = updater::unpack_tar_gz(c.bytes, dir.path(), c.limits);
        ASSERT_FALSE(unpacked) << c.name;
        EXPECT_THAT(unpacked.error(), HasSubstr(c.refusal)) << c.name;
    }
}

// ---- the install layout ------------------------------------------------------------------

// <root>/versions/<version>/bin/tumbleby with `current` naming it.
fs::path make_install(const fs::path& root, const std::string& version) {
    // `root` must not yet have a `current`, because creating the link throws when the name is
    // taken. The answer is the program's real path below versions, not the one through `current`.
    fs::create_directories(root / "versions" / version / "bin");
    test_support::write_text(root / "versions" / version / "bin/tumbleby", "#!/bin/sh\n");
    fs::permissions(root / "versions" / version / "bin/tumbleby", fs::perms::owner_all);
    // Replaces the modes with 0700 whatever the umask gave. An install whose folders others may
    // write is refused, so without this the good case would depend on the machine running the
    // tests.
    fs::permissions(root, fs::perms::owner_all);
    fs::permissions(root / "versions", fs::perms::owner_all);
    // The target is relative, so the system resolves it from `root`, and the install keeps working
    // if the whole folder is moved.
    fs::create_directory_symlink("versions/" + version, root / "current");
    return root / "versions" / version / "bin/tumbleby";
}

TEST(InstallLayout, OnlyAPrivatePerUserInstallWhoseCurrentNamesTheRunningVersionIsReplaceable) {
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path& root)> prepare;  // answers the executable
        std::string refusal;                                    // empty: replaceable
    };
    // Each `prepare` builds its tree in a fresh root and answers the path the program would be
    // running from. The refused installs start from a complete one and spoil a single thing, so
    // the refusal can be tied to it.
    const std::vector<Case> cases = {
        {"a per-user install", [](const fs::path& root) { return make_install(root, "1.0.0"); }, ""},
        {"a system-wide program", [](const fs::path&) { return fs::path("/usr/bin/tumbleby"); }, "not a per-user install"},
        {"a build folder",
         [](const fs::path& root) {
             test_support::write_text(root / "build/tumbleby", "");
             return root / "build/tumbleby";
         },
         "not a per-user install"},
        {"current names another version",
         [](const fs::path& root) {
             const fs::path program = make_install(root, "1.0.0");
             fs::create_directories(root / "versions/0.9.0/bin");
             // `remove` takes away the link itself and leaves versions/1.0.0 alone. The program
             // still runs from 1.0.0 while `current` now names 0.9.0, which exists, so the link is
             // not merely dangling.
             fs::remove(root / "current");
             fs::create_directory_symlink("versions/0.9.0", root / "current");
             return program;
         },
         "does not name the running version"},
        {"current is a folder",
         [](const fs::path& root) {
             const fs::path program = make_install(root, "1.0.0");
             fs::remove(root / "current");
             fs::create_directory(root / "current");
             return program;
         },
         "is not a link"},
        {"others may write the versions",
         [](const fs::path& root) {
             const fs::path program = make_install(root, "1.0.0");
             // Sets 0777 on the versions folder only. Whoever can write there could swap a
             // release, even though the root stays private.
             fs::permissions(root / "versions", fs::perms::all);
             return program;
         },
         "others may write"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const fs::path root = dir.path() / "tumbleby";
        fs::create_directory(root);
        const auto layout = updater::find_install_layout(c.prepare(root));
        if (c.refusal.empty()) {
            ASSERT_TRUE(layout) << c.name << ": " << layout.error();
            // The launcher path goes through `current` and not through the version, so it stays
            // the same across updates and starts whichever version the link names.
            EXPECT_EQ(layout->launcher(), root / "current/bin/tumbleby");
        } else {
            ASSERT_FALSE(layout) << c.name;
            EXPECT_THAT(layout.error(), HasSubstr(c.refusal)) << c.name;
        }
    }
}

TEST(InstallLayout, AReleaseUnpacksBesideTheRunningOneAndCurrentMovesInOneStep) {
    TempDir dir;
    const fs::path root = dir.path() / "tumbleby";
    fs::create_directory(root);
    // From here on 1.0.0 counts as the running version, which staging must never remove.
    const auto layout = updater::find_install_layout(make_install(root, "1.0.0"));
    ASSERT_TRUE(layout);
    fs::create_directories(root / "versions/0.9.0");                 // an old one
    fs::create_directories(root / "versions/.incoming-abc/junk");    // left by an attempt that died

    // This archive is sound and has the right top folder but holds no bin/tumbleby. The next one
    // holds it with mode 0644, so it could not be started. Both must be refused before `current`
    // is touched.
    const std::string no_program = TarMaker().file("tumbleby-1.0.1/share/readme", "x").tar_gz();
    const auto refused = updater::stage_release(*layout, "1.0.1", no_program);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), HasSubstr("holds no program tumbleby-1.0.1/bin/tumbleby"));
    const std::string not_executable = TarMaker().file("tumbleby-1.0.1/bin/tumbleby", "x", 0644).tar_gz();
    EXPECT_FALSE(updater::stage_release(*layout, "1.0.1", not_executable));

    // After two refused attempts the old 0.9.0, the abandoned .incoming-abc and whatever the
    // attempts unpacked are all gone, so failures do not pile up on disk.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(root / "versions")) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"1.0.0"});  // only the running version stays
    EXPECT_EQ(fs::read_symlink(root / "current"), "versions/1.0.0");

    // Staging and switching are two calls: the new release is complete on disk before `current`
    // names it, so the link never leads to a half-written version.
    ASSERT_TRUE(updater::stage_release(*layout, "1.0.1", TarMaker().file("tumbleby-1.0.1/bin/tumbleby", "new", 0755).tar_gz()));
    EXPECT_EQ(fs::read_symlink(root / "current"), "versions/1.0.0");  // staged, not switched
    ASSERT_TRUE(updater::switch_current(*layout, "1.0.1"));
    EXPECT_EQ(fs::read_symlink(root / "current"), "versions/1.0.1");
    // `launcher()` was worked out before the switch, yet it now reads the new program, because its
    // path goes through the link.
    EXPECT_EQ(test_support::read_text(layout->launcher()), "new");
    EXPECT_TRUE(fs::exists(root / "versions/1.0.0/bin/tumbleby"));  // the running program stays until it ends
    EXPECT_FALSE(fs::exists(root / ".current-next"));
}

TEST(UpdateVersion, VersionsCompareByNumberAndOnlyPlainTriplesRead) {
    EXPECT_LT(*updater::parse_version("0.3.16"), *updater::parse_version("0.3.17"));
    // As text "0.3.9" sorts after "0.3.10"; compared by number, 9 is less than 10. A text
    // comparison would hide the tenth patch of a series.
    EXPECT_LT(*updater::parse_version("0.3.9"), *updater::parse_version("0.3.10"));
    EXPECT_LT(*updater::parse_version("0.9.99"), *updater::parse_version("1.0.0"));
    EXPECT_EQ(*updater::parse_version("1.2.3"), *updater::parse_version("1.2.3"));
    // Signs, spaces, prefixes, suffixes and empty parts are refused rather than skipped. The part
    // 1234567890 would fit a 32-bit integer and is refused all the same.
    for (const char* bad : {"", "1.2", "1.2.3.4", "1.2.3-beta", "v1.2.3", "1..3", "-1.2.3", "1.2.+3", "1234567890.0.0", " 1.2.3"}) {
        EXPECT_EQ(updater::parse_version(bad), std::nullopt) << bad;
    }
}

TEST(UpdateManifest, AnAnswerNeedsANewerVersionAnHttpsLinkAndASignature) {
    // The manifest carries the whole signature file wrapped in base64; `read_manifest` unwraps it,
    // as the check on `read->signature` below shows.
    const std::string signature = updater::to_base64("untrusted comment: x\n");
    // `notes` is pasted in as raw JSON, so a caller passes its own quotes for text, and can pass
    // null or 42 to try other types. The other arguments are put between quotes.
    const auto manifest = [&](std::string version, std::string url, std::string notes = "null") {
        return "{\"version\":\"" + version + "\",\"url\":\"" + url + "\",\"notes\":" + notes + ",\"signature\":\"" +
               signature + "\",\"pub_date\":\"2026-12-01T00:00:00Z\"}";
    };
    const auto read = updater::read_manifest(manifest("0.3.17", "https://files.example/t.tar.gz", "\"Fixes\""), "0.3.16");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->version, "0.3.17");
    EXPECT_EQ(read->notes, "Fixes");
    EXPECT_EQ(read->signature, "untrusted comment: x\n");

    struct Case {
        std::string body;
        std::string refusal;
    };
    // An equal version is refused just like an older one, which keeps a service that repeats the
    // running version from causing an endless reinstall. The links must be https, and a local file
    // does not pass either. The two raw bodies lack a signature or hold one that does not decode.
    // An empty body and a JSON array get the same answer, since neither is an object.
    const std::vector<Case> cases = {
        {manifest("0.3.16", "https://f/t.tar.gz"), "not newer than the running 0.3.16"},
        {manifest("0.3.15", "https://f/t.tar.gz"), "not newer than the running 0.3.16"},
        {manifest("0.4", "https://f/t.tar.gz"), "not major.minor.patch"},
        {manifest("0.3.17", "http://f/t.tar.gz"), "archive link must use https"},
        {manifest("0.3.17", "file:///tmp/t.tar.gz"), "archive link must use https"},
        {manifest("0.3.17", "not a link"), "not a URL"},
        {manifest("0.3.17", "https://f/t.tar.gz", "42"), "notes are not text"},
        {R"({"version":"0.3.17","url":"https://f/t.tar.gz"})", "lacks its version, url or signature"},
        {R"({"version":"0.3.17","url":"https://f/t.tar.gz","signature":"!!"})", "not base64"},
        {"[]", "not a JSON object"},
        {"", "not a JSON object"},
    };
    for (const auto& c : cases) {
        const auto refused = updater::read_manifest(c.body, "0.3.16");
        ASSERT_FALSE(refused) << c.body;
        EXPECT_THAT(refused.error(), HasSubstr(c.refusal)) << c.body;
    }
}

// ---- the commands over a scripted updater -----------------------------------------------

struct Script {
    // One Script is shared by the test, the updater and the updates it finds, which may run on
    // different threads. The mutex covers them, except that `pieces` is read without it during a
    // download and so must be set before the install starts.
    std::mutex mutex;
    std::deque<Result<std::optional<std::string>>> checks;  // a version, none, or a failure
    // While set, it is the reason why this copy is updated by something else.
    std::optional<std::string> managed;
    // What a download reports, in order: the size of each piece and the announced total, or none
    // when the total is unknown.
    std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>> pieces;
    Status install_result;
    int check_calls = 0;
    int restarts = 0;
    std::vector<updater::CheckRequest> requests;
    // While set, an install waits in its download until the test opens the gate.
    bool gated = false;
    bool downloading = false;
    // Signals both ways: the download announces that it has started, and the test announces that
    // the gate is open.
    std::condition_variable changed;
};

class ScriptedUpdate final : public updater::FoundUpdate {
public:
    ScriptedUpdate(Script& script, std::string version) : script(script), found(std::move(version)) {}
    std::string version() const override { return found; }
    std::optional<std::string> notes() const override { return "notes of " + found; }
    Status download_and_install(const updater::ProgressCallback& progress) override {
        {
            // Waiting releases the mutex, so the test can see `downloading` and later clear
            // `gated`. When no gate is set the condition already holds and the wait returns at
            // once.
            std::unique_lock lock(script.mutex);
            script.downloading = true;
            script.changed.notify_all();
            script.changed.wait(lock, [&] { return !script.gated; });
        }
        // Runs without the mutex, because the callback enters the update code, which must not be
        // called with the script locked.
        for (const auto& [piece, total] : script.pieces) progress(piece, total);
        std::lock_guard lock(script.mutex);
        return script.install_result;
    }

private:
    Script& script;
    std::string found;
};

class ScriptedUpdater final : public updater::UpdaterBackend {
public:
    explicit ScriptedUpdater(Script& script) : script(script) {}
    Result<std::unique_ptr<updater::FoundUpdate>> check(const updater::CheckRequest& request) override {
        std::lock_guard lock(script.mutex);
        // Counted and recorded before an answer is looked for, so a check that nobody scripted
        // still shows up in `check_calls`.
        ++script.check_calls;
        script.requests.push_back(request);
        // An unexpected check fails with its own message instead of reading from an empty queue,
        // which would be undefined.
        if (script.checks.empty()) return make_error("no answer scripted");
        auto answer = std::move(script.checks.front());
        script.checks.pop_front();
        // An answer has three outcomes: a failure is passed on, an empty optional becomes a null
        // pointer, meaning that no update was found, and a version becomes an update to install.
        if (!answer) return std::move(answer).take_error();
        if (!*answer) return std::unique_ptr<updater::FoundUpdate>();
        return std::unique_ptr<updater::FoundUpdate>(std::make_unique<ScriptedUpdate>(script, **answer));
    }
    std::optional<std::string> managed_elsewhere() const override {
        std::lock_guard lock(script.mutex);
        return script.managed;
    }
    void restart() override {
        std::lock_guard lock(script.mutex);
        // Only counts. A real restart ends the process, but here the call returns, so tests can
        // look at the state that is left behind.
        ++script.restarts;
    }

private:
    Script& script;
};

struct Commands {
    // One task thread: tasks run in the order they were started.
    Commands() : runtime(clock, RuntimeOptions{1, 4}), app(desktop_of(platform, services), runtime) {
        // The stores live in the temporary folder, and 0.3.16 plays the running version. The Core
        // has to be managed before `core_state` below can reach it.
        auto loaded = store::init_storage(dir.path(), "0.3.16", clock, &services.credentials());
        app.manage(std::make_shared<Core>(std::move(loaded), clock.monotonic_now()));
        // The base address ends in a slash on purpose: the endpoint recorded by the checks must
        // still have a single one before "api".
        app.updates = std::make_shared<updater::Updates>(std::make_unique<ScriptedUpdater>(script), "https://api.example/");
        core_state(app).lock_state()->settings.locale = "en";
        // `events()` reads what was sent to the window "library", so that window has to exist.
        EXPECT_TRUE(platform.windows().create(library_window_spec()));
    }
    // Members are destroyed in reverse order, `script` first and `runtime` after `app`. Stopping
    // the runtime here keeps a task still running from using a script or app that is already gone.
    ~Commands() { runtime.shutdown(); }

    // Answers are used up in the order they were added, one per check.
    void answer(Result<std::optional<std::string>> check) {
        std::lock_guard lock(script.mutex);
        script.checks.push_back(std::move(check));
    }
    // Returns a copy taken under the lock, so a test can compare it later without holding the
    // state.
    UpdateState state() { return core_state(app).lock_state()->update; }
    // The update events sent so far, read back, and forgotten.
    std::vector<UpdateState> events() {
        std::vector<UpdateState> states;
        // Other events to the window are skipped. A payload that cannot be read fails the test but
        // does not stop the loop.
        for (const auto& event : platform.fake_transport_ref().emitted_to("library")) {
            if (event.name != "tumbleby://update") continue;
            auto read = json::read_text<UpdateState>(event.payload);
            EXPECT_TRUE(read) << event.payload;
            if (read) states.push_back(*read);
        }
        platform.fake_transport_ref().clear_emitted();
        return states;
    }
    std::vector<std::optional<double>> progress_events() {
        std::vector<std::optional<double>> progress;
        // Goes through `events()`, so it empties the record as well: a second call in a row
        // answers nothing.
        for (const auto& state : events()) progress.push_back(state.progress);
        return progress;
    }
    // Runs `work` and answers what it logged.
    template <typename Work>
    std::string logged(Work work) {
        ::testing::internal::CaptureStderr();
        work();
        return ::testing::internal::GetCapturedStderr();
    }

    TempDir dir;
    FakeClock clock;
    platform::fake::FakePlatform platform;
    platform::fake::FakeDesktopServices services;
    Runtime runtime;
    App app;
    Script script;
};

const std::string kCheckFailedEn = "Couldn't check for updates. Check your internet connection and try again in a bit.";
const std::string kInstallFailedEn = "Couldn't install the update. Check your internet connection and try again in a bit.";

TEST(UpdateMessages, OnlyTheExactLocaleEnSelectsEnglish) {
    using updater::UpdateFailure;
    EXPECT_EQ(updater::update_error_text(UpdateFailure::check, "en"), kCheckFailedEn);
    EXPECT_EQ(updater::update_error_text(UpdateFailure::install, "en"), kInstallFailedEn);
    // "en-US" and "EN" look like English but get the Turkish text, as do the empty and the unknown
    // locale: the comparison is exact and Turkish is the fallback.
    for (const char* locale : {"tr", "en-US", "EN", "", "de"}) {
        EXPECT_EQ(updater::update_error_text(UpdateFailure::check, locale),
                  "Güncellemeler denetlenemedi. İnternet bağlantını kontrol edip biraz sonra tekrar dene.")
            << locale;
        EXPECT_EQ(updater::update_error_text(UpdateFailure::install, locale),
                  "Güncelleme yüklenemedi. İnternet bağlantını kontrol edip biraz sonra tekrar dene.")
            << locale;
    }
    // Both trailing slashes go, and the placeholders in double braces stay in the address
    // unfilled.
    EXPECT_EQ(updater::update_endpoint("https://api.example//"),
              "https://api.example/api/v1/updates/{{target}}-{{arch}}/{{current_version}}");
}

TEST(UpdateCheck, AFoundUpdateIsShownAndANewCheckWithoutOneClearsIt) {
    Commands f;
    f.answer(std::optional<std::string>("0.3.17"));
    const std::string log = f.logged([&] {
        const UpdateState answered = updater::run_update_check(f.app, true);
        EXPECT_EQ(answered, (UpdateState{true, "0.3.17", "notes of 0.3.17", std::nullopt, std::nullopt, false}));
    });
    EXPECT_THAT(log, HasSubstr("update available: 0.3.17"));
    // One event, equal to the stored state: the window and the state must not drift apart, and a
    // check sends no intermediate steps.
    EXPECT_EQ(f.events(), std::vector<UpdateState>{f.state()});
    ASSERT_EQ(f.script.requests.size(), 1u);
    const auto& request = f.script.requests[0];
    EXPECT_EQ(request.endpoint, "https://api.example/api/v1/updates/{{target}}-{{arch}}/{{current_version}}");
    EXPECT_EQ(request.timeout, 20s);
    ASSERT_EQ(request.headers.size(), 1u);
    EXPECT_EQ(request.headers[0].name, "x-tumbleby-locale");
    EXPECT_EQ(request.headers[0].value, "en");

    // An empty optional is a successful check that found nothing. It clears the update found
    // before, and does so even for a check that is not interactive (`false`): only failures are
    // kept quiet there.
    f.answer(std::optional<std::string>());
    EXPECT_EQ(updater::run_update_check(f.app, false), UpdateState{});
    EXPECT_EQ(f.events(), std::vector<UpdateState>{UpdateState{}});
    EXPECT_FALSE(f.app.updates->has_pending());
}

TEST(UpdateCheck, AnInteractiveFailureIsShownInTheLocaleAndABackgroundOneOnlyLogged) {
    Commands f;
    // Puts a found update in place first, so that the failures below have something they could
    // wrongly erase. The following `events()` call throws away what this check sent.
    f.answer(std::optional<std::string>("0.3.17"));
    (void)updater::run_update_check(f.app, true);
    f.events();

    f.answer(make_error("connection refused"));
    const std::string background = f.logged([&] { updater::background_update_check(f.app); });
    EXPECT_THAT(background, HasSubstr("background update check failed: connection refused"));
    EXPECT_EQ(f.state().error, std::nullopt);
    EXPECT_TRUE(f.events().empty());

    // The background failure came under "en"; switching to "en-US" now also shows that the locale
    // is read at the time of the check and that it selects Turkish.
    core_state(f.app).lock_state()->settings.locale = "en-US";
    f.answer(make_error("connection refused"));
    const std::string interactive = f.logged([&] {
        const UpdateState answered = updater::run_update_check(f.app, true);
        EXPECT_EQ(answered.error, "Güncellemeler denetlenemedi. İnternet bağlantını kontrol edip biraz sonra tekrar dene.");
        EXPECT_TRUE(answered.available);  // what was found before stays
        EXPECT_EQ(answered.version, "0.3.17");
    });
    EXPECT_THAT(interactive, HasSubstr("update check failed: connection refused"));
    EXPECT_EQ(f.events(), std::vector<UpdateState>{f.state()});
    EXPECT_TRUE(f.app.updates->has_pending());  // a failed check leaves the slot as it was
}

TEST(UpdateCheck, WithoutAnUpdaterEveryCheckFails) {
    Commands f;
    f.app.updates.reset();
    EXPECT_EQ(updater::run_update_check(f.app, true).error, kCheckFailedEn);
    // With no updater there is nothing pending, so the install starts with a check, and the error
    // is the check's text, not the one for installs.
    EXPECT_EQ(updater::install_update(f.app).error(), kCheckFailedEn);
}

TEST(UpdateInstall, WithNothingPendingItChecksFirstAndFailsWithWhatTheCheckFound) {
    Commands f;
    // The two failures are told apart: a check that finds nothing gives its own message, while a
    // check that fails passes on the check's error text. Neither gets as far as a download.
    f.answer(std::optional<std::string>());
    EXPECT_EQ(updater::install_update(f.app).error(), "No update available");
    f.answer(make_error("timed out"));
    EXPECT_EQ(updater::install_update(f.app).error(), kCheckFailedEn);
    EXPECT_EQ(f.script.check_calls, 2);
    // Both early returns must release the flag. If it stayed set, each later install would be
    // refused as already running.
    EXPECT_FALSE(f.app.updates->installing.load());
    EXPECT_EQ(f.script.restarts, 0);
}

TEST(UpdateInstall, StoresAreWrittenBeforeTheDownloadAndProgressRisesByWholePercents) {
    using Pieces = std::vector<std::pair<std::size_t, std::optional<std::uint64_t>>>;
    struct Case {
        const char* name;
        Pieces pieces;
        std::vector<std::optional<double>> progress;  // of the events, in order
    };
    Pieces fine;
    // Each piece is 3 of 1200 bytes, a quarter of a percent, so four pieces make one whole percent
    // and the 400 pieces should give far fewer events than pieces.
    for (int i = 0; i < 400; ++i) fine.push_back({3, 1200});
    // The first 0 is sent when the install starts. The loop's own 0 comes from the first piece,
    // 0.25 rounded down; then 1 to 100 follow once each, and the empty value at the end clears the
    // progress. That makes 103 events for 400 pieces.
    std::vector<std::optional<double>> every_percent{0.0};
    for (int percent = 0; percent <= 100; ++percent) every_percent.push_back(percent);
    every_percent.push_back(std::nullopt);
    // With an unknown total the first piece reports 0 and the later ones add nothing new. Twice
    // 900 of 1000 would be 180 percent and is held at 100. A total of 0 would divide by zero;
    // taken as 1, ten bytes give 100.
    const std::vector<Case> cases = {
        {"five pieces of a known total", {{200, 1000}, {200, 1000}, {200, 1000}, {200, 1000}, {200, 1000}},
         {0.0, 20.0, 40.0, 60.0, 80.0, 100.0, std::nullopt}},
        {"small pieces: each whole percent once", fine, every_percent},
        {"an unknown total: only the first 0", {{500, std::nullopt}, {500, std::nullopt}, {500, std::nullopt}},
         {0.0, 0.0, std::nullopt}},
        {"more than announced stays at 100", {{900, 1000}, {900, 1000}}, {0.0, 90.0, 100.0, std::nullopt}},
        {"a total of 0 counts as 1", {{10, 0}}, {0.0, 100.0, std::nullopt}},
    };
    for (const auto& c : cases) {
        Commands f;
        f.script.pieces = c.pieces;
        f.answer(std::optional<std::string>("0.3.17"));
        (void)updater::run_update_check(f.app, true);
        // Drops the event of the check, so that `progress_events()` below sees the install alone.
        f.events();
        // Nothing else in this test writes the settings, so finding 47 in settings.json afterwards
        // shows that the install saved the stores itself. Otherwise the restart would lose unsaved
        // changes.
        core_state(f.app).lock_state()->settings.fps_cap = 47;  // changed, no save asked for
        const std::string log = f.logged([&] { EXPECT_TRUE(updater::install_update(f.app)) << c.name; });
        EXPECT_EQ(f.progress_events(), c.progress) << c.name;
        EXPECT_THAT(log, HasSubstr("update installed, restarting")) << c.name;
        EXPECT_EQ(f.script.restarts, 1) << c.name;
        EXPECT_THAT(test_support::read_text(f.dir.path() / "settings.json"), HasSubstr("47")) << c.name;
        EXPECT_TRUE(f.app.updates->installing.load()) << c.name;  // until the restart ends the process
    }
}

TEST(UpdateInstall, AFailedInstallIsShownAndTheNextOneChecksAfresh) {
    Commands f;
    f.answer(std::optional<std::string>("0.3.17"));
    (void)updater::run_update_check(f.app, true);
    f.events();
    f.script.install_result = make_error("the update signature does not match the download");
    // The user gets the general text, and the precise cause goes to the log alone.
    const std::string log = f.logged([&] { EXPECT_EQ(updater::install_update(f.app).error(), kInstallFailedEn); });
    EXPECT_THAT(log, HasSubstr("update install failed: the update signature does not match the download"));
    const UpdateState after = f.state();
    EXPECT_EQ(after.error, kInstallFailedEn);
    EXPECT_EQ(after.progress, std::nullopt);
    EXPECT_EQ(f.events().back(), after);
    EXPECT_FALSE(f.app.updates->installing.load());
    // The failed update is not kept for a second try. The next install has to ask again and may
    // find a newer release, as it does below with 0.3.18.
    EXPECT_FALSE(f.app.updates->has_pending());
    EXPECT_EQ(f.script.restarts, 0);

    f.script.install_result = {};
    f.answer(std::optional<std::string>("0.3.18"));
    EXPECT_TRUE(updater::install_update(f.app));
    // One check at the start of the test and one made by the second install.
    EXPECT_EQ(f.script.check_calls, 2);
    EXPECT_EQ(f.script.restarts, 1);
}

TEST(UpdateInstall, ASecondInstallWhileOneRunsIsRefusedAndAChecksChangesNothing) {
    Commands f;
    f.answer(std::optional<std::string>("0.3.17"));
    (void)updater::run_update_check(f.app, true);
    // Set before the thread starts, so the download is sure to find the gate closed.
    f.script.gated = true;
    auto first = std::async(std::launch::async, [&] { return updater::install_update(f.app); });
    {
        std::unique_lock lock(f.script.mutex);
        // Once `downloading` is set the first install has claimed its turn. Without this wait the
        // second call could get there first and the test would depend on thread timing.
        f.script.changed.wait(lock, [&] { return f.script.downloading; });
    }
    auto second = std::async(std::launch::async, [&] { return updater::install_update(f.app); });
    EXPECT_EQ(second.get().error(), "Update already installing");
    const UpdateState during = f.state();
    // A check during an install answers the current state and leaves it alone. No further answer
    // is scripted, so a check that did ask would come back with an error and differ from `during`.
    EXPECT_EQ(updater::run_update_check(f.app, true), during);
    EXPECT_EQ(f.script.check_calls, 1);  // neither asked the service
    {
        // The flag changes under the mutex. Without it, the change and the notification could fall
        // between the waiter's test and its sleep, and the download would never wake.
        std::lock_guard lock(f.script.mutex);
        f.script.gated = false;
    }
    f.script.changed.notify_all();
    EXPECT_TRUE(first.get());
    EXPECT_EQ(f.script.restarts, 1);
}

TEST(UpdateInstall, ACopyThatIsNotAPerUserInstallChecksNothingAndInstallsNothing) {
    Commands f;
    f.script.managed = "/usr/bin/tumbleby is not a per-user install";
    const std::string log = f.logged([&] {
        const UpdateState answered = updater::run_update_check(f.app, true);
        EXPECT_FALSE(answered.available);
        EXPECT_TRUE(answered.store);  // updates come from the system
        // Being updated by the system is not a failure, so no error is shown; the reason goes to
        // the log.
        EXPECT_EQ(answered.error, std::nullopt);
    });
    EXPECT_THAT(log, HasSubstr("updates come from the system: /usr/bin/tumbleby is not a per-user install"));
    EXPECT_EQ(updater::install_update(f.app).error(), "Updates for this copy of Tumbleby come from the system");
    // Neither the check nor the install may ask the service: a release offered to this copy could
    // not be installed anyway.
    EXPECT_EQ(f.script.check_calls, 0);
    EXPECT_FALSE(f.app.updates->installing.load());
}

TEST(UpdateSchedule, TheHousekeepingLoopChecksOnItsTwentiethPassOnlyWhileAutoUpdateIsOn) {
    for (const bool auto_update : {true, false}) {
        Commands f;
        platform::fake::FakeDesktop desktop;
        auto host = stage::install_stage_host(f.app, desktop.awareness());
        // The host calls the check through this job, so the test connects it by hand before the
        // first pass.
        host->jobs.background_update_check = updater::background_update_check;
        core_state(f.app).lock_state()->settings.auto_update = auto_update;
        // Scripted for both runs. With auto update off it must stay unused, which the counter
        // shows.
        f.answer(std::optional<std::string>("0.3.17"));
        const auto pass = [&] {
            // The fake clock moves one second per pass, and `wait_idle` lets started tasks finish.
            // Without it the counter could be read before a check on the task thread had run.
            f.clock.advance(1s);
            host->tick_pass();
            ASSERT_TRUE(f.app.wait_idle(5s));  // after whatever the pass started
        };
        // Nineteen passes must not check even with auto update on; the next one is the twentieth
        // and does. Testing both sides pins the exact pass.
        for (int i = 0; i < 19; ++i) pass();
        EXPECT_EQ(f.script.check_calls, 0);
        pass();
        EXPECT_EQ(f.script.check_calls, auto_update ? 1 : 0) << auto_update;
        EXPECT_EQ(f.state().available, auto_update);
    }
}

}  // namespace
}  // namespace tumbleby
