#include "app/arguments.h"

#include <fmt/format.h>

namespace tumbleby {

namespace {

std::string_view argument_text(const platform::Invocation& invocation) {
    if (invocation.body() != nullptr) return {};
    const auto* text = invocation.args();
    return text != nullptr ? std::string_view(*text) : std::string_view();
}

}  // namespace

Arguments::Arguments(std::string_view command, const platform::Invocation& invocation)
    : command(command), bytes(invocation.body() != nullptr), object(argument_text(invocation)) {}

std::string Arguments::bytes_text(std::string_view key) const {
    return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

}  // namespace tumbleby
