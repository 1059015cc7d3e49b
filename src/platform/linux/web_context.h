// The one web context every web view shares: browser storage kept between runs in one
// website-data manager, our two schemes, (for stage views) one shared web process, and how
// views draw (chosen once, at start: platform/rendering.h).
#pragma once

#include <webkit2/webkit2.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/heap_trim.h"
#include "platform/page_settings.h"
#include "platform/pages.h"
#include "platform/rendering.h"

namespace tumbleby::platform::linux_desktop {

class WebContext final : public Pages {
public:
    explicit WebContext(const PageSettings& settings);
    ~WebContext() override;
    WebContext(const WebContext&) = delete;
    WebContext& operator=(const WebContext&) = delete;

    // A new web view with its own user-content manager (so a message names its window).
    // Views created with `shared_process` join the web process of the first such view.
    // A `transparent` view draws the way the stages do (the way sound for transparent pages),
    // an opaque one the way the library does. A view that draws with damage tracking tells
    // its pages so (`window.__TUMBLEBY_DAMAGE_DRAWING__`): the stage page then keeps every
    // frame whole, which costs a measurement per frame that other drawings do without. One
    // painted without GL says that (`window.__TUMBLEBY_PAINTED_DRAWING__`): whole-window
    // animations step less often where each of their frames is painted in software.
    WebKitWebView* new_view(WebKitUserContentManager* content, bool shared_process, bool transparent);
    // Main thread: a view is gone (it may have been the process anchor).
    void forget_view(WebKitWebView* view);

    void allow_local_folders(std::vector<std::filesystem::path> folders) override;

    const PageSettings& settings() const { return page_settings; }
    WebKitWebContext* get() const { return context; }

private:
    static void on_page_request(WebKitURISchemeRequest* request, void* self);
    static void on_asset_request(WebKitURISchemeRequest* request, void* self);
    static WebKitSettings* new_view_settings(ViewDrawing drawing);

    PageSettings page_settings;
    mutable std::mutex scope_mutex;  // guards page_settings.asset_scope
    PolicyHeaders policies;
    std::string page_origin;
    WebKitWebsiteDataManager* data_manager = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitSettings* transparent_settings = nullptr;
    WebKitSettings* opaque_settings = nullptr;
    RenderingChoice rendering;
    std::vector<WebKitWebView*> shared_views;  // live views of the shared web process
    HeapTrim heap_trim{10};                     // after views come and go, and their pages load
};

}  // namespace tumbleby::platform::linux_desktop
