// The URL parser's state machine. It walks the input once, byte by byte; every byte that
// steers a state is ASCII, so UTF-8 sequences pass through into the component buffers and
// are percent-encoded there.
#include "base/url/host.h"
#include "base/url/percent_encode.h"
#include "base/url/url.h"

#include <algorithm>
#include <array>

namespace tumbleby::url {
namespace {

using detail::EncodeSet;

// Each state says how the byte at the current position is to be read. The early ones find the
// scheme or take it from the base, the middle ones settle the authority, and the path states lead
// on to query and fragment. The file scheme has its own branch for drive letters and optional
// hosts.
enum class State {
    scheme_start,
    scheme,
    no_scheme,
    special_relative_or_authority,
    path_or_authority,
    relative,
    relative_slash,
    special_authority_slashes,
    special_authority_ignore_slashes,
    authority,
    host,
    port,
    file,
    file_slash,
    file_host,
    path_start,
    path,
    opaque_path,
    query,
    fragment,
};

// Lies outside 0 to 255, the values Parser::at gives for real bytes, so neither NUL nor 0xFF can
// be taken for the end.
constexpr int kEof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
char lower(int c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); }

// Accepts both "C:" and "C|". The path state rewrites the second form to the first when it stores
// the segment.
bool is_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

// Used on stored path segments, where a leading drive letter already has its colon.
bool is_normalized_windows_drive_letter(std::string_view s) {
    return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// A drive letter followed by nothing or one of / \ ? #.
bool starts_with_windows_drive_letter(std::string_view s) {
    // The third byte matters: "C:/x" starts with a drive letter, while "C:x" is an ordinary
    // segment.
    if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
    if (s.size() == 2) return true;
    const char c = s[2];
    return c == '/' || c == '\\' || c == '?' || c == '#';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

// A dot may also be spelled "%2e" in either case, and the path state must treat both spellings
// alike, or "%2e%2e" would be stored as a segment instead of removing one.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
    return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") ||
           equals_ignoring_case(s, "%2e%2e");
}

// A set of stop bytes for the scans that copy runs; a table, because the library's
// find_first_of searches the stop list once for every byte.
class Stops {
public:
    // The table is filled at compile time for the constants below; each scan then costs one lookup
    // per byte.
    constexpr explicit Stops(std::string_view bytes) {
        for (char c : bytes) table[static_cast<unsigned char>(c)] = true;
    }
    // Returns text.size() when no stop byte is found, so the result can be used directly as the
    // end of a run.
    std::size_t find(std::string_view text, std::size_t from) const {
        while (from < text.size() && !table[static_cast<unsigned char>(text[from])]) ++from;
        return from;
    }

private:
    std::array<bool, 256> table{};
};

constexpr Stops kTabOrNewline("\t\n\r");
// Special schemes treat "\" like "/", so their sets hold it and the plain ones do not. A byte that
// a state handles itself has to be in its set, or a run would swallow it.
constexpr Stops kSpecialAuthorityEnd("@/?#\\");
constexpr Stops kAuthorityEnd("@/?#");
// Brackets are stops because they switch `inside_brackets`, which decides whether a colon starts
// the port.
constexpr Stops kSpecialHostEnd(":[]/?#\\");
constexpr Stops kHostEnd(":[]/?#");
constexpr Stops kSpecialPathSegmentEnd("/\\?#");
constexpr Stops kPathSegmentEnd("/?#");
constexpr Stops kOpaquePathEnd("?#");
constexpr Stops kQueryEnd("#");

// The cast matters where char is signed: bytes from 0x80 up would be negative there and be cut off
// as if they were controls.
bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The input as the state machine sees it: leading and trailing C0 controls and spaces cut,
// tabs and newlines removed anywhere, invalid UTF-8 read as U+FFFD. Most inputs need only
// the cut, so `storage` is written only when something else changes.
std::string_view clean_input(std::string_view raw, std::string& storage) {
    while (!raw.empty() && is_c0_or_space(raw.front())) raw.remove_prefix(1);
    while (!raw.empty() && is_c0_or_space(raw.back())) raw.remove_suffix(1);
    std::string_view out = raw;
    // Tabs and newlines go before the UTF-8 check, because removing one can join a split sequence:
    // C3, tab, A9 becomes the valid C3 A9.
    if (kTabOrNewline.find(raw, 0) != raw.size()) {
        storage.reserve(raw.size());
        for (char c : raw) {
            if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
        }
        out = storage;
    }
    if (!detail::is_valid_utf8(out)) {
        // `out` may be a view of `storage` at this point. to_valid_utf8 builds a separate string
        // and has finished reading before the assignment replaces the old contents.
        storage = detail::to_valid_utf8(out);
        out = storage;
    }
    return out;
}

}  // namespace

// Compares exactly, so the scheme must already be in lower case, as the scheme state stores it.
bool is_special_scheme(std::string_view scheme) {
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
           scheme == "file";
}

// "file" is special yet has no default port, and neither do schemes that are not special; both
// give nullopt.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

// Holds the cleaned input and the URL being built for one parse. run() moves the result out, so an
// object serves for a single call, and the base passed in must stay alive until then.
class Parser {
public:
    Parser(std::string_view raw, const Url* base) : input(clean_input(raw, storage)), base(base ? &base->parts : nullptr) {}

