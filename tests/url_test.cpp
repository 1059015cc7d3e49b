/*
 * Checks url::parse and the getters of the URL it returns, first against the platform cases in
 * tests/data/urltestdata.json, then against short tables written in the tests. The JSON text goes
 * through replace_lone_surrogates before it is read. A case that should parse is compared field by
 * field, and if it matches, its href is parsed once more. Tables that need just the serialised URL
 * go through check_href_cases; host kinds, ports and origins have loops of their own. The tests
 * share no mutable state, so they can run in any order.
 */
#include "base/url/url.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

using namespace tumbleby;

namespace {

// A browser hands the parser USVStrings, so a lone surrogate escape in the test data stands
// for U+FFFD; the JSON reader would refuse it, so it is rewritten before reading.
std::string replace_lone_surrogates(const std::string& text) {
    const auto code_at = [&](std::size_t i) -> long {
        if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
        return std::stol(text.substr(i + 2, 4), nullptr, 16);
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] != 'u') {
            out += text.substr(i, 2);
            ++i;
            continue;
        }
        const long code = code_at(i);
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate is kept only when a low one follows directly. The pair is twelve
            // characters long: i moves on by 11 here and by one more in the loop header.
            const long next = code_at(i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out += text.substr(i, 12);
                i += 11;
                continue;
            }
        }
        // A low surrogate that gets here has no high one before it, and a high one has no low one
        // behind it, so either is replaced. After a lone high surrogate just six characters are
        // consumed, which leaves a following escape to be judged by itself.
        out += (code >= 0xD800 && code <= 0xDFFF) ? std::string("\\uFFFD") : text.substr(i, 6);
        i += 5;
    }
    return out;
}

nlohmann::json load_platform_cases() {
    std::ifstream file(TUMBLEBY_SOURCE_DIR "/tests/data/urltestdata.json");
    // Throwing makes the test fail with this text; an unopened stream would otherwise reach the
    // JSON parser as empty input and give a less helpful error.
    if (!file) throw std::runtime_error("tests/data/urltestdata.json not found");
    std::stringstream text;
    text << file.rdbuf();
    return nlohmann::json::parse(replace_lone_surrogates(text.str()));
}

// Cases this parser answers differently from browsers, with the reason. Keyed by input and
// base; a listed case that starts passing fails the test, so the list stays true.
const std::map<std::pair<std::string, std::string>, std::string> kKnownDifferences = {
    // U+2603 SNOWMAN is valid under UTS #46 but DISALLOWED under IDNA2008, and libidn2
    // applies the IDNA2008 code point rules after its UTS #46 mapping; browsers give
    // "xn--n3h". Failing is the safe side for every check that uses the parser.
    {{"ftp://%e2%98%83", "about:blank"}, "libidn2 applies IDNA2008 DISALLOWED to U+2603"},
    {{"https://%e2%98%83", "about:blank"}, "libidn2 applies IDNA2008 DISALLOWED to U+2603"},
};

// Empty when the URL matches the case; otherwise what differs.
std::string compare(const nlohmann::json& expected, const url::Url& actual) {
    // The names are the keys of the test data, so one loop can look up the wanted value and report
    // a difference under the same name.
    const std::pair<const char*, std::string> fields[] = {
        {"href", actual.href()},         {"protocol", actual.protocol()}, {"username", actual.username()},
        {"password", actual.password()}, {"host", actual.host()},         {"hostname", actual.hostname()},
        {"port", actual.port()},         {"pathname", actual.pathname()}, {"search", actual.search()},
        {"hash", actual.hash()},         {"origin", actual.origin()},
    };
    std::string differences;
    for (const auto& [name, value] : fields) {
        // A case need not carry all the fields, and one it leaves out is not compared. A key that
        // is present must hold a string, because get throws for another type.
        if (!expected.contains(name)) continue;
        const std::string want = expected[name].get<std::string>();
        if (want != value) differences += std::string(" ") + name + ": got \"" + value + "\" want \"" + want + "\"";
    }
    return differences;
}

}  // namespace

