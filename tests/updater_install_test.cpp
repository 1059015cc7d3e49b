// The direct flavour's updater against the fake web service: the update answer, the download,
// the signature check with a key pair made here, and the switch of a per-user install in a
// temporary folder. Whatever is refused leaves the installed version as it was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "signer.h"
#include "support/online_fixture.h"
#include "support/tar_maker.h"
#include "updater/direct_updater.h"
#include "updater/minisign.h"
#include "updater/updates.h"
#include "core/library_window.h"

namespace tumbleby {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using test_support::TarMaker;

const std::string kCheckFailedEn = "Couldn't check for updates. Check your internet connection and try again in a bit.";
const std::string kInstallFailedEn = "Couldn't install the update. Check your internet connection and try again in a bit.";

// A per-user install of 0.3.16 and an updater for it that reaches the fake service.
struct Install : test_support::OnlineFixture {
    Install() {
        root = dir.path() / "tumbleby";
        fs::create_directories(root / "versions/0.3.16/bin");
        fs::permissions(root, fs::perms::owner_all);
        fs::permissions(root / "versions", fs::perms::owner_all);
        test_support::write_text(root / "versions/0.3.16/bin/tumbleby", "#!/bin/sh\necho 0.3.16\n");
        fs::permissions(root / "versions/0.3.16/bin/tumbleby", fs::perms::owner_all);
        fs::create_directory_symlink("versions/0.3.16", root / "current");

        updater::DirectUpdaterOptions options;
        options.http = app.http.get();
        options.public_key = updater::to_base64(keys.public_file);
        options.running_version = "0.3.16";
        options.arch = "x86_64";
        options.executable = root / "versions/0.3.16/bin/tumbleby";
        options.restart = [this](const fs::path& program) { restarted_as.push_back(program); };
        app.updates = std::make_shared<updater::Updates>(updater::make_direct_updater(std::move(options)),
                                                         service->origin());
        core().lock_state()->settings.locale = "en";
        EXPECT_TRUE(platform.windows().create(library_window_spec()));
    }

    // Offers `version` at the update endpoint with the archive at /files/<name>.
    void offer(const std::string& version, const std::string& archive, const std::string& signature,
               std::string link = {}) {
        if (link.empty()) link = service->url("/files/update.tar.gz", "files");
        service->add_route({{"path", "/api/v1/updates/linux-x86_64/0.3.16"},
                            {"body",
                             {{"version", version}, {"notes", "Faster pals"}, {"url", link},
                              {"signature", updater::to_base64(signature)}}}});
        service->add_route({{"path", "/files/update.tar.gz"}, {"bodyBase64", updater::to_base64(archive)}});
    }

    static std::string release(const std::string& version, std::size_t padding = 0) {
        std::string noise;
        std::uint32_t seed = 7;
        for (std::size_t i = 0; i < padding; ++i) noise += static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
        return TarMaker()
            .folder("tumbleby-" + version + "/")
            .file("tumbleby-" + version + "/bin/tumbleby", "#!/bin/sh\necho " + version + "\n", 0755)
            .file("tumbleby-" + version + "/share/tumbleby/noise", noise)
            .tar_gz();
    }

    std::string sign(const std::string& data, const update_sign::KeyPair& with) {
        return *update_sign::sign(with.secret_file, data, "file:update.tar.gz");
    }

    std::vector<std::string> installed_versions() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / "versions")) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<UpdateState> update_events() {
        std::vector<UpdateState> states;
        for (const auto& event : platform.fake_transport_ref().emitted_to("library")) {
            if (event.name == "tumbleby://update") states.push_back(*json::read_text<UpdateState>(event.payload));
        }
        return states;
    }

    update_sign::KeyPair keys = update_sign::generate_key_pair();
    fs::path root;
    std::vector<fs::path> restarted_as;
};

TEST(DirectUpdate, ASignedNewerReleaseIsDownloadedWithProgressInstalledBesideAndSwitchedTo) {
    Install f;
    const std::string archive = Install::release("0.3.17", 600000);
    f.offer("0.3.17", archive, f.sign(archive, f.keys));
    const UpdateState found = updater::run_update_check(f.app, true);
    EXPECT_EQ(found, (UpdateState{true, "0.3.17", "Faster pals", std::nullopt, std::nullopt, false}));
    const auto asked = f.service->requests("/api/v1/updates/linux-x86_64/0.3.16");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]["headers"]["x-tumbleby-locale"], "en");

    ASSERT_TRUE(updater::install_update(f.app));
    EXPECT_EQ(fs::read_symlink(f.root / "current"), "versions/0.3.17");
    EXPECT_EQ(test_support::read_text(f.root / "current/bin/tumbleby"), "#!/bin/sh\necho 0.3.17\n");
    EXPECT_EQ(f.installed_versions(), (std::vector<std::string>{"0.3.16", "0.3.17"}));
    EXPECT_EQ(f.restarted_as, std::vector<fs::path>{f.root / "current/bin/tumbleby"});

    std::vector<double> progress;
    for (const auto& state : f.update_events()) {
        if (state.progress) progress.push_back(*state.progress);
    }
    ASSERT_GE(progress.size(), 3u);  // the download came in several pieces
    EXPECT_EQ(progress.front(), 0.0);
    EXPECT_EQ(progress.back(), 100.0);
    for (std::size_t i = 2; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    EXPECT_EQ(f.update_events().back().progress, std::nullopt);
}

