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
            const long next = code_at(i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out += text.substr(i, 12);
                i += 11;
                continue;
            }
        }
        out += (code >= 0xD800 && code <= 0xDFFF) ? std::string("\\uFFFD") : text.substr(i, 6);
        i += 5;
    }
    return out;
}

// The shared test data sits beside the clone; a worktree kept one folder deeper (wt/<name>)
// finds it one more level up.
nlohmann::json load_platform_cases() {
    std::ifstream file(TUMBLEBY_SOURCE_DIR "/../shared/testdata/urltestdata.json");
    if (!file) file.open(TUMBLEBY_SOURCE_DIR "/../../shared/testdata/urltestdata.json");
    if (!file) throw std::runtime_error("urltestdata.json not found beside the source tree");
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
    const std::pair<const char*, std::string> fields[] = {
        {"href", actual.href()},         {"protocol", actual.protocol()}, {"username", actual.username()},
        {"password", actual.password()}, {"host", actual.host()},         {"hostname", actual.hostname()},
        {"port", actual.port()},         {"pathname", actual.pathname()}, {"search", actual.search()},
        {"hash", actual.hash()},         {"origin", actual.origin()},
    };
    std::string differences;
    for (const auto& [name, value] : fields) {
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
        if (!entry.is_object()) continue;
        ++total;
        const std::string input = entry["input"].get<std::string>();
        const bool has_base = !entry["base"].is_null();
        const std::string base_text = has_base ? entry["base"].get<std::string>() : std::string();
        const bool want_failure = entry.value("failure", false);

        std::string problem;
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
    for (const auto& line : unexpected) ADD_FAILURE() << line;
    for (const auto& line : now_passing) ADD_FAILURE() << "now passes, drop it from the known differences: " << line;
    EXPECT_GT(total, 600) << "the test data did not load";
}
