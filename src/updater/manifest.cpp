/*
 * Turns the body of an update answer into a Manifest, returning an error at the first test that
 * fails. The tests run from the JSON's shape through the version comparison to the notes, the link
 * and the signature, so an offer that is not newer is refused before its link is parsed. The
 * signature is only decoded from base64 here and is not compared with any archive.
 */
#include "updater/manifest.h"

#include <fmt/format.h>

#include "base/json/json.h"
#include "base/url/url.h"
#include "updater/minisign.h"
#include "updater/version.h"

namespace tumbleby::updater {

Result<Manifest> read_manifest(std::string_view body, std::string_view running_version) {
    auto parsed = json::parse_value(body);
    if (!parsed || !parsed.value().is_object()) return make_error("the update answer is not a JSON object");
    const json::Value& answer = parsed.value();
    // Gives null both for a missing member and for one that is not a string. The pointers lead
    // into `parsed`, which has to outlive them.
    const auto text = [&](const char* name) -> const std::string* {
        const auto found = answer.find(name);
        return found != answer.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
    };
    Manifest manifest;
    const std::string* version = text("version");
    const std::string* link = text("url");
    const std::string* signature = text("signature");
    if (version == nullptr || link == nullptr || signature == nullptr) {
        return make_error("the update answer lacks its version, url or signature");
    }
    const auto offered = parse_version(*version);
    if (!offered) return make_error(fmt::format("the update version {} is not major.minor.patch", *version));
    const auto running = parse_version(running_version);
    // With 0.3.16 running, 0.3.17 passes and 0.3.16 is refused. A running version that does not
    // parse ends here too.
    if (!running || *offered <= *running) {
        return make_error(fmt::format("the update {} is not newer than the running {}", *version, running_version));
    }
    manifest.version = *version;
    if (const auto notes = answer.find("notes"); notes != answer.end() && !notes->is_null()) {
        if (!notes->is_string()) return make_error("the update notes are not text");
        manifest.notes = notes->get<std::string>();
    }
    const auto archive = url::parse(*link);
    if (!archive) return make_error("the update archive link is not a URL");
    if (archive->scheme() != "https") return make_error("the update archive link must use https");
    manifest.url = archive->href();
    auto decoded = from_base64(*signature);
    if (!decoded) return make_error("the update signature is not base64");
    manifest.signature = std::move(*decoded);
    return manifest;
}

}  // namespace tumbleby::updater
