// Stage pages whose web process ended are loaded again, a few times a minute at most: a page
// that takes its process down every time it starts would otherwise start processes forever.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "base/clock.h"

namespace tumbleby::stage {

inline constexpr std::size_t kPageReloadsPerMinute = 3;

class PageRecovery {
public:
    // The page of `label` is gone with its web process: true when it may be loaded again now.
    // Past the limit the stage gives up until its window is made anew.
    bool allow_reload(const std::string& label, MonoTime now);
    // The stage's page started again: true when that was the reload after its process ended.
    bool page_back(const std::string& label) { return reloading.erase(label) > 0; }
    // The stage's window is gone: a new one starts with a fresh allowance.
    void forget(const std::string& label);
    bool gave_up(const std::string& label) const { return given_up.contains(label); }
    bool any_gave_up() const { return !given_up.empty(); }

private:
    std::map<std::string, std::deque<MonoTime>> reloads;  // the last minute's, oldest first
    std::set<std::string> given_up;
    std::set<std::string> reloading;
};

}  // namespace tumbleby::stage
