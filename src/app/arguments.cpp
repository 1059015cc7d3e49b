#include "app/arguments.h"

#include <fmt/format.h>

namespace tumbleby {

Arguments::Arguments(std::string_view command, const platform::Invocation& invocation) : command(command) {
    if (invocation.body() != nullptr) {
        bytes = true;
        return;
    }
    if (const auto* text = invocation.args(); text != nullptr && !text->empty()) {
        if (auto parsed = json::parse_value(*text)) {
            object = std::move(parsed).value();
        } else {
            unreadable = parsed.error();
        }
    }
}

std::string Arguments::bytes_text(std::string_view key) const {
    return fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", command, key);
}

std::string Arguments::unreadable_text(std::string_view key) const {
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, *unreadable);
}

}  // namespace tumbleby
