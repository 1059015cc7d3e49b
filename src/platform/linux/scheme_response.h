// Answers to requests on our own URL schemes.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tumbleby::platform::linux_desktop {

using ResponseHeaders = std::vector<std::pair<std::string, std::string>>;

// Finishes `request` with `status`, a body taken over as `bytes`, and the headers.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, std::string_view content_type, std::string bytes,
                       const ResponseHeaders& headers);

// Finishes `request` with a stream of `length` bytes (taken over).
void finish_with_stream(WebKitURISchemeRequest* request, int status, std::string_view content_type, GInputStream* stream,
                        gint64 length, const ResponseHeaders& headers);

}  // namespace tumbleby::platform::linux_desktop
