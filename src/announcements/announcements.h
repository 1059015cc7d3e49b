// Announcements from the web service: the fetch at start and every three hours, the list in
// the state snapshot, now and then a character's bubble (at most one every 20 hours), and the
// user's answer with its call to action.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/app.h"
#include "stage/host.h"

namespace tumbleby::announcements {

// Replaces the list with the service's answer; a failed request changes nothing. Nothing is
// asked while the `announcements` setting is off.
void refresh_announcements(App& app);

// The housekeeping loop's bubble step (every 60th pass once the session is two minutes old).
void announcement_bubble(App& app);

// "open" or "dismiss" ("invalid action" otherwise) from the window with `window_label`: the
// library's home banner, or a stage's bubble. Runs the body on the caller's thread.
Status announcement_action(App& app, const std::string& id, const std::string& action, std::string_view window_label);
void announcement_action_body(App& app, const std::string& id, const std::string& action, std::string_view via);

// Hands a URL to the desktop's opener; false when it is not a URL or the opener refuses.
bool open_url(App& app, std::string_view text);

// The start-up fetch, and the housekeeping loop's fetch and bubble steps.
void connect_announcements(App& app, const std::shared_ptr<stage::StageHost>& host);

}  // namespace tumbleby::announcements
