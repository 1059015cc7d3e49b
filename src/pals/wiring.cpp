/*
 * Sets the birthday answer on the app before the null check, so it is wired even without a stage
 * host.
 */
#include "pals/wiring.h"

#include "pals/friends_birthdays.h"
#include "pals/visits.h"

namespace tumbleby::pals {

void connect_pals(App& app, const std::shared_ptr<stage::StageHost>& host) {
    app.neighbours.wish_friend = accept_birthday_prompt;
    if (!host) return;
    host->jobs.handle_pal_visit = handle_pal_visit;
    host->jobs.friend_birthdays = friend_birthdays_step;
}

}  // namespace tumbleby::pals
