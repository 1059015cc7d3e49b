// Hands the social features their places in the program: the tick loop's pal visits and
// friends' birthdays, the stage windows' labels, and the answer to a birthday prompt.
#pragma once

#include <memory>

#include "core/app.h"
#include "stage/host.h"

namespace tumbleby::pals {

// `host` may be null (no desktop to follow): then only the answer to a prompt is wired.
void connect_pals(App& app, const std::shared_ptr<stage::StageHost>& host);

}  // namespace tumbleby::pals
