/*
 * Answers page requests by turning the path into bytes and a MIME type through a page source, then
 * handing them to finish_with_bytes. The embedded source looks the path up in the built-in table
 * and decompresses the entry on each request. A refused address, an unknown path and an entry that
 * fails to decompress all end as the same 404.
 */
#include "platform/linux/page_scheme.h"

#include "base/log.h"
#include "platform/admission.h"
#include "platform/linux/scheme_response.h"
#include "web_assets/web_assets.h"

namespace tumbleby::platform::linux_desktop {

PageSource embedded_pages() {
    return [](std::string_view path) -> std::optional<ServedPage> {
        const auto entry = web_assets::find(path);
        if (!entry) return std::nullopt;
        auto bytes = web_assets::decompress(*entry);
        // The reason goes to the log only; the page sees a plain "not found".
        if (!bytes) {
            log("{}", bytes.error());
            return std::nullopt;
        }
        return ServedPage{std::string(entry->mime_type), std::move(*bytes)};
    };
}

void serve_page(WebKitURISchemeRequest* request, const PageSource& pages, const PolicyHeaders& policies) {
    const char* scheme = webkit_uri_scheme_request_get_scheme(request);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Built before the lookup so that the 404 carries the policy too; a null path is looked up as
    // an empty one.
    const ResponseHeaders headers{{"Content-Security-Policy", policies.for_path(path != nullptr ? path : "")},
                                  {"X-Content-Type-Options", "nosniff"}};
    std::optional<ServedPage> page;
    // Only <scheme>://localhost/ serves pages: one origin for all of them.
    if (scheme != nullptr && uri != nullptr && path != nullptr && pages && is_app_page_uri(uri, scheme)) page = pages(path);
    if (!page) {
        finish_with_bytes(request, 404, "text/plain; charset=utf-8", "not found", headers);
        return;
    }
    finish_with_bytes(request, 200, page->mime_type, std::move(page->bytes), headers);
}

}  // namespace tumbleby::platform::linux_desktop
