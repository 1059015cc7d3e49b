/*
 * Reads the battery state over one system bus connection, opened on the first reading and kept,
 * with a mutex around each reading.
 */
#pragma once

#include <mutex>

#include "platform/power.h"

typedef struct _GDBusConnection GDBusConnection;

namespace tumbleby::platform::linux_desktop {

class UPowerSource final : public PowerSource {
public:
    UPowerSource();
    ~UPowerSource() override;
    PowerReading read_power() override;

private:
    std::mutex mutex;
    GDBusConnection* bus = nullptr;
};

}  // namespace tumbleby::platform::linux_desktop
