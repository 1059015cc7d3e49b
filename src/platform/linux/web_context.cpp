/*
 * Builds the one WebKit context behind the views, answers the page and asset schemes registered on
 * it, and creates each view with settings prepared once. The constructor does the lasting work in
 * order: policies, storage, context, schemes, rendering choice, process environment and the two
 * settings objects, which `new_view` then only picks from. Scheme callbacks get the WebContext
 * back as user data and pass requests on to `serve_page` or `serve_asset`. The asset scope can be
 * replaced while requests run, so both sides take `scope_mutex` for it.
 */
#include "platform/linux/web_context.h"

#include <cstdlib>

#include "base/log.h"
#include "platform/linux/asset_scheme.h"
#include "platform/linux/page_scheme.h"
#include "platform/linux/rendering_mode.h"
#include "platform/linux/web_process_environment.h"

namespace tumbleby::platform::linux_desktop {

WebContext::WebContext(const PageSettings& settings)
    : page_settings(settings), policies{policy_header(settings.content_policy), {}}, page_origin(settings.app_scheme + "://localhost") {
    if (!page_settings.pages) page_settings.pages = embedded_pages();
    for (const auto& [path, policy] : page_settings.page_policies) policies.by_path.emplace_back(path, policy_header(policy));
    const std::string data_dir = page_settings.website_data_dir.native();
    const std::string cache_dir = page_settings.website_cache_dir.native();
    // An empty path becomes null, which leaves WebKit its default directory. The two strings are
    // named locals because their `c_str()` pointers must stay valid through this call.
    data_manager = WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER,
        "base-data-directory", data_dir.empty() ? nullptr : data_dir.c_str(),
        "base-cache-directory", cache_dir.empty() ? nullptr : cache_dir.c_str(), nullptr));
    context = webkit_web_context_new_with_website_data_manager(data_manager);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    // WebKit keeps the bare `this` for both schemes, with no destroy notice, so this object must
    // stay at its address while requests can arrive.
    webkit_web_context_register_uri_scheme(context, page_settings.app_scheme.c_str(), &WebContext::on_page_request, this, nullptr);
    webkit_web_context_register_uri_scheme(context, page_settings.asset_scheme.c_str(), &WebContext::on_asset_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const std::string* scheme : {&page_settings.app_scheme, &page_settings.asset_scheme}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme->c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme->c_str());
    }

    rendering = choose_rendering(machine_rendering_facts());
    if (rendering.warning) log("{}", *rendering.warning);
    log("{}", rendering.log_line);
    prepare_web_process_environment(rendering);
    // Each settings object is shared by the views created with it: changing one later changes all
    // of those views.
    transparent_settings = new_view_settings(rendering.stages);
    opaque_settings = new_view_settings(rendering.library);
}

// The caller owns the returned reference; the destructor drops it.
WebKitSettings* WebContext::new_view_settings(ViewDrawing drawing) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // WebKit counts composited frames when WEBKIT_SHOW_FPS is set and reports the count as a
    // console message: let it reach the program's output, where benchmarks read it.
    if (std::getenv("WEBKIT_SHOW_FPS") != nullptr) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    // A missing feature is only logged, and the settings are still returned for use.
    if (!apply_view_drawing(settings, drawing)) {
        log("rendering: this WebKit lacks a feature of {}: those views draw without it", drawing_name(drawing));
    }
    return settings;
}

WebContext::~WebContext() {
    g_clear_object(&transparent_settings);
    g_clear_object(&opaque_settings);
    g_clear_object(&context);
    g_clear_object(&data_manager);
}

WebKitWebView* WebContext::new_view(WebKitUserContentManager* content, bool shared_process, bool transparent) {
    WebKitSettings* view_settings = transparent ? transparent_settings : opaque_settings;
    GObject* view = nullptr;
    // The first shared view finds the list empty, takes the other branch and becomes the anchor.
    // With A, B and C alive, forgetting A leaves B in front, so the next view joins the same
    // process through B.
    if (shared_process && !shared_views.empty()) {
        // A related view lives in the web process (and context) of the view it names.
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", shared_views.front(), "user-content-manager",
                                     content, "settings", view_settings, nullptr));
    } else {
        view = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                     "settings", view_settings, nullptr));
    }
    // The list holds no reference: `forget_view` must run when a view goes, or a later view would
    // be related to a dead one.
    if (shared_process) shared_views.push_back(WEBKIT_WEB_VIEW(view));
    const ViewDrawing drawing = transparent ? rendering.stages : rendering.library;
    const char* drawing_script = drawing == ViewDrawing::accelerated_damage ? "window.__TUMBLEBY_DAMAGE_DRAWING__ = true;"
                                 : drawing == ViewDrawing::non_accelerated ? "window.__TUMBLEBY_PAINTED_DRAWING__ = true;"
                                                                            : nullptr;
    if (drawing_script != nullptr) {
        const std::string ours = page_origin + "/*";
        const char* allow_list[] = {ours.c_str(), nullptr};
        WebKitUserScript* script = webkit_user_script_new(drawing_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    heap_trim.soon();
    return WEBKIT_WEB_VIEW(view);
}

void WebContext::forget_view(WebKitWebView* view) {
    // Does nothing for a view that was not shared, so callers need not check.
    std::erase(shared_views, view);
    heap_trim.soon();
}

void WebContext::on_page_request(WebKitURISchemeRequest* request, void* self) {
    auto* web = static_cast<WebContext*>(self);
    serve_page(request, web->page_settings.pages, web->policies);
}

void WebContext::allow_local_folders(std::vector<std::filesystem::path> folders) {
    AssetScope scope(std::move(folders));
    // Replaces the earlier folders rather than adding to them; a request that already copied the
    // old scope finishes with it.
    std::lock_guard lock(scope_mutex);
    page_settings.asset_scope = std::move(scope);
}

void WebContext::on_asset_request(WebKitURISchemeRequest* request, void* self) {
    auto* web = static_cast<WebContext*>(self);
    // Copied under the lock and used outside it, so serving a file never holds up
    // `allow_local_folders`.
    AssetScope scope;
    {
        std::lock_guard lock(web->scope_mutex);
        scope = web->page_settings.asset_scope;
    }
    serve_asset(request, scope, web->page_origin);
}

}  // namespace tumbleby::platform::linux_desktop