TEST(Url, PlatformTestCases) {
    const nlohmann::json cases = load_platform_cases();
    int passed = 0;
    int total = 0;
    std::vector<std::string> unexpected;
    std::vector<std::string> now_passing;
    for (const auto& entry : cases) {
        // Entries that are not objects are no cases and do not count towards the total.
        if (!entry.is_object()) continue;
        ++total;
        const std::string input = entry["input"].get<std::string>();
        // A null base means the input is parsed by itself. The key has to be present even then,
        // since the lookup on a const object does not allow for a missing one.
        const bool has_base = !entry["base"].is_null();
        const std::string base_text = has_base ? entry["base"].get<std::string>() : std::string();
        const bool want_failure = entry.value("failure", false);

        std::string problem;
        // The result starts as a failure, so a base that does not parse leaves it failed. That
        // satisfies a case that wants failure and is reported for one that wants a URL.
        Result<url::Url> parsed = make_error("base did not parse");
        if (has_base) {
            auto base = url::parse(base_text);
            if (base) parsed = url::parse(input, *base);
        } else {
            parsed = url::parse(input);
        }
        if (want_failure) {
            if (parsed) problem = " parsed as \"" + parsed->href() + "\", want failure";
        } else if (!parsed) {
            problem = " failed (" + parsed.error() + ")";
        } else {
            problem = compare(entry, *parsed);
            // What the parser writes must read back as the same URL.
            if (problem.empty()) {
                auto again = url::parse(parsed->href());
                if (!again || again->href() != parsed->href()) problem = " serialisation does not read back";
            }
        }

        // A case without a base is looked up with an empty string as its base, so an entry in the
        // list for such a case needs an empty string there too.
        const auto known = kKnownDifferences.find({input, base_text});
        if (problem.empty()) {
            ++passed;
            if (known != kKnownDifferences.end()) now_passing.push_back(input);
        } else if (known == kKnownDifferences.end()) {
            unexpected.push_back("input \"" + input + "\" base \"" + base_text + "\":" + problem);
        }
    }
    std::cout << "URL platform cases: " << passed << " of " << total << " pass, " << kKnownDifferences.size()
              << " known differences\n";
    // The lists are reported after the loop, so one run shows all the differences instead of
    // stopping at the first.
    for (const auto& line : unexpected) ADD_FAILURE() << line;
    for (const auto& line : now_passing) ADD_FAILURE() << "now passes, drop it from the known differences: " << line;
    // With an empty array the loop would find nothing wrong and the test would pass without having
    // checked anything.
    EXPECT_GT(total, 600) << "the test data did not load";
}

struct HrefCase {
    std::string input;
    std::string base;  // empty: parsed as an absolute URL
    std::optional<std::string> href;  // nullopt: must fail
};

// Parses each case and compares the whole href. The ASSERT macros return from this function only:
// a failed one skips the remaining cases of this call, while the calling test carries on. The
// streamed parsed->href() and parsed.error() are evaluated only when their check fails, which is
// when the value or the error exists.
void check_href_cases(const std::vector<HrefCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE("input \"" + c.input + "\" base \"" + c.base + "\"");
        Result<url::Url> parsed = make_error("base did not parse");
        if (c.base.empty()) {
            parsed = url::parse(c.input);
        } else {
            auto base = url::parse(c.base);
            ASSERT_TRUE(base) << base.error();
            parsed = url::parse(c.input, *base);
        }
        if (!c.href) {
            EXPECT_FALSE(parsed) << parsed->href();
        } else {
            ASSERT_TRUE(parsed) << parsed.error();
            EXPECT_EQ(parsed->href(), *c.href);
        }
    }
}

// The texts the link, settings and deep-link checks meet.
TEST(Url, ProgramCases) {
    check_href_cases({
        {"  HTTPS://Example.COM \n", "", "https://example.com/"},
        {"MAILTO:someone@example.com", "", "mailto:someone@example.com"},
        {"tumbleby://ADD/my-pal/", "", "tumbleby://ADD/my-pal/"},
        {"tumbleby://add:x/y", "", std::nullopt},
        {"example.com", "", std::nullopt},
        {"https://api.example.com:443/", "", "https://api.example.com/"},
        {"https://api.example.com:8443", "", "https://api.example.com:8443/"},
        {"http://user:pw@host/", "", "http://user:pw@host/"},
        {"tumbleby://scene/snow-day?x=1#top", "", "tumbleby://scene/snow-day?x=1#top"},
    });
    // The deep link is taken apart once more because its host keeps its capitals: for a scheme
    // that is not special the host is opaque text, where a domain would have become lower case.
    const auto deep = url::parse("tumbleby://ADD/my-pal/");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->host_record()->kind, url::HostKind::opaque);
    EXPECT_EQ(deep->hostname(), "ADD");
    EXPECT_EQ(deep->pathname(), "/my-pal/");
    EXPECT_FALSE(deep->is_special());
}

