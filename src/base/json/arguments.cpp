/*
 * Indexes the top-level keys of an argument object by tape position so that `read` can decode one
 * value on demand; a parse failure or a repeated key is only noted here and reported when an
 * argument is read.
 */
#include "base/json/arguments.h"

namespace tumbleby::json {

ArgumentText::ArgumentText(std::string_view text) {
    if (text.empty()) return;
    if (auto failure = detail::parse_text(text, tape)) {
        unreadable = failure->message;
        tape = {};
        return;
    }
    if (tape.items.empty() || tape.items.front().kind != detail::Kind::begin_object) return;
    std::size_t index = 1;
    while (tape.items[index].kind == detail::Kind::key) {
        std::string key(tape.text(tape.items[index]));
        const std::size_t value = index + 1;
        if (!members.emplace(key, value).second) repeated.insert(std::move(key));
        // A second cursor steps over the whole value, nested or not. In `{"a":[1],"b":2}` the
        // value of `a` starts at 2 and the next index is 5, the key `b`.
        detail::Cursor skip(tape, value);
        skip.skip_value();
        index = static_cast<std::size_t>(&skip.peek() - tape.items.data());
    }
}

Error ArgumentText::invalid(std::string_view command, std::string_view key, std::string_view message) {
    return make_error(fmt::format("invalid args `{}` for command `{}`: {}", key, command, message));
}

}  // namespace tumbleby::json
