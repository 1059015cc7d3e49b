// Our app scheme: the embedded pages, each with the Content-Security-Policy header.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/page_settings.h"

namespace tumbleby::platform::linux_desktop {

void serve_page(WebKitURISchemeRequest* request, const PageSource& pages, const PolicyHeaders& policies);

// The embedded table as a page source.
PageSource embedded_pages();

}  // namespace tumbleby::platform::linux_desktop
