// The update service's answer at the update endpoint:
//
//   204 No Content                       no update
//   200 {"version": "0.3.17",            an update: a newer version than the running one,
//        "notes": "…" or null,           its release notes,
//        "url": "https://…/….tar.gz",    where its release archive is (https only),
//        "signature": "…"}               base64 of the archive's minisign signature file
//
// Other members are ignored; any other status, or a 200 that does not read so, is a failed check.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace tumbleby::updater {

struct Manifest {
    std::string version;
    std::optional<std::string> notes;
    std::string url;
    std::string signature;  // the signature file's text, decoded
};

// The manifest of a 200 answer, judged against the running version: refused when the version
// is not newer, the link is not https, or a member is missing or of the wrong type.
Result<Manifest> read_manifest(std::string_view body, std::string_view running_version);

}  // namespace tumbleby::updater