// The shared test data has no file: URLs; drive letters and "localhost" are checked here.
TEST(Url, FileUrls) {
    check_href_cases({
        {"file:///C|/foo", "", "file:///C:/foo"},
        {"file://localhost/x", "", "file:///x"},
        {"file://LOCALHOST/x", "", "file:///x"},
        {"file://C:/x", "", "file:///C:/x"},
        {"file:///C:/../..", "", "file:///C:/"},
        {"file:c:\\foo\\bar.html", "file:///tmp/mock/path", "file:///c:/foo/bar.html"},
        {"..\\x", "file:///C:/a/b", "file:///C:/x"},
        {"/x", "file:///C:/a", "file:///C:/x"},
        {"x", "file:///a/b", "file:///a/x"},
        {"file:..", "file:///a/b", "file:///"},
        {"//host/p", "file:///a", "file://host/p"},
        {"?q", "file:///a/b?z", "file:///a/b?q"},
        {"file://1.2.3.4/x", "", "file://1.2.3.4/x"},
        {"file://example.com:8080/", "", std::nullopt},
        {"file:///home/me/My%20Pals/a b.gif", "", "file:///home/me/My%20Pals/a%20b.gif"},
    });
}

TEST(Url, HostKindsCarryTheAddress) {
    // The address field that does not belong to the kind must be zero, since the loop compares
    // both addresses for each case.
    struct Case {
        std::string input;
        url::HostKind kind;
        std::uint32_t ipv4;
        std::array<std::uint8_t, 16> ipv6;
        std::string hostname;
    };
    const std::array<std::uint8_t, 16> none{};
    // In the short IPv4 forms the last number fills the bytes that are left: 0x7f.1 is 127
    // followed by 1 in three bytes, and 0300.0250.1 is octal 192 and 168 followed by 1 in two
    // bytes. FE80:0:0:0:1:: holds two runs of three zero groups; the first is the one shortened,
    // hence fe80::1:0:0:0.
    const Case cases[] = {
        {"https://Example.COM./", url::HostKind::domain, 0, none, "example.com."},
        {"http://127.0.0.1/", url::HostKind::ipv4, 0x7F000001, none, "127.0.0.1"},
        {"http://0x7f.1/", url::HostKind::ipv4, 0x7F000001, none, "127.0.0.1"},
        {"http://2130706433/", url::HostKind::ipv4, 0x7F000001, none, "127.0.0.1"},
        {"http://0300.0250.1/", url::HostKind::ipv4, 0xC0A80001, none, "192.168.0.1"},
        {"http://%31%30.0.0.1/", url::HostKind::ipv4, 0x0A000001, none, "10.0.0.1"},
        {"http://[::1]/", url::HostKind::ipv6, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "[::1]"},
        {"http://[::ffff:192.168.0.1]/", url::HostKind::ipv6, 0,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 192, 168, 0, 1}, "[::ffff:c0a8:1]"},
        {"http://[FE80:0:0:0:1::]/", url::HostKind::ipv6, 0,
         {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, "[fe80::1:0:0:0]"},
        {"sc://Opaque.Host/", url::HostKind::opaque, 0, none, "Opaque.Host"},
        {"file:///etc/hosts", url::HostKind::empty, 0, none, ""},
        {"sc:///x", url::HostKind::empty, 0, none, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = url::parse(c.input);
        ASSERT_TRUE(parsed) << parsed.error();
        ASSERT_TRUE(parsed->host_record());
        const url::Host& host = *parsed->host_record();
        EXPECT_EQ(host.kind, c.kind);
        EXPECT_EQ(host.ipv4, c.ipv4);
        EXPECT_EQ(host.ipv6, c.ipv6);
        EXPECT_EQ(parsed->hostname(), c.hostname);
    }
    const auto no_host = url::parse("mailto:a@b");
    ASSERT_TRUE(no_host);
    EXPECT_FALSE(no_host->host_record().has_value());
}

TEST(Url, PortsAndOrigins) {
    struct Case {
        std::string input;
        std::optional<std::uint16_t> port;
        std::optional<std::uint16_t> effective;
        std::string origin;
    };
    // port is empty when it equals the default of the scheme, compared as a number, so 0443 counts
    // as 443 for https. effective then falls back to that default, and stays empty for a scheme
    // that has none. A blob URL takes its origin from the URL inside it but reports no port of its
    // own.
    const Case cases[] = {
        {"https://a.example:443/", std::nullopt, 443, "https://a.example"},
        {"https://a.example:0443/", std::nullopt, 443, "https://a.example"},
        {"http://a.example:443/", 443, 443, "http://a.example:443"},
        {"wss://a.example:80/", 80, 80, "wss://a.example:80"},
        {"ftp://a.example:21/", std::nullopt, 21, "ftp://a.example"},
        {"https://a.example:65535/", 65535, 65535, "https://a.example:65535"},
        {"sc://a.example:1/", 1, 1, "null"},
        {"tumbleby://add/x", std::nullopt, std::nullopt, "null"},
        {"blob:https://a.example:8443/id", std::nullopt, std::nullopt, "https://a.example:8443"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const auto parsed = url::parse(c.input);
        ASSERT_TRUE(parsed) << parsed.error();
        EXPECT_EQ(parsed->port_number(), c.port);
        EXPECT_EQ(parsed->effective_port(), c.effective);
        EXPECT_EQ(parsed->origin(), c.origin);
    }
    // 65536 is the first number that no longer fits a 16-bit port. The twenty digits would
    // overflow a plain integer if the range were checked only after the last digit.
    check_href_cases({
        {"https://a.example:65536/", "", std::nullopt},
        {"https://a.example:99999999999999999999/", "", std::nullopt},
        {"https://a.example:-1/", "", std::nullopt},
    });
}

// Failure is a value with a reason, never an exception or a crash.
TEST(Url, FailuresCarryAReason) {
    // The NUL is added as a char, because a string made from a literal alone would end at it and
    // the case would test a shorter input.
    const std::string inputs[] = {"", "http://", "http://[::1", "http://a b/", "http://1.2.3.4.5/",
                                  "http://999.1.1.1/", "https://xn--/", "//no-base", std::string("\xFF\xFE", 2),
                                  // a NUL inside a label that goes through IDNA must not cut it short
                                  std::string("https:.xn--bsh") + '\0' + "\xC3\xA9x/"};
    for (const auto& input : inputs) {
        const auto parsed = url::parse(input);
        ASSERT_FALSE(parsed) << input;
        EXPECT_FALSE(parsed.error().empty()) << input;
    }
}

// Bytes that are not UTF-8 are read as U+FFFD, so the result is always valid UTF-8.
TEST(Url, InvalidUtf8BecomesReplacementCharacter) {
    // The lengths are given so that the stray bytes at the end count: 18 characters up to the
    // slash and three more make 21. ED A0 80 is a surrogate written as UTF-8, and each of its
    // three bytes becomes its own U+FFFD. In a host that character is refused instead of
    // percent-encoded.
    check_href_cases({
        {std::string("https://a.example/\xFF?\xC3", 21), "", "https://a.example/%EF%BF%BD?%EF%BF%BD"},
        {std::string("sc:\xED\xA0\x80", 6), "", "sc:%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        {"https://a.example/caf\xC3\xA9", "", "https://a.example/caf%C3%A9"},
        {std::string("https://a\xFF.example/"), "", std::nullopt},
    });
}

TEST(Url, InternationalDomainsGoToAscii) {
    // The literals are split after \xBC and \x82 because the next letter, c or b, is also a hex
    // digit and would be read as part of the escape. The label of 70 letters is longer than the 63
    // DNS allows and is still accepted.
    check_href_cases({
        {"https://B\xC3\xBC" "cher.example/", "", "https://xn--bcher-kva.example/"},
        {"https://xn--bcher-kva.example/", "", "https://xn--bcher-kva.example/"},
        {"https://\xEF\xBD\x85\xEF\xBD\x98.com/", "", "https://ex.com/"},
        {"https://a\xE3\x80\x82" "b.example/", "", "https://a.b.example/"},
        {"https://xn--a.example/", "", std::nullopt},
        {"https://a--b.example/", "", "https://a--b.example/"},
        {"https://" + std::string(70, 'a') + ".example/", "", "https://" + std::string(70, 'a') + ".example/"},
    });
}
