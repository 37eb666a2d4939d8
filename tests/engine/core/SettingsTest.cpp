#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/Settings.h"

using namespace engine::core;
namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("throng-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        Debug::setStderr(false);
        Debug::clearMemory();
    }
    void TearDown() override {
        fs::remove_all(dir);
        Debug::setStderr(true);
    }
    void write(const std::string& text) {
        std::ofstream(dir / "settings.json") << text;
    }
};

TEST_F(SettingsTest, ValuesPersistAcrossOpens) {
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat", 3), 3);
    Settings::setInt("PlayerIndexMat", 5);
    Settings::setFloat("volume", 0.5f);
    Settings::setString("name", "Ace");
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 5);
    EXPECT_FLOAT_EQ(Settings::getFloat("volume"), 0.5f);
    EXPECT_EQ(Settings::getString("name"), "Ace");
    EXPECT_FLOAT_EQ(Settings::getFloat("PlayerIndexMat", -1), -1);  // typed: an int is not a float
    Settings::deleteKey("name");
    EXPECT_FALSE(Settings::hasKey("name"));
}

TEST_F(SettingsTest, CorruptFileIsReportedOnceReadAsEmptyAndKept) {
    for (const char* bad : {"{not json", "[1,2]", R"({"int": {"PlayerIndexMat": "x"}})", ""}) {
        write(bad);
        Debug::clearMemory();
        Settings::open(dir.string());
        EXPECT_EQ(Settings::getInt("PlayerIndexMat", 0), 0) << bad;
        Settings::getInt("other");
        int warnings = 0;
        for (const auto& l : Debug::lines()) warnings += l.level == LogLevel::Warning;
        if (std::string(bad).empty()) {
            EXPECT_EQ(warnings, 1);
        } else {
            EXPECT_EQ(warnings, 1) << bad;
            std::ifstream kept(dir / "settings.json.corrupt");
            std::string text((std::istreambuf_iterator<char>(kept)), {});
            EXPECT_EQ(text, bad);
        }
        // The store goes on working.
        Settings::setInt("PlayerIndexMat", 2);
        Settings::open(dir.string());
        EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 2);
    }
}

TEST_F(SettingsTest, InterruptedWriteLeavesThePreviousFile) {
    Settings::open(dir.string());
    Settings::setInt("PlayerIndexMat", 4);
    // A crash mid-write leaves a partial temp file beside the real one.
    std::ofstream(dir / "settings.json.tmp") << "{\"int\": {\"PlayerIndexMat\": 9";
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 4);
    Settings::setInt("PlayerIndexMat", 6);
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 6);
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
}

}  // namespace
