/*
 * Keeps a sliding minute of reload times per label; a label that exceeds the limit is refused from
 * then on, until forget() clears it.
 */
#include "stage/page_recovery.h"

namespace tumbleby::stage {

bool PageRecovery::allow_reload(const std::string& label, MonoTime now) {
    if (given_up.contains(label)) return false;
    auto& recent = reloads[label];
    while (!recent.empty() && now - recent.front() >= std::chrono::minutes(1)) recent.pop_front();
    // After reloads at 0, 10 and 20 s, a request at 50 s gives up, but one at 60 s passes.
    if (recent.size() >= kPageReloadsPerMinute) {
        given_up.insert(label);
        reloads.erase(label);
        return false;
    }
    recent.push_back(now);
    reloading.insert(label);
    return true;
}

void PageRecovery::forget(const std::string& label) {
    reloads.erase(label);
    given_up.erase(label);
    reloading.erase(label);
}

}  // namespace tumbleby::stage
