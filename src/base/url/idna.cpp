// Domain to ASCII. libidn2 does the UTS #46 mapping, normalisation and Punycode; it is handed
// one label at a time so that its DNS length limits (which browsers do not apply) only see
// single labels, and pure-ASCII labels never reach it at all.
//
// Where libidn2 is stricter than browsers, a label that holds non-ASCII text fails: symbols
// and emoji that IDNA2008 disallows (U+2603, U+2615), "--" in the third and fourth place or a
// leading or trailing "-", and labels longer than 63 bytes once encoded. Failing such a host
// is the safe side for every check built on the parser.
#include "base/url/host.h"

#include <idn2.h>

#include <cstdlib>
#include <memory>

namespace tumbleby::url::detail {
namespace {

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool starts_with_ace_prefix(std::string_view label) {
    return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
           label[3] == '-';
}

// Forbidden host code points, C0 controls, "%" and DEL.
bool is_forbidden_domain_byte(unsigned char c) {
    switch (c) {
        case ' ': case '#': case '/': case ':': case '<': case '>': case '?': case '@': case '[':
        case '\\': case ']': case '^': case '|': case '%': case 0x7F:
            return true;
        default:
            return c < 0x20;
    }
}

struct FreeIdn2 {
    void operator()(void* p) const { idn2_free(p); }
};

// libidn2 reads NUL-terminated text: a label with a NUL inside would be cut short there and
// pass as its first part. NUL is a forbidden host code point, so such a label fails here.
std::optional<std::string> lookup(const std::string& label) {
    if (label.find('\0') != std::string::npos) return std::nullopt;
    uint8_t* out = nullptr;
    const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()), &out, IDN2_NONTRANSITIONAL);
    std::unique_ptr<uint8_t, FreeIdn2> owned(out);
    if (rc != IDN2_OK || out == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out));
}

std::optional<std::string> to_unicode(const std::string& label) {
    if (label.find('\0') != std::string::npos) return std::nullopt;
    char* out = nullptr;
    const int rc = idn2_to_unicode_8z8z(label.c_str(), &out, 0);
    std::unique_ptr<char, FreeIdn2> owned(out);
    if (rc != IDN2_OK || out == nullptr) return std::nullopt;
    return std::string(out);
}

// An "xn--" label must decode to a label that is not pure ASCII and that encodes back to
// the same text; anything else is a forged or broken A-label.
bool is_valid_a_label(const std::string& label) {
    const auto unicode = to_unicode(label);
    if (!unicode || is_ascii(*unicode)) return false;
    const auto again = lookup(*unicode);
    return again && *again == label;
}

// The separators UTS #46 maps to ".": full stop, ideographic, full-width and half-width.
std::size_t dot_length(std::string_view text, std::size_t i) {
    if (text[i] == '.') return 1;
    const std::string_view rest = text.substr(i);
    for (std::string_view dot : {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"}) {
        if (rest.substr(0, 3) == dot) return 3;
    }
    return 0;
}

Result<std::string> map_label(std::string_view label) {
    if (is_ascii(label)) {
        std::string lower(label);
        for (char& c : lower) c = ascii_lower(c);
        if (starts_with_ace_prefix(lower) && !is_valid_a_label(lower)) return make_error("invalid domain");
        return lower;
    }
    auto mapped = lookup(std::string(label));
    if (!mapped) return make_error("invalid domain");
    return std::move(*mapped);
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
    // ASCII without an "xn--" label, the common case, only needs lower-casing.
    std::string result(domain.size(), '\0');
    bool fast = true;
    for (std::size_t i = 0; i < domain.size() && fast; ++i) {
        const char c = domain[i];
        fast = static_cast<unsigned char>(c) < 0x80 &&
               !((i == 0 || domain[i - 1] == '.') && starts_with_ace_prefix(domain.substr(i)));
        result[i] = ascii_lower(c);
    }
    if (!fast) {
        result.clear();
        std::size_t label_start = 0;
        for (std::size_t i = 0;; ) {
            const std::size_t dot = i < domain.size() ? dot_length(domain, i) : 0;
            if (i == domain.size() || dot != 0) {
                auto label = map_label(domain.substr(label_start, i - label_start));
                if (!label) return label;
                result += *label;
                if (i == domain.size()) break;
                result += '.';
                i += dot;
                label_start = i;
            } else {
                ++i;
            }
        }
    }
    if (result.empty()) return make_error("empty host");
    for (char c : result) {
        if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return make_error("invalid host");
    }
    return result;
}

}  // namespace tumbleby::url::detail
