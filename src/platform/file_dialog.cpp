/*
 * Turns a file extension into a glob by giving each ASCII letter a bracket set of its two cases.
 */
#include "platform/file_dialog.h"

namespace tumbleby::platform {

std::string case_insensitive_glob(const std::string& extension) {
    std::string glob = "*.";
    for (const char c : extension) {
        const bool lower = c >= 'a' && c <= 'z';
        const bool upper = c >= 'A' && c <= 'Z';
        if (lower || upper) {
            const char small = lower ? c : static_cast<char>(c - 'A' + 'a');
            // From 'G', small is 'g' and big is 'G', so "[gG]" is added; "mp4" ends up as
            // "*.[mM][pP]4".
            const char big = static_cast<char>(small - 'a' + 'A');
            glob += '[';
            glob += small;
            glob += big;
            glob += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
            // Glob characters in an extension are taken literally.
            glob += '[';
            glob += c;
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

}  // namespace tumbleby::platform
