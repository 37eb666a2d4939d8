/*
 * Exercises DesktopPhoneBridge, which answers Android-style class, field and method calls on a
 * desktop, and the address checks that guard what it opens. Two helpers make the same calls as a
 * store link; the bridge records each call and, at startActivity, hands the address to a browser
 * or store opener or returns an Android-style exception text. Recording openers stand in for real
 * programs, so the tests can see exactly which addresses got through. The last test starts a real
 * script through SystemUrlOpener to see what a child process receives.
 */
#include "TestFolder.h"

#include "engine/services/DesktopPhoneBridge.h"
#include "engine/services/RecordingUrlOpener.h"
#include "engine/services/SystemUrlOpener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>

using namespace engine::services;

namespace {

// The calls a store link makes: a view intent for `uri`, bound to `package` when given.
BridgeResult openThroughIntent(PhoneBridge& b, const std::string& uri, const std::string& package) {
    // Each result's value is passed on to the next call, and only the result of startActivity is
    // returned. That is where an address nobody can handle shows up as an error.
    BridgeResult intent = b.newObject("android.content.Intent");
    BridgeResult action = b.getStatic("android.content.Intent", "ACTION_VIEW");
    b.call(intent.value, "setAction", {action.value});
    BridgeResult parsed = b.callStatic("android.net.Uri", "parse", {uri});
    b.call(intent.value, "setData", {parsed.value});
    // Without a package the intent is open to whichever handler takes the address, as the web
    // fallback needs.
    if (!package.empty()) b.call(intent.value, "setPackage", {package});
    BridgeResult activity = b.getStatic(PhoneBridge::kPlayerClass, "currentActivity");
    return b.call(activity.value, "startActivity", {intent.value});
}

// Store app first, the store's web page when no app can take it.
bool openStorePage(PhoneBridge& b, const std::string& package) {
    // The web page is tried only when the store intent fails, so one tap opens at most one of
    // them.
    if (openThroughIntent(b, "market://details?id=" + package, "com.android.vending").ok()) return true;
    return openThroughIntent(b, "https://play.example.com/store/apps/details?id=" + package, "").ok();
}

// Pins the exact call sequence, failed last call included. The records keep arguments in printed
// form, so text stands in quotes, and the ACTION_VIEW constant appears as the value that getStatic
// returned.
TEST(PhoneBridgeTest, StoreLinkCallsAreRecordedInOrder) {
    RecordingUrlOpener browser;
    DesktopPhoneBridge bridge(browser);
    openThroughIntent(bridge, "market://details?id=org.throng.game", "com.android.vending");
    std::vector<std::string> seen;
    for (const auto& c : bridge.calls()) seen.push_back(c.kind + " " + c.className + "." + c.member);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "new android.content.Intent.<init>",
                        "getStatic android.content.Intent.ACTION_VIEW",
                        "call android.content.Intent.setAction",
                        "callStatic android.net.Uri.parse",
                        "call android.content.Intent.setData",
                        "call android.content.Intent.setPackage",
                        "getStatic org.throng.engine.PlayerActivity.currentActivity",
                        "call android.app.Activity.startActivity",
                    }));
    EXPECT_EQ(bridge.calls()[2].args, std::vector<std::string>{"\"android.intent.action.VIEW\""});
    EXPECT_EQ(bridge.calls()[3].args, std::vector<std::string>{"\"market://details?id=org.throng.game\""});
    // The failure is kept in the record of the call as well as returned. Its text repeats the
    // action, address and package set on the intent by the earlier calls.
    EXPECT_EQ(bridge.calls().back().error,
              "android.content.ActivityNotFoundException: No Activity found to handle Intent { "
              "act=android.intent.action.VIEW dat=market://details?id=org.throng.game pkg=com.android.vending }");
}

// With no store opener given to the bridge, the market address has no handler, and the browser
// receives only the https one.
TEST(PhoneBridgeTest, MarketIntentFailsWithoutAStoreHandlerSoTheWebFallbackOpens) {
    RecordingUrlOpener browser;
    DesktopPhoneBridge bridge(browser);
    EXPECT_TRUE(openStorePage(bridge, "org.throng.game"));
    EXPECT_EQ(browser.opened(), std::vector<std::string>{"https://play.example.com/store/apps/details?id=org.throng.game"});
}

TEST(PhoneBridgeTest, ConfiguredStoreHandlerTakesTheMarketIntent) {
    RecordingUrlOpener browser;
    RecordingUrlOpener store(true);
    // The optional second argument is the opener for market addresses. Once it takes the first
    // intent, the browser is not asked.
    DesktopPhoneBridge bridge(browser, &store);
    EXPECT_TRUE(openStorePage(bridge, "org.throng.game"));
    EXPECT_EQ(store.opened(), std::vector<std::string>{"market://details?id=org.throng.game"});
    EXPECT_TRUE(browser.opened().empty());
}

// Both openers are present here, so a refusal comes from the address itself and not from a missing
// handler.
TEST(PhoneBridgeTest, OnlyHttpsAndMarketAddressesAreEverHandedOn) {
    RecordingUrlOpener browser;
    RecordingUrlOpener store(true);
    DesktopPhoneBridge bridge(browser, &store);
    const char* refused[] = {"http://example.com/", "file:///etc/passwd", "javascript:alert(1)", "intent://x",
                             "https://exa mple.com/", "tel:123", ""};
    for (const char* uri : refused) {
        SCOPED_TRACE(uri);
        BridgeResult r = openThroughIntent(bridge, uri, "");
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error.rfind("android.content.ActivityNotFoundException: No Activity found to handle Intent", 0), 0u);
    }
    EXPECT_TRUE(browser.opened().empty());
    EXPECT_TRUE(store.opened().empty());
    browser.setFailing(true);  // no browser installed: the failure comes back to the caller
    EXPECT_FALSE(openThroughIntent(bridge, "https://example.com/", "").ok());
}

