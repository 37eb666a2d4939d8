/*
 * Checks that Settings, one process-wide store of typed values saved as settings.json, survives
 * reopening, damage, odd values, oversized content and several writers at once. Setters write the
 * file themselves, so the tests call open() again on the same folder to read back from disk what
 * was set. Debug's in-memory log is shared as well: the fixture clears it before each test, and
 * the warnings in it show what the store reported. Each test has a folder of its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <limits>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"

using namespace engine::core;
namespace fs = std::filesystem;

namespace {

// The id of a process that has ended (a child that exits at once).
pid_t deadPid() {
    pid_t pid = fork();
    // _exit skips the exit handlers and stream flushing that the child copied from the test
    // process.
    if (pid == 0) _exit(0);
    // Reaping the child frees its id; until then it would still exist as a zombie.
    waitpid(pid, nullptr, 0);
    return pid;
}

int warningCount() {
    int n = 0;
    for (const auto& l : Debug::lines()) n += l.level == LogLevel::Warning;
    return n;
}

class SettingsTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("throng-settings-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Seed and test name can repeat from run to run, so leftovers go first.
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
    // No save() is needed before this: the second open finds what the setters wrote.
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 5);
    EXPECT_FLOAT_EQ(Settings::getFloat("volume"), 0.5f);
    EXPECT_EQ(Settings::getString("name"), "Ace");
    EXPECT_FLOAT_EQ(Settings::getFloat("PlayerIndexMat", -1), -1);  // typed: an int is not a float
    Settings::deleteKey("name");
    EXPECT_FALSE(Settings::hasKey("name"));
}

TEST_F(SettingsTest, CorruptFileIsReportedOnceReadAsEmptyAndKept) {
    // Each damaged file is kept under its own number; none overwrites an earlier backup.
    const char* backups[] = {"settings.json.corrupt", "settings.json.corrupt-2", "settings.json.corrupt-3",
                             "settings.json.corrupt-4"};
    int n = 0;
    // The kinds of damage include broken JSON, valid JSON that is not an object, and a string
    // where an int belongs.
    for (const char* bad : {"{not json", "[1,2]", R"({"int": {"PlayerIndexMat": "x"}})", ""}) {
        write(bad);
        Debug::clearMemory();
        Settings::open(dir.string());
        EXPECT_EQ(Settings::getInt("PlayerIndexMat", 0), 0) << bad;
        // A second read must not warn again; the count below stays 1.
        Settings::getInt("other");
        int warnings = 0;
        for (const auto& l : Debug::lines()) warnings += l.level == LogLevel::Warning;
        EXPECT_EQ(warnings, 1) << bad;
        std::ifstream kept(dir / backups[n]);
        std::string text((std::istreambuf_iterator<char>(kept)), {});
        EXPECT_TRUE(kept.is_open()) << backups[n];
        EXPECT_EQ(text, bad);
        EXPECT_NE(Debug::texts().back().find(backups[n]), std::string::npos) << Debug::texts().back();
        ++n;
        // The store goes on working.
        Settings::setInt("PlayerIndexMat", 2);
        Settings::open(dir.string());
        EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 2);
    }
}

TEST_F(SettingsTest, InterruptedWriteLeavesThePreviousFile) {
    Settings::open(dir.string());
    Settings::setInt("PlayerIndexMat", 4);
    // A crash mid-write leaves a partial temp file of the dead process beside the real one.
    const std::string orphan = "settings.json.tmp-" + std::to_string(deadPid()) + "-1";
    // Cut off mid-object and holding 9, so reading 4 below shows that the real file was used.
    std::ofstream(dir / orphan) << "{\"int\": {\"PlayerIndexMat\": 9";
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 4);
    Settings::setInt("PlayerIndexMat", 6);
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("PlayerIndexMat"), 6);
    // The name carries the id of an ended process, and by now the leftover is gone.
    EXPECT_FALSE(fs::exists(dir / orphan));
}

TEST_F(SettingsTest, NonFiniteFloatsAreRefusedAndOutOfRangeValuesReadAsTheNearestEnd) {
    Settings::open(dir.string());
    Settings::setFloat("volume", 0.25f);
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        Settings::setFloat("volume", bad);
        EXPECT_FLOAT_EQ(Settings::getFloat("volume"), 0.25f);
    }
    Settings::setInt("kept", 1);
    // Written by another program: beyond the float and int ranges.
    write(R"({"int": {"big": 18446744073709551615, "low": -9223372036854775808, "kept": 1},
              "float": {"huge": 1e300, "tiny": -1e300}})");
    Settings::open(dir.string());
    // Values clamp rather than wrap: 18446744073709551615 cut to 32 bits would read as -1, and
    // -9223372036854775808 as 0.
    EXPECT_EQ(Settings::getInt("big"), INT32_MAX);
    EXPECT_EQ(Settings::getInt("low"), INT32_MIN);
    EXPECT_FLOAT_EQ(Settings::getFloat("huge"), FLT_MAX);
    EXPECT_FLOAT_EQ(Settings::getFloat("tiny"), -FLT_MAX);
    // Writing back what was read keeps every setting.
    Settings::setFloat("huge", Settings::getFloat("huge"));
    Settings::open(dir.string());
    EXPECT_EQ(warningCount(), 3);  // the three refused floats, nothing at the re-open
    EXPECT_EQ(Settings::getInt("kept"), 1);
    EXPECT_FLOAT_EQ(Settings::getFloat("huge"), FLT_MAX);
}

TEST_F(SettingsTest, InvalidUtf8IsStoredReplacedAndLaterSavesWork) {
    Settings::open(dir.string());
    // The literal is split before "e", which would otherwise be read as one more hex digit of
    // \xc3. FF never occurs in UTF-8, and C3 needs a continuation byte, which "e" is not, so each
    // becomes EF BF BD.
    Settings::setString("name", std::string("Ac\xff\xc3" "e"));
    EXPECT_EQ(Settings::getString("name"), "Ac\xEF\xBF\xBD\xEF\xBF\xBD" "e");
    Settings::setInt("after", 7);
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("after"), 7);
    EXPECT_EQ(Settings::getString("name"), "Ac\xEF\xBF\xBD\xEF\xBF\xBD" "e");
    EXPECT_EQ(warningCount(), 0);
}

TEST_F(SettingsTest, OversizedFilesAreSetAsideAndTheStoreNeverGrowsPastTheCap) {
    {
        // The inner block closes the stream, so the file is complete before open. The padding
        // alone equals the cap; the 23 bytes of JSON around it push the file over.
        std::ofstream f(dir / "settings.json");
        f << R"({"string": {"pad": ")" << std::string(Settings::kMaxFileBytes, 'x') << "\"}}";
    }
    Settings::open(dir.string());
    EXPECT_FALSE(Settings::hasKey("pad"));
    EXPECT_EQ(warningCount(), 1);
    EXPECT_TRUE(fs::exists(dir / "settings.json.corrupt"));
    // A value that would push the file past the cap is refused, and what was saved stays readable.
    Settings::setInt("kept", 3);
    Settings::setString("pad", std::string(Settings::kMaxFileBytes, 'y'));
    EXPECT_FALSE(Settings::hasKey("pad"));
    Settings::open(dir.string());
    EXPECT_EQ(Settings::getInt("kept"), 3);
    // One warning for the file set aside and one for the refused value; the last open adds none.
    EXPECT_EQ(warningCount(), 2);
}

TEST_F(SettingsTest, AFolderInPlaceOfTheFileIsReportedAsSuch) {
    fs::create_directories(dir / "settings.json");
    Settings::open(dir.string());
    ASSERT_EQ(warningCount(), 1);
    const std::string w = Debug::texts().back();
    EXPECT_NE(w.find("is a folder"), std::string::npos) << w;
    // A folder is not moved aside as a damaged file would be, and it stays where it was.
    EXPECT_EQ(w.find(".corrupt"), std::string::npos) << w;
    EXPECT_FALSE(Settings::save());
    EXPECT_TRUE(fs::is_directory(dir / "settings.json"));
}

// Two games sharing the folder: every read while both write finds a whole file, and after
// both are killed the file is one writer's last complete content.
TEST_F(SettingsTest, ConcurrentWritersNeverTearTheFile) {
    auto writer = [&](int id) {
        pid_t pid = fork();
        // Only the child goes on, and its loop never ends; the SIGKILL below stops it, wherever in
        // a write it may be.
        if (pid != 0) return pid;
        Settings::open(dir.string());
        for (int i = 0;; ++i) {
            Settings::setString("who", std::string(2000, static_cast<char>('a' + id)));
            Settings::setInt("n", i);
        }
    };
    Settings::open(dir.string());
    // The file must exist before the writers start: a missing one reads as empty text, which would
    // count as torn.
    Settings::setInt("n", 0);
    pid_t a = writer(0), b = writer(1);
    int torn = 0, reads = 0;
    bool sawA = false, sawB = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Runs until 500 whole reads have been made with both writers seen. The 30 second limit ends
    // the loop if one never shows, and the check on sawA and sawB then fails.
    for (int afterBoth = 0; afterBoth < 500 && std::chrono::steady_clock::now() < until;) {
        std::ifstream in(dir / "settings.json");
        std::string text((std::istreambuf_iterator<char>(in)), {});
        ++reads;
        if (!Json::accept(text)) {
            ++torn;
            continue;
        }
        sawA |= text.find("aaaa") != std::string::npos;
        sawB |= text.find("bbbb") != std::string::npos;
        if (sawA && sawB) ++afterBoth;
    }
    kill(a, SIGKILL);
    kill(b, SIGKILL);
    // With both reaped, neither can write during the final open.
    waitpid(a, nullptr, 0);
    waitpid(b, nullptr, 0);
    EXPECT_TRUE(sawA && sawB);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    Debug::clearMemory();
    Settings::open(dir.string());
    EXPECT_EQ(warningCount(), 0);
    EXPECT_EQ(Settings::getString("who").size(), 2000u);
}

}  // namespace
