// Texts as JSON strings, and texts quoted inside reader messages.
#pragma once

#include <string>
#include <string_view>

namespace tumbleby::json {

// `"` + text + `"`: only the quotation mark, the reverse solidus and the control characters
// below 0x20 are escaped (\b \t \n \f \r, else \u00xx); everything else is written as its UTF-8
// bytes. A byte sequence that is not UTF-8 is written as U+FFFD, so a text the program holds
// from outside (a file name) can never make a store file unreadable.
void append_quoted(std::string& out, std::string_view text);

// The text as reader messages quote it: `"abc"`, with \" \\ \n \r \t \0 and \u{x} for other
// control characters.
std::string quote_for_message(std::string_view text);

}  // namespace tumbleby::json
