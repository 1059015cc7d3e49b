// libFuzzer target: any bytes, parsed alone and against a base, must never crash, and a
// parsed URL's serialisation must read back as exactly the same URL.
#include "base/url/url.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check_stable(const tumbleby::url::Url& url, std::string_view input) {
    const std::string href = url.href();
    const auto again = tumbleby::url::parse(href);
    if (!again || again->href() != href) {
        std::fprintf(stderr, "not stable: input \"%.*s\" gave \"%s\", which reads back as \"%s\"\n",
                     static_cast<int>(input.size()), input.data(), href.c_str(),
                     again ? again->href().c_str() : again.error().c_str());
        std::abort();
    }
    // The getters take other paths through the record; they must hold up on every URL.
    const std::string parts[] = {url.protocol(), url.host(), url.hostname(), url.port(),
                                 url.pathname(), url.search(), url.hash(), url.origin()};
    (void)parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (auto url = tumbleby::url::parse(input)) check_stable(*url, input);

    static const auto bases = [] {
        std::vector<tumbleby::url::Url> list;
        for (const char* text : {"https://user:pw@example.com:8443/a/b/c?q#f", "file:///C:/dir/file", "sc://host/p/q",
                                 "sc:opaque"}) {
            list.push_back(*tumbleby::url::parse(text));
        }
        return list;
    }();
    for (const auto& base : bases) {
        if (auto url = tumbleby::url::parse(input, base)) check_stable(*url, input);
    }
    return 0;
}
