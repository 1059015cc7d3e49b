/*
 * Sorts incoming link texts into three outcomes: a recognised target, a plain request to open the
 * library, or nothing. parse_deep_link decides whether there is a target, and the handler then
 * drops recent repeats before it queues window work on the blocking pool. Links from a second
 * launch pass through the argument filter first and then take the same path.
 */
#include "core/deep_links.h"

#include <algorithm>

#include "base/json/value.h"
#include "base/log.h"
#include "base/text.h"
#include "base/url/url.h"
#include "core/library_window.h"

namespace tumbleby {

namespace {

// Letter case matters here: "pink-cat" fits "add", "Pink-cat" does not. A "gif" id takes both
// cases but no hyphen, and needs 5 to 40 characters. An unknown kind never fits.
bool slug_fits(std::string_view kind, std::string_view slug) {
    const auto in = [](char c, std::string_view set) { return set.find(c) != std::string_view::npos; };
    constexpr std::string_view kLower = "abcdefghijklmnopqrstuvwxyz0123456789-";
    constexpr std::string_view kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    if (kind == "add" || kind == "scene") {
        return !slug.empty() && slug.size() <= 80 && std::ranges::all_of(slug, [&](char c) { return in(c, kLower); });
    }
    if (kind == "gif") {
        return slug.size() >= 5 && slug.size() <= 40 && std::ranges::all_of(slug, [&](char c) { return in(c, kAlnum); });
    }
    return false;
}

void open_deep_link(App& app, const DeepLinkTarget& target) {
    open_library_window(app);
    json::Value payload = json::Value::object();
    payload["kind"] = target.kind;
    payload["slug"] = target.slug;
    // "kind" sorts before "slug", so the generic writer keeps the documented key order.
    emit_to_library(app, "tumbleby://deep-link", payload.dump());
}

}  // namespace

bool is_deep_link_arg(std::string_view text) {
    return text.size() >= 11 && ascii_lower(text.substr(0, 11)) == "tumbleby://";
}

std::vector<std::string> filter_deep_link_args(const std::vector<std::string>& args) {
    std::vector<std::string> links;
    for (const auto& arg : args) {
        if (is_deep_link_arg(arg)) links.push_back(arg);
    }
    return links;
}

std::optional<DeepLinkTarget> parse_deep_link(std::string_view link) {
    auto parsed = url::parse(trim_white_space(link));
    if (!parsed || parsed->scheme() != "tumbleby" || !parsed->host_record()) return std::nullopt;
    DeepLinkTarget target;
    target.kind = ascii_lower(parsed->hostname());
    const std::string path = parsed->pathname();
    std::string_view slug = path;
    while (!slug.empty() && slug.front() == '/') slug.remove_prefix(1);
    while (!slug.empty() && slug.back() == '/') slug.remove_suffix(1);
    target.slug = std::string(slug);
    if (!slug_fits(target.kind, target.slug)) return std::nullopt;
    return target;
}

void handle_deep_links(App& app, std::vector<std::string> links) {
    for (const auto& link : links) {
        if (auto target = parse_deep_link(link)) {
            // Built from the parsed parts, so spellings that differ only in the kind's case or in
            // outer slashes count as the same link.
            const std::string key = target->kind + "/" + target->slug;
            if (app.recent_links.seen_recently(key, app.clock().monotonic_now())) continue;
            log("deep link {}/{}", target->kind, target->slug);
            // The target is copied into the task, since the loop's own object is gone by the time
            // the task may run.
            app.spawn_blocking([&app, target = *target] { open_deep_link(app, target); });
            continue;
        }
        if (link.size() < 9 || ascii_lower(link.substr(0, 9)) != "tumbleby:") continue;
        // Every link without a target shares this key, so two different ones within 2 s open the
        // library once. It has no slash and therefore cannot equal a target's key.
        if (app.recent_links.seen_recently("open", app.clock().monotonic_now())) continue;
        log("deep link {} → open library", link);
        app.spawn_blocking([&app] { open_library_window(app); });
    }
}

void on_second_instance(App& app, const std::vector<std::string>& args) {
    auto links = filter_deep_link_args(args);
    if (!links.empty()) {
        handle_deep_links(app, std::move(links));
        return;
    }
    app.spawn_blocking([&app] { open_library_window(app); });
}

}  // namespace tumbleby
