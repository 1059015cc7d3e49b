/*
 * Asks the update service for a release and turns its answer into an object that can download and
 * install it. The updater and the updates it hands out share one unchanging set of options with
 * the parsed key, so an update stays usable after its updater is gone. The HTTP client is a bare
 * pointer and must outlive them both. An install checks the layout, key and client, then
 * downloads, verifies, unpacks and switches `current` last. Restarting is a separate call for
 * after that.
 */
#include "updater/direct_updater.h"

#include <sys/utsname.h>

#include <fmt/format.h>

#include <system_error>

#include "updater/layout.h"
#include "updater/manifest.h"

namespace tumbleby::updater {

namespace {

// The search resumes behind the inserted text, so a value that itself contains a placeholder is
// not expanded again. `from` must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

struct Shared {
    DirectUpdaterOptions options;
    // Holds either the key or the reason it could not be parsed, which check and install then
    // report.
    Result<PublicKey> key = make_error("no key");
};

class DirectUpdate final : public FoundUpdate {
public:
    DirectUpdate(std::shared_ptr<const Shared> shared, Manifest manifest)
        : shared(std::move(shared)), manifest(std::move(manifest)) {}

    std::string version() const override { return manifest.version; }
    std::optional<std::string> notes() const override { return manifest.notes; }

    Status download_and_install(const ProgressCallback& progress) override {
        const DirectUpdaterOptions& options = shared->options;
        // Looked up afresh and before the download, so a copy that cannot be replaced fails
        // without fetching anything.
        auto layout = find_install_layout(options.executable);
        if (!layout) return std::move(layout).take_error();
        if (!shared->key) return make_error(shared->key.error());
        if (options.http == nullptr) return make_error("no HTTP client");

        auto request = net::get(manifest.url, options.download_timeout);
        request.max_body_bytes = options.max_archive_bytes;
        // Progress covers the download alone; verifying and unpacking report nothing.
        request.on_body_piece = progress;
        auto response = options.http->send(std::move(request));
        if (!response) return make_error(fmt::format("download failed: {}", response.error()));
        if (response->status != 200) return make_error(fmt::format("download answered {}", response->status));

        // Nothing is unpacked before the signature checks out.
        auto trusted = verify_signature(*shared->key, manifest.signature, response->body);
        if (!trusted) return std::move(trusted).take_error();
        if (auto staged = stage_release(*layout, manifest.version, response->body); !staged) return staged;
        // If this fails, the unpacked version stays unused beside the running one, and the next
        // stage_release clears it away.
        return switch_current(*layout, manifest.version);
    }

private:
    std::shared_ptr<const Shared> shared;
    Manifest manifest;
};

class DirectUpdater final : public UpdaterBackend {
public:
    explicit DirectUpdater(DirectUpdaterOptions options) {
        auto made = std::make_shared<Shared>();
        // The key is parsed before the options are moved from; the other order would read a
        // moved-from string.
        made->key = parse_public_key(options.public_key);
        made->options = std::move(options);
        shared = std::move(made);
    }

    Result<std::unique_ptr<FoundUpdate>> check(const CheckRequest& check) override {
        const DirectUpdaterOptions& options = shared->options;
        if (options.http == nullptr) return make_error("no HTTP client");
        // The key is needed only at install, but without it no update is offered that could not be
        // verified.
        if (!shared->key) return make_error(shared->key.error());
        std::string endpoint = check.endpoint;
        replace_all(endpoint, "{{target}}", options.target);
        replace_all(endpoint, "{{arch}}", options.arch);
        replace_all(endpoint, "{{current_version}}", options.running_version);
        auto request = net::get(std::move(endpoint), check.timeout);
        for (const net::Header& header : check.headers) request.headers.push_back(header);
        auto response = options.http->send(std::move(request));
        if (!response) return make_error(response.error());
        // 204 is the service's way of saying there is no update, so it is a success with a null
        // pointer.
        if (response->status == 204) return std::unique_ptr<FoundUpdate>();
        if (response->status != 200) return make_error(fmt::format("the update service answered {}", response->status));
        auto manifest = read_manifest(response->body, options.running_version);
        if (!manifest) return std::move(manifest).take_error();
        return std::unique_ptr<FoundUpdate>(std::make_unique<DirectUpdate>(shared, std::move(*manifest)));
    }

    std::optional<std::string> managed_elsewhere() const override {
        // The reason shown is find_install_layout's own error text.
        auto layout = find_install_layout(shared->options.executable);
        if (layout) return std::nullopt;
        return layout.error();
    }

    // By now `current` names the new version, so the layout is read off the path alone.
    void restart() override {
        const std::filesystem::path& executable = shared->options.executable;
        // Four steps up from root/versions/1.2/bin/tumbleby pass bin, 1.2 and versions and reach
        // root. find_install_layout would refuse here, as it wants `current` to name the running
        // version. `running` stays empty because launcher() uses only the root.
        const InstallLayout layout{executable.parent_path().parent_path().parent_path().parent_path(), {}};
        if (shared->options.restart) shared->options.restart(layout.launcher());
    }

private:
    std::shared_ptr<const Shared> shared;
};

}  // namespace

std::unique_ptr<UpdaterBackend> make_direct_updater(DirectUpdaterOptions options) {
    return std::make_unique<DirectUpdater>(std::move(options));
}

std::filesystem::path running_executable() {
    std::error_code error;
    // On failure the path is empty, which find_install_layout then reports as not a per-user
    // install.
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::string machine_arch() {
    struct utsname names {};
    if (::uname(&names) != 0) return "unknown";
    return names.machine;
}

}  // namespace tumbleby::updater
