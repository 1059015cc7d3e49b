// One running instance per user. A second launch hands its arguments to the first and ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"

namespace tumbleby::platform {

struct SecondLaunch {
    std::vector<std::string> args;  // the program path first
    std::string cwd;
};

// Called on the main thread of the first instance; copy what you need and return.
using SecondLaunchHandler = std::function<void(const SecondLaunch&)>;

enum class InstanceRole {
    primary,    // this process is the instance; second launches reach the handler
    forwarded,  // another instance runs and has received this launch's arguments: exit now
};

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Decides the role once. `launch` is this process's own arguments and working directory,
    // handed to the running instance when there is one.
    virtual Result<InstanceRole> claim(const SecondLaunch& launch, SecondLaunchHandler handler) = 0;
};

}  // namespace tumbleby::platform
