/*
 * Checks how service settings load and how typed reads behave. load() reads a file and parse()
 * takes the text itself; when the input cannot be used, the result is an unloaded config whose
 * getters return the caller's default. Complaints go to the static Debug memory, which has to be
 * cleared before lines are counted. secret() puts an environment variable ahead of the value in
 * the text.
 */
#include "TestFolder.h"

#include "engine/core/Log.h"
#include "engine/services/ServiceConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>

using engine::core::Debug;
using engine::services::ServiceConfig;

namespace {

class ServiceConfigTest : public ::testing::Test {
protected:
    void SetUp() override { Debug::clearMemory(); }
    throng_test::TestFolder dir;
};

TEST_F(ServiceConfigTest, MissingOrMalformedFileGivesOneLineAndDefaults) {
    // The text is 18 characters long and stops where a value is due, so the parser reports column
    // 19.
    dir.write("broken.json", "{\"ads\": {\"appId\": ");
    // Valid JSON, but an array at the top has no keys to look up, so it gets a message of its own.
    dir.write("list.json", "[1, 2]");
    struct Case {
        std::string file;
        std::string line;
    };
    const Case cases[] = {
        {"absent.json", "Service configuration " + dir.file("absent.json") + " was not found; using built-in defaults."},
        {"broken.json", "Service configuration " + dir.file("broken.json") +
                            " is malformed (The JSON text is malformed: parse error at line 1, column 19: syntax error while parsing value - unexpected "
                            "end of input; expected '[', '{', or a literal.); using built-in defaults."},
        {"list.json", "Service configuration " + dir.file("list.json") + " does not hold a JSON object; using built-in defaults."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Debug::clearMemory();
        ServiceConfig cfg = ServiceConfig::load(dir.file(c.file));
        EXPECT_FALSE(cfg.loaded());
        EXPECT_EQ(Debug::texts().size(), 1u);
        EXPECT_TRUE(Debug::contains(c.line)) << (Debug::texts().empty() ? "" : Debug::texts()[0]);
        EXPECT_EQ(cfg.getString("ads.appId", "fallback"), "fallback");
        EXPECT_EQ(cfg.getInt("net.maxRedirects", 5), 5);
    }
}

TEST_F(ServiceConfigTest, ReadsTypedValuesByDottedPathAndWarnsOnceOnWrongTypes) {
    dir.write("s.json", R"({"ads": {"appId": "app-1", "delay": 1.5, "count": 3, "on": true, "bad": "x"}})");
    Debug::clearMemory();
    ServiceConfig cfg = ServiceConfig::load(dir.file("s.json"));
    ASSERT_TRUE(cfg.loaded()) << (Debug::texts().empty() ? "" : Debug::texts()[0]);
    EXPECT_EQ(cfg.getString("ads.appId"), "app-1");
    EXPECT_DOUBLE_EQ(cfg.getNumber("ads.delay", 0), 1.5);
    EXPECT_EQ(cfg.getInt("ads.count", 0), 3);
    EXPECT_TRUE(cfg.getBool("ads.on", false));
    EXPECT_EQ(cfg.getInt("ads.missing", 7), 7);
    ServiceConfig ads = cfg.section("ads");
    EXPECT_EQ(ads.getString("appId"), "app-1");
    // The section still reports the full path ads.bad and shares the parent's memory of keys
    // already warned about, so this read and the next log one line between them.
    EXPECT_EQ(ads.getInt("bad", 9), 9);
    EXPECT_EQ(cfg.getInt("ads.bad", 9), 9);  // same key again: no second line
    EXPECT_EQ(Debug::count("Service configuration " + dir.file("s.json") + ": \"ads.bad\" should be a whole number; using the default."), 1);
    EXPECT_EQ(cfg.getInt("ads.delay", 4), 4);  // 1.5 is not a whole number
}

TEST_F(ServiceConfigTest, HugeNumbersMakeTheFileMalformedNotACrash) {
    // A double ends near 1.8e308, so 1e400 does not fit and the whole text is refused with one log
    // line.
    ServiceConfig cfg = ServiceConfig::parse(R"({"net": {"big": 1e400}})", "inline");
    EXPECT_FALSE(cfg.loaded());
    EXPECT_EQ(Debug::texts().size(), 1u);
}

TEST_F(ServiceConfigTest, SecretsComeFromTheNamedEnvironmentVariableAndAreNeverLogged) {
    ServiceConfig cfg = ServiceConfig::parse(
        R"({"backend": {"clientKeyEnv": "THRONG_TEST_CLIENT_KEY", "clientKey": "file-key", "applicationId": 12}})", "inline");
    ::setenv("THRONG_TEST_CLIENT_KEY", "env-key-123", 1);
    // clientKeyEnv names the variable to read; while that is set, it wins over clientKey.
    EXPECT_EQ(cfg.secret("backend.clientKey"), "env-key-123");
    ::unsetenv("THRONG_TEST_CLIENT_KEY");
    EXPECT_EQ(cfg.secret("backend.clientKey"), "file-key");
    // 12 is a number and not a string, so the answer is empty.
    EXPECT_EQ(cfg.secret("backend.applicationId"), "");
    for (const std::string& line : Debug::texts()) {
        EXPECT_EQ(line.find("env-key-123"), std::string::npos);
        EXPECT_EQ(line.find("file-key"), std::string::npos);
    }
}

}  // namespace