    Parser(const Parser&) = delete;  // `input` may point into `storage`
    Parser& operator=(const Parser&) = delete;

    Result<Url> run();

private:
    Url::Parts& u() { return result.parts; }
    // Takes a signed index and answers kEof on either side of the input, which lets states look
    // one byte ahead at the end.
    int at(std::ptrdiff_t i) const {
        return i >= 0 && static_cast<std::size_t>(i) < input.size() ? static_cast<unsigned char>(input[i]) : kEof;
    }
    bool special() const { return special_scheme; }
    // The states that copy bytes into a component take a whole run at once; these find
    // where the run ends (the next byte that changes state, or the end).
    std::string_view span(std::ptrdiff_t from, std::size_t to) const {
        // `to` must not be less than `from`; ends that come from find() meet this, as the scan
        // only moves forward.
        return input.substr(static_cast<std::size_t>(from), to - static_cast<std::size_t>(from));
    }
    std::size_t find(std::ptrdiff_t from, const Stops& stops) const {
        return stops.find(input, static_cast<std::size_t>(from));
    }
    void shorten_path();
    void copy_base_authority();
    bool start_query_or_fragment(int c, State& state);

    std::string storage;  // declared before `input`, which may point into it
    std::string_view input;
    const Url::Parts* base;
    Url result;
    // Caches is_special_scheme for the current scheme, since many states ask for each byte or run.
    // It has to be updated wherever the scheme is set.
    bool special_scheme = false;
};

void Parser::shorten_path() {
    auto& path = u().path;
    if (u().scheme == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
    if (!path.empty()) path.pop_back();
}

// "?" opens the query and "#" the fragment from every state that may end at them.
bool Parser::start_query_or_fragment(int c, State& state) {
    if (c == '?') {
        // Makes the component present but empty, so "?" with nothing after it differs from no
        // query. It also discards a query copied from the base.
        u().query.emplace();
        state = State::query;
        return true;
    }
    if (c == '#') {
        u().fragment.emplace();
        state = State::fragment;
        return true;
    }
    return false;
}

// The path is left out because the callers differ: one goes on from the base path, the other
// starts an empty one.
void Parser::copy_base_authority() {
    u().username = base->username;
    u().password = base->password;
    u().host = base->host;
    u().port = base->port;
}

// Each turn hands one byte, or kEof, to the current state. A state that wants its successor to see
// the same byte steps `p` back to cancel the loop's increment, and a state that copied a run sets
// `p` to the run's last byte. `buffer` holds the pending text of a component and is empty when a
// state hands over, except when file_host passes a drive letter on to the path.
Result<Url> Parser::run() {
    State state = State::scheme_start;
    std::string buffer;
    bool at_sign_seen = false;
    bool inside_brackets = false;
    bool password_token_seen = false;
    // Signed, like `p`, which falls to -1 when a state steps back from the first byte.
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(input.size());

    for (std::ptrdiff_t p = 0;; ++p) {
        const int c = at(p);
        switch (state) {
            case State::scheme_start:
                if (is_alpha(c)) {
                    buffer.push_back(lower(c));
                    state = State::scheme;
                } else {
                    state = State::no_scheme;
                    --p;
                }
                break;

            case State::scheme:
                if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
                    buffer.push_back(lower(c));
                } else if (c == ':') {
                    u().scheme = std::move(buffer);
                    buffer.clear();
                    special_scheme = is_special_scheme(u().scheme);
                    if (u().scheme == "file") {
                        state = State::file;
                    } else if (special() && base && base->scheme == u().scheme) {
                        state = State::special_relative_or_authority;
                    } else if (special()) {
                        state = State::special_authority_slashes;
                    } else if (at(p + 1) == '/') {
                        state = State::path_or_authority;
                        ++p;
                    } else {
                        u().opaque_path = true;
                        // The single segment must exist before the opaque_path state, which
                        // appends to path[0].
                        u().path.emplace_back();
                        state = State::opaque_path;
                    }
                } else {
                    buffer.clear();
                    state = State::no_scheme;
                    // What looked like a scheme was not one, as in "foo/bar", so reading starts
                    // again at the first byte; the loop's increment turns -1 into 0.
                    p = -1;
                }
                break;

            case State::no_scheme:
                // A base with an opaque path has no segments to resolve against, so only an input
                // that starts with "#" can use it.
                if (!base || (base->opaque_path && c != '#')) return make_error("missing scheme");
                if (base->opaque_path && c == '#') {
                    u().scheme = base->scheme;
                    special_scheme = is_special_scheme(u().scheme);
                    u().opaque_path = true;
                    u().path = base->path;
                    u().query = base->query;
                    u().fragment.emplace();
                    state = State::fragment;
                } else if (base->scheme != "file") {
                    state = State::relative;
                    --p;
                } else {
                    state = State::file;
                    --p;
                }
                break;

            case State::special_relative_or_authority:
                if (c == '/' && at(p + 1) == '/') {
                    state = State::special_authority_ignore_slashes;
                    ++p;
                } else {
                    state = State::relative;
                    --p;
                }
                break;

            case State::path_or_authority:
                if (c == '/') {
                    state = State::authority;
                } else {
                    state = State::path;
                    --p;
                }
                break;

            case State::relative:
                u().scheme = base->scheme;
                special_scheme = is_special_scheme(u().scheme);
                if (c == '/' || (special() && c == '\\')) {
                    state = State::relative_slash;
                } else {
                    copy_base_authority();
                    u().path = base->path;
                    u().query = base->query;
                    // Empty input keeps the base path and query, "#" keeps both and adds a
                    // fragment, and "?" replaces the query. Any other byte drops the query and the
                    // last segment: "c" against "/a/b" gives "/a/c".
                    if (!start_query_or_fragment(c, state) && c != kEof) {
                        u().query.reset();
                        shorten_path();
                        state = State::path;
                        --p;
                    }
                }
                break;

            case State::relative_slash:
                if (special() && (c == '/' || c == '\\')) {
                    state = State::special_authority_ignore_slashes;
                } else if (c == '/') {
                    state = State::authority;
                } else {
                    // One leading slash keeps the base's authority but not its path, which starts
                    // out empty.
                    copy_base_authority();
                    state = State::path;
                    --p;
                }
                break;

            case State::special_authority_slashes:
                if (c == '/' && at(p + 1) == '/') {
                    ++p;
                } else {
                    --p;
                }
                state = State::special_authority_ignore_slashes;
                break;

            case State::special_authority_ignore_slashes:
                if (c != '/' && c != '\\') {
                    state = State::authority;
                    --p;
                }
                break;

            // Whether text is credentials or host is known only when "@" or the end of the
            // authority arrives, so it is collected first and then either stored or read again by
            // the host state.
            case State::authority:
                if (c == '@') {
                    // An earlier "@" turns out to belong to the credentials. In "a@b@h" the second
                    // one finds "b" in the buffer, which becomes "%40b" and is appended to what
                    // "a" began.
                    if (at_sign_seen) buffer.insert(0, "%40");
                    at_sign_seen = true;
                    for (char b : buffer) {
                        // The first colon splits name from password. The flag outlives this loop,
                        // so later colons, even after another "@", are part of the password.
                        if (b == ':' && !password_token_seen) {
                            password_token_seen = true;
                            continue;
                        }
                        detail::append_encoded(password_token_seen ? u().password : u().username,
                                               static_cast<unsigned char>(b), EncodeSet::userinfo);
                    }
                    buffer.clear();
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    if (at_sign_seen && buffer.empty()) return make_error("missing host");
                    p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
                    buffer.clear();
                    state = State::host;
                } else {
                    const std::size_t end = find(p, special() ? kSpecialAuthorityEnd : kAuthorityEnd);
                    buffer.append(span(p, end));
                    p = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case State::host:
                // A colon inside brackets belongs to an IPv6 address and is collected with the
                // rest.
                if (c == ':' && !inside_brackets) {
                    if (buffer.empty()) return make_error("missing host");
                    auto host = parse_host(buffer, !special());
                    if (!host) return std::move(host).take_error();
                    u().host = std::move(*host);
                    buffer.clear();
                    state = State::port;
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    --p;
                    if (special() && buffer.empty()) return make_error("missing host");
                    if (buffer.empty()) {
                        u().host = Host{};
                    } else {
                        auto host = parse_host(buffer, !special());
                        if (!host) return std::move(host).take_error();
                        u().host = std::move(*host);
                    }
                    buffer.clear();
                    state = State::path_start;
                } else if (c == '[' || c == ']') {
                    inside_brackets = c == '[';
                    buffer.push_back(static_cast<char>(c));
                } else {
                    // The search starts after `p` because `c` may itself be a stop byte, a colon
                    // inside brackets. Starting at `p` would find an empty run and read the same
                    // byte forever.
                    const std::size_t end = find(p + 1, special() ? kSpecialHostEnd : kHostEnd);
                    buffer.append(span(p, end));
                    p = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case State::port:
                if (is_digit(c)) {
                    buffer.push_back(static_cast<char>(c));
                } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
                    if (!buffer.empty()) {
                        std::uint32_t port = 0;
                        for (char d : buffer) {
                            port = port * 10 + static_cast<std::uint32_t>(d - '0');
                            // Checked after each digit, so a long run of digits fails before it
                            // can overflow, while leading zeros are harmless: "00080" is 80.
                            if (port > 65535) return make_error("invalid port");
                        }
                        const auto fallback = default_port(u().scheme);
                        if (fallback && *fallback == port) {
                            u().port.reset();
                        } else {
                            u().port = static_cast<std::uint16_t>(port);
                        }
                        buffer.clear();
                    }
                    state = State::path_start;
                    --p;
                } else {
                    return make_error("invalid port");
                }
                break;

            case State::file:
                u().scheme = "file";
                special_scheme = true;
                u().host = Host{};
                if (c == '/' || c == '\\') {
                    state = State::file_slash;
                } else if (base && base->scheme == "file") {
                    u().host = base->host;
                    u().path = base->path;
                    u().query = base->query;
                    if (!start_query_or_fragment(c, state) && c != kEof) {
                        u().query.reset();
                        // A drive letter in the input replaces the whole base path. Otherwise only
                        // the last base segment makes way.
                        if (!starts_with_windows_drive_letter(input.substr(p))) {
                            shorten_path();
                        } else {
                            u().path.clear();
                        }
                        state = State::path;
                        --p;
                    }
                } else {
                    state = State::path;
                    --p;
                }
                break;

            case State::file_slash:
                if (c == '/' || c == '\\') {
                    state = State::file_host;
                } else {
                    if (base && base->scheme == "file") {
                        u().host = base->host;
                        if (!starts_with_windows_drive_letter(input.substr(p)) &&
                            !base->path.empty() && is_normalized_windows_drive_letter(base->path[0])) {
                            u().path.push_back(base->path[0]);
                        }
                    }
                    state = State::path;
                    --p;
                }
                break;

            case State::file_host:
                if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
                    --p;
                    if (is_windows_drive_letter(buffer)) {
                        // "file://C:/x": the drive letter is the first path segment, not a
                        // host; the buffer is kept for the path state.
                        state = State::path;
                    } else if (buffer.empty()) {
                        u().host = Host{};
                        state = State::path_start;
                    } else {
                        auto host = parse_host(buffer, false);
                        if (!host) return std::move(host).take_error();
                        // "localhost" in a file URL means the same as no host, so both are stored
                        // as the empty host.
                        if (host->kind == HostKind::domain && host->name == "localhost") *host = Host{};
                        u().host = std::move(*host);
                        buffer.clear();
                        state = State::path_start;
                    }
                } else {
                    // No port is split off here: a colon stays in the buffer, and parse_host
                    // rejects "h:80".
                    buffer.push_back(static_cast<char>(c));
                }
                break;

            case State::path_start:
                if (special()) {
                    state = State::path;
                    if (c != '/' && c != '\\') --p;
                } else if (!start_query_or_fragment(c, state) && c != kEof) {
                    state = State::path;
                    if (c != '/') --p;
                }
                break;

            case State::path:
                if (c == kEof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
                    const bool slash = c == '/' || (special() && c == '\\');
                    if (is_double_dot_segment(buffer)) {
                        shorten_path();
                        // A dot segment that ends the path leaves an empty segment behind, which
                        // keeps the trailing slash: "/a/b/.." becomes "a" and "", or "/a/".
                        if (!slash) u().path.emplace_back();
                    } else if (is_single_dot_segment(buffer)) {
                        if (!slash) u().path.emplace_back();
                    } else {
                        // Only the first segment of a file path can be a drive letter; "C|" is
                        // stored as "C:", the form shorten_path looks for.
                        if (u().scheme == "file" && u().path.empty() && is_windows_drive_letter(buffer)) buffer[1] = ':';
                        if (u().path.capacity() == 0) u().path.reserve(4);
                        u().path.push_back(std::move(buffer));
                    }
                    buffer.clear();
                    // After a slash this does nothing and the path state goes on with the next
                    // segment.
                    start_query_or_fragment(c, state);
                } else {
                    const std::size_t end = find(p, special() ? kSpecialPathSegmentEnd : kPathSegmentEnd);
                    // The run is encoded on its way into the buffer, so the finished segment is
                    // stored without another pass.
                    detail::append_encoded(buffer, span(p, end), EncodeSet::path);
                    p = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case State::opaque_path:
                if (!start_query_or_fragment(c, state) && c != kEof) {
                    const std::size_t end = find(p, kOpaquePathEnd);
                    detail::append_encoded(u().path[0], span(p, end), EncodeSet::c0_control);
                    p = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case State::query:
                // Only "#" ends a query; a further "?" is part of its text.
                if (c == '#') {
                    u().fragment.emplace();
                    state = State::fragment;
                } else if (c != kEof) {
                    const std::size_t end = find(p, kQueryEnd);
                    detail::append_encoded(*u().query, span(p, end),
                                           special() ? EncodeSet::special_query : EncodeSet::query);
                    p = static_cast<std::ptrdiff_t>(end) - 1;
                }
                break;

            case State::fragment:
                if (c != kEof) {
                    detail::append_encoded(*u().fragment, span(p, input.size()), EncodeSet::fragment);
                    // The fragment takes all the remaining input at once, and the next turn sees
                    // kEof and ends the loop.
                    p = n - 1;
                }
                break;
        }
        // Tested after the switch so that the states get to act on kEof. A state that steps back
        // at the end brings `p` below `n`, which gives its successor a turn with kEof as well.
        if (p >= n) break;
    }
    return std::move(result);
}

// Without a base, an input that has no scheme fails with "missing scheme".
Result<Url> parse(std::string_view input) { return Parser(input, nullptr).run(); }

Result<Url> parse(std::string_view input, const Url& base) { return Parser(input, &base).run(); }

}  // namespace tumbleby::url
