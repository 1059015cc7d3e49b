// The asset scheme: local files below the allowed folders, with byte ranges so video plays.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/asset_scope.h"

namespace tumbleby::platform::linux_desktop {

// `page_origin` ("tumbleby-app://localhost") may read the answers from script.
void serve_asset(WebKitURISchemeRequest* request, const AssetScope& scope, const std::string& page_origin);

}  // namespace tumbleby::platform::linux_desktop
