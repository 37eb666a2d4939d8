/*
 * Checks the rules that decide which addresses may be contacted, and the text helpers that prepare
 * addresses for logs and queries. The cases are plain calls on strings, so nothing here touches
 * the network.
 */
#include "engine/net/UrlPolicy.h"

#include <gtest/gtest.h>

#include <string>

using engine::net::UrlPolicy;

namespace {

TEST(UrlPolicyTest, AllowsHttpsAndLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool loopbackAllowed;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/feed.xml", false, true},
        {"HTTPS://EXAMPLE.COM/", false, true},
        {"http://example.com/", false, false},
        {"http://example.com/", true, false},
        {"http://127.0.0.1:8080/x", false, false},
        {"http://127.0.0.1:8080/x", true, true},
        {"http://127.9.8.7/x", true, true},
        {"http://localhost/x", true, true},
        {"http://[::1]:99/x", true, true},
        {"http://10.0.0.1/x", true, false},
        {"http://192.168.1.1/x", true, false},
        {"http://0.0.0.0/x", true, false},
        {"http://127.0.0.1.example.com/x", true, false},
        {"http://localhost.example.com/x", true, false},
        {"ftp://127.0.0.1/x", true, false},
        {"file:///etc/passwd", true, false},
        {"market://details?id=x", true, false},
        {"javascript:alert(1)", true, false},
        {"https://exa mple.com/", false, false},
        {"https://example.com/\n", false, false},
        {"", false, false},
        {"not a url", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        auto check = UrlPolicy::check(c.url, c.loopbackAllowed);
        EXPECT_EQ(check.allowed, c.allowed) << check.reason;
        // A refusal must come with a reason, because callers show it in their error message.
        if (!c.allowed) {
            EXPECT_FALSE(check.reason.empty());
        }
    }
}

TEST(UrlPolicyTest, LoopbackAddressesAreRecognisedByValue) {
    EXPECT_TRUE(UrlPolicy::isLoopbackAddress("127.0.0.1"));
    EXPECT_TRUE(UrlPolicy::isLoopbackAddress("::1"));
    EXPECT_TRUE(UrlPolicy::isLoopbackAddress("[::1]"));
    EXPECT_TRUE(UrlPolicy::isLoopbackAddress("::ffff:127.0.0.5"));
    EXPECT_FALSE(UrlPolicy::isLoopbackAddress("128.0.0.1"));
    EXPECT_FALSE(UrlPolicy::isLoopbackAddress("::ffff:10.0.0.1"));
    EXPECT_FALSE(UrlPolicy::isLoopbackAddress("localhost"));  // a name, not an address
}

TEST(UrlPolicyTest, RedactKeepsOnlySchemeAndHost) {
    // The port stays, while path and query, where ids and tokens tend to be, become three dots.
    EXPECT_EQ(UrlPolicy::redact("https://api.example.com:8443/1/users/abc?token=zzz"), "https://api.example.com:8443/...");
    // A percent-encoded host decodes to any bytes; the log line gets printable ASCII (found by
    // fuzzing). libcurl keeps such a host; the browser's URL parser refuses it.
    const std::string odd = UrlPolicy::redact("https://ex%ddample.com/");
    // %dd decodes to one byte outside ASCII, which is shown as a question mark. Either answer is
    // accepted because it depends on the URL parser in use.
    EXPECT_TRUE(odd == "https://ex?ample.com/..." || odd == "(invalid address)") << odd;
    // A space becomes %20 and not a plus sign, the slash is escaped too, and é gives two escapes
    // because it is two bytes in UTF-8.
    EXPECT_EQ(UrlPolicy::encodeComponent("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

}  // namespace
