#include "update/WebURL.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::core {
namespace {

TEST(UpdateWebURL, AcceptsHttpAndHttpsURLsWithAHost) {
    const std::string accepted[] = {
        "https://example.com/download",
        "http://example.com",
        "HTTPS://Example.com/",
        "https://example.com:8443/a/b?version=1.3&os=mac#notes",
        "https://user:secret@example.com/",
        "https://127.0.0.1/download",
        "https://[::1]:8080/download",
        "https://example.com/caf%C3%A9",
        "https://example.com?",
    };
    for (const std::string& url : accepted) {
        EXPECT_TRUE(isWebURL(url)) << url;
    }
}

TEST(UpdateWebURL, RefusesOtherSchemesAndTextThatDoesNotParse) {
    const std::string refused[] = {
        "",
        "example.com/download",
        "/download",
        "file:///Applications/Calculator.app",
        "javascript:alert(1)",
        "velmora-helper://install",
        "x-apple.systempreferences:com.apple.preference.security",
        "ftp://example.com/file",
        "https:example.com",
        "https:/example.com",
        "https://",
        "https:///download",
        "https://:443/download",
        "https://example.com:80a/",
        "https://exa mple.com/",
        "https://example.com/a b",
        "https://example.com/\n",
        " https://example.com/",
        "https://example.com/%zz",
        "https://example.com/%4",
        "https://example.com/#a#b",
        "https://[::1/",
        "https://[]/",
        "https://[v1.x]/",
        "https://example.com/\"onclick",
        "https://example.com/<script>",
        "https://ex\\ample.com/",
        "https://example.com/caf\xc3\xa9",
        "http\xc3\xa9://example.com/",
    };
    for (const std::string& url : refused) {
        EXPECT_FALSE(isWebURL(url)) << url;
    }
}

} // namespace
} // namespace velmora::core