TEST(DirectUpdate, EveryFlawInTheAnswerOrTheDownloadIsRefusedAndTheInstalledVersionStays) {
    struct Case {
        const char* name;
        // Scripts the service; answers nothing.
        std::function<void(Install&)> offer;
        std::string message;  // what install_update fails with
        std::string logged;   // the reason in the log
    };
    const auto good = Install::release("0.3.17");
    const std::vector<Case> cases = {
        {"a flipped byte in the archive",
         [&](Install& f) {
             std::string flipped = good;
             flipped[flipped.size() / 2] ^= 0x20;
             f.offer("0.3.17", flipped, f.sign(good, f.keys));
         },
         kInstallFailedEn, "update install failed: the update signature does not match the download"},
        {"a signature from another key",
         [&](Install& f) { f.offer("0.3.17", good, f.sign(good, update_sign::generate_key_pair())); }, kInstallFailedEn,
         "not with the update key"},
        {"a wrong key id",
         [&](Install& f) {
             std::string signature = f.sign(good, f.keys);
             const auto start = signature.find('\n') + 1;
             std::string raw = *updater::from_base64(signature.substr(start, signature.find('\n', start) - start));
             raw[5] ^= 0x01;
             signature.replace(start, signature.find('\n', start) - start, updater::to_base64(raw));
             f.offer("0.3.17", good, signature);
         },
         kInstallFailedEn, "not with the update key"},
        {"a bad trusted-comment signature",
         [&](Install& f) {
             std::string signature = f.sign(good, f.keys);
             signature.replace(signature.find("file:update"), 11, "file:UPDATE");
             f.offer("0.3.17", good, signature);
         },
         kInstallFailedEn, "trusted comment of the update signature is not signed"},
        {"a truncated download",
         [&](Install& f) { f.offer("0.3.17", good.substr(0, good.size() - 40), f.sign(good, f.keys)); }, kInstallFailedEn,
         "the update signature does not match the download"},
        {"an older version",
         [&](Install& f) {
             const auto old = Install::release("0.3.15");
             f.offer("0.3.15", old, f.sign(old, f.keys));
         },
         kCheckFailedEn, "update check failed: the update 0.3.15 is not newer than the running 0.3.16"},
        {"the same version",
         [&](Install& f) {
             const auto same = Install::release("0.3.16");
             f.offer("0.3.16", same, f.sign(same, f.keys));
         },
         kCheckFailedEn, "not newer than the running 0.3.16"},
        {"an old signed release offered as new",
         [&](Install& f) {
             const auto old = Install::release("0.3.15");
             f.offer("0.3.17", old, f.sign(old, f.keys));
         },
         kInstallFailedEn, "holds tumbleby-0.3.15 outside tumbleby-0.3.17"},
        {"an http:// archive link",
         [&](Install& f) {
             f.offer("0.3.17", good, f.sign(good, f.keys),
                     "http://files.tumbleby.test:" + std::to_string(f.service->port()) + "/files/update.tar.gz");
         },
         kCheckFailedEn, "update check failed: the update archive link must use https"},
        {"an archive that is not there",
         [&](Install& f) {
             f.offer("0.3.17", good, f.sign(good, f.keys), f.service->url("/files/missing.tar.gz", "files"));
         },
         kInstallFailedEn, "download answered 404"},
        {"a signed archive with a link out",
         [&](Install& f) {
             const auto evil = TarMaker()
                                   .file("tumbleby-0.3.17/bin/tumbleby", "x", 0755)
                                   .link("tumbleby-0.3.17/share/out", "../../../../..")
                                   .tar_gz();
             f.offer("0.3.17", evil, f.sign(evil, f.keys));
         },
         kInstallFailedEn, "leads out of it"},
        {"a server error",
         [&](Install& f) { f.service->add_route({{"path", "/api/v1/updates/linux-x86_64/0.3.16"}, {"status", 503}}); },
         kCheckFailedEn, "update check failed: the update service answered 503"},
    };
    for (const auto& c : cases) {
        Install f;
        c.offer(f);
        ::testing::internal::CaptureStderr();
        const Status installed = updater::install_update(f.app);
        const std::string log = ::testing::internal::GetCapturedStderr();
        ASSERT_FALSE(installed) << c.name;
        EXPECT_EQ(installed.error(), c.message) << c.name;
        EXPECT_THAT(log, HasSubstr(c.logged)) << c.name;
        EXPECT_EQ(fs::read_symlink(f.root / "current"), "versions/0.3.16") << c.name;
        EXPECT_EQ(f.installed_versions(), std::vector<std::string>{"0.3.16"}) << c.name;
        EXPECT_EQ(test_support::read_text(f.root / "versions/0.3.16/bin/tumbleby"), "#!/bin/sh\necho 0.3.16\n") << c.name;
        EXPECT_TRUE(f.restarted_as.empty()) << c.name;
        EXPECT_FALSE(f.app.updates->installing.load()) << c.name;
    }
}

TEST(DirectUpdate, NoUpdateIsA204AndACopyOutsideTheLayoutAsksNothing) {
    Install f;
    f.service->add_route({{"path", "/api/v1/updates/linux-x86_64/0.3.16"}, {"status", 204}});
    EXPECT_EQ(updater::run_update_check(f.app, true), UpdateState{});
    EXPECT_EQ(updater::install_update(f.app).error(), "No update available");

    fs::remove(f.root / "current");
    fs::create_directory_symlink("versions/0.3.15", f.root / "current");
    const std::size_t asked = f.requests_to("/api/v1/updates/linux-x86_64/0.3.16");
    EXPECT_TRUE(updater::run_update_check(f.app, true).store);
    EXPECT_EQ(f.requests_to("/api/v1/updates/linux-x86_64/0.3.16"), asked);
}

}  // namespace
}  // namespace tumbleby
