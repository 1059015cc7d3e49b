/*
 * Keeps shortcut handlers in a map keyed by the accelerator after it was parsed and rewritten in
 * GTK notation, so different spellings of one combination meet at the same entry. Registering
 * fills the map; press and release look the handler up and call it with their state. A second set
 * holds the combinations played as owned by another program, which registration refuses.
 */
#include "platform/fake/shortcuts.h"

#include "platform/accelerator.h"

namespace tumbleby::platform::fake {

namespace {

// Text that does not parse becomes an empty key, so the callers need no error path of their own.
std::string key_of(std::string_view accelerator) {
    auto parsed = parse_accelerator(accelerator);
    return parsed ? to_gtk_accelerator(*parsed) : std::string();
}

}  // namespace

Status FakeShortcuts::register_shortcut(std::string_view accelerator, ShortcutHandler handler) {
    auto parsed = parse_accelerator(accelerator);
    if (!parsed) return std::move(parsed).take_error();
    const std::string key = to_gtk_accelerator(*parsed);
    const std::lock_guard lock(mutex);
    // The program's own entries are tested first: a combination in both the map and the set
    // reports that it is already registered.
    if (handlers.contains(key)) return make_error(kShortcutAlreadyRegistered);
    if (taken.contains(key)) return make_error(kShortcutTakenElsewhere);
    handlers.emplace(key, std::move(handler));
    return {};
}

void FakeShortcuts::unregister_shortcut(std::string_view accelerator) {
    const std::lock_guard lock(mutex);
    handlers.erase(key_of(accelerator));
}

void FakeShortcuts::unregister_all() {
    const std::lock_guard lock(mutex);
    handlers.clear();
}

// Registration alone consults this set, so a handler registered earlier stays and still fires.
// Unregistering does not take a combination out of the set.
void FakeShortcuts::take_elsewhere(std::string_view accelerator) {
    const std::lock_guard lock(mutex);
    taken.insert(key_of(accelerator));
}

bool FakeShortcuts::press(std::string_view accelerator) { return fire(accelerator, ShortcutState::pressed); }

bool FakeShortcuts::release(std::string_view accelerator) { return fire(accelerator, ShortcutState::released); }

// The order is that of the sorted map keys, not of registration.
std::vector<std::string> FakeShortcuts::registered() const {
    const std::lock_guard lock(mutex);
    std::vector<std::string> keys;
    for (const auto& [key, handler] : handlers) keys.push_back(key);
    return keys;
}

bool FakeShortcuts::fire(std::string_view accelerator, ShortcutState state) {
    ShortcutHandler handler;
    {
        const std::lock_guard lock(mutex);
        const auto it = handlers.find(key_of(accelerator));
        if (it == handlers.end()) return false;
        // Copied so that it runs without the lock; a handler may then unregister itself or
        // register another shortcut.
        handler = it->second;
    }
    handler(state);
    return true;
}

}  // namespace tumbleby::platform::fake