// The one check every opener uses: the parsed scheme, a host, no user name, printable ASCII.
TEST(UrlOpenerTest, OnlyWellFormedHttpsAndMarketAddressesPass) {
    struct Case {
        const char* url;
        bool market;
        bool ok;
    };
    const Case cases[] = {
        {"https://example.com/page?x=1#a", false, true},
        {"HTTPS://Example.com", false, true},
        {"https://[::1]:8443/", false, true},
        {"market://details?id=org.throng.game", true, true},
        {"market://details?id=org.throng.game", false, false},
        {"https:///etc/passwd", false, false},
        {"https:/example.com/", false, false},
        {"https://user@example.com/", false, false},
        {"https://user:pw@example.com/", false, false},
        {"https://:pw@example.com/", false, false},
        {"https://example.com/\xc3\xa9", false, false},
        {"https://exa\x01mple.com/", false, false},
        {"https://", false, false},
        {"https://?q", false, false},
        {"file:///etc/passwd", true, false},
        {"javascript:alert(1)", true, false},
        {"market:details?id=x", true, false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(UrlOpener::acceptable(c.url, c.market, &why), c.ok) << c.url << ": " << why;
        // The reason is filled exactly when the address is refused, so callers can show it as it
        // is.
        EXPECT_EQ(why.empty(), c.ok) << c.url;
    }
}

TEST(PhoneBridgeTest, UnknownClassesMethodsAndReleasedObjectsAreErrors) {
    RecordingUrlOpener browser;
    DesktopPhoneBridge bridge(browser);
    EXPECT_FALSE(bridge.findClass("com.example.Missing"));
    EXPECT_TRUE(bridge.findClass("android.content.Intent"));
    EXPECT_EQ(bridge.newObject("com.example.Missing").error, "java.lang.ClassNotFoundException: com.example.Missing");
    BridgeResult intent = bridge.newObject("android.content.Intent");
    // Methods are looked up by name and argument types together: setAction exists for text, but 42
    // is passed as a long and finds no match.
    EXPECT_EQ(bridge.call(intent.value, "setAction", {42}).error,
              "java.lang.NoSuchMethodError: android.content.Intent.setAction(long)");
    EXPECT_EQ(bridge.getStatic("android.content.Intent", "ACTION_DIAL").error,
              "java.lang.NoSuchFieldError: android.content.Intent.ACTION_DIAL");
    // A default-constructed BridgeValue is the null reference.
    EXPECT_EQ(bridge.call(BridgeValue(), "startActivity").error, "java.lang.NullPointerException: startActivity called on null");
    // After release the handle stays recognisable, so later use gives an error that says so.
    bridge.release(intent.value);
    EXPECT_NE(bridge.call(intent.value, "setAction", {"x"}).error.find("was released"), std::string::npos);
}

TEST(SystemUrlOpenerTest, ProgramGetsTheAddressAsOneArgumentWithoutAShell) {
    throng_test::TestFolder dir;
    // The script writes env.txt first and args.txt second, so once args.txt exists the environment
    // dump is complete. It notes the argument count and the first argument.
    dir.write("opener.sh", "#!/bin/sh\nenv > \"$(dirname \"$0\")/env.txt\"\n"
                           "printf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n");
    ::setenv("THRONG_TEST_SECRET_KEY", "s3cret", 1);
    ::chmod(dir.file("opener.sh").c_str(), 0755);
    SystemUrlOpener opener(dir.file("opener.sh"));
    // The address is full of shell syntax: a shell would run touch, with ${IFS} standing for the
    // space, and create the file "pwned". Passed straight to the program, it stays plain text in
    // one argument.
    const std::string url = "https://example.com/a;touch${IFS}" + dir.file("pwned") + "&b=$(id)`id`";
    std::string error;
    ASSERT_TRUE(opener.open(url, &error)) << error;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // open() does not wait for the program to end, so the test polls for its output for up to 5 s.
    while (!dir.exists("args.txt") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates args.txt when it sets up the redirection, before printf has written to it;
    // the short pause lets the content arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dir.read("args.txt"), "1\n" + url + "\n");
    EXPECT_FALSE(dir.exists("pwned"));
    // Only a minimal environment goes with it: none of the game's own variables.
    std::string env = dir.read("env.txt");
    ::unsetenv("THRONG_TEST_SECRET_KEY");
    EXPECT_EQ(env.find("s3cret"), std::string::npos) << env;
    EXPECT_NE(env.find("PATH="), std::string::npos) << env;

    EXPECT_FALSE(opener.open("http://example.com/", &error));
    EXPECT_EQ(error, "Only https addresses are opened.");
    // A program that cannot be started is reported by open() itself, although a started one runs
    // on alone.
    SystemUrlOpener missing(dir.file("no-such-program"));
    EXPECT_FALSE(missing.open("https://example.com/", &error));
    EXPECT_NE(error.find("could not be started"), std::string::npos);
}

}  // namespace
