// The command dispatcher: the pages reach the program through 49 named commands. The
// dispatcher matches the name exactly and starts the command's task on the run time (or, for
// the few quick ones, answers at once); the task decodes the arguments by their camelCase
// keys, does its work (itself, or on the blocking pool) and answers once.
#pragma once

#include <optional>
#include <string_view>

#include "core/app.h"
#include "platform/transport.h"

namespace tumbleby {

enum class Placement {
    task,     // the command task does the work itself
    pool,     // the task decodes, then waits for one body on the blocking pool
    network,  // the task waits for the web service
};

struct CommandInfo {
    std::string_view name;
    Placement runs;
    // Answered on the caller's thread before the dispatcher returns (for a page: the main
    // thread), sparing the hop to a task and back, which is most of a call's time on our side.
    // Only for `task` commands whose work holds Core's state lock or a leaf lock briefly and
    // touches no file, network or window, so nothing it waits for can wait for the main thread.
    bool at_once = false;
    // The same for a stage window's calls only; the library's stay on a task.
    bool at_once_for_stages = false;
};

// The entry of an exactly matching name (case-sensitive, no trimming); none for any other.
std::optional<CommandInfo> find_command(std::string_view name);

// All 49, in the order of their table.
const std::vector<CommandInfo>& command_table();

// True when the name is a command and the invocation moved into its task (or, for a command
// answered at once, was answered); false leaves the invocation untouched, for the transport's
// "Command {} not found".
bool invoke_handler(App& app, platform::Invocation&& invocation);

}  // namespace tumbleby
