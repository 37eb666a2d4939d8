// --record and --replay on the executable: an autoplay run recorded headless replays to
// "replay matches"; a changed constant parts at the first frame it touches and says what
// differs; a replay from another build plays with a warning; a file that is no usable replay is
// one line and exit code 2.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>

#include "engine/core/Json.h"
#include "game/replay/ReplayFormat.h"

namespace fs = std::filesystem;

namespace {

struct Result {
    int code = -1;
    std::string out, err;
};

std::string quote(const std::string& s) { return "'" + s + "'"; }

Result run(const std::string& args, const fs::path& dir) {
    const fs::path err = dir / "stderr.txt";
    std::string cmd = quote(THRONG_EXE) + " " + args + " 2>" + quote(err.string());
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(err);
    std::stringstream ss;
    ss << in.rdbuf();
    r.err = ss.str();
    return r;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class ReplayRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Each test runs in a process of its own, side by side with the others.
        dir_ = fs::temp_directory_path() / ("throng-replay-run-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // One recording for the suite: an autoplay run of one match, recorded headless.
        Result r = run("--headless --autoplay --matches 1 --seed 5 --prefs " + quote((dir_ / "prefs").string()) +
                        " --record " + quote(recording().string()),
                    dir_);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static fs::path recording() { return dir_ / "autoplay.thr"; }
    static fs::path dir_;
};
fs::path ReplayRunTest::dir_;

TEST_F(ReplayRunTest, AnAutoplayRunReplaysToTheSameState) {
    Result r = run("--headless --replay " + quote(recording().string()), dir_);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("replay matches (", 0), 0u) << r.out;
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << "same build, no warning: " << r.err;
}

TEST_F(ReplayRunTest, AChangedConstantPartsAtTheFirstFrameItTouches) {
    // The same build with the player's running speed changed in a copy of the game scene.
    const fs::path assets = dir_ / "assets";
    fs::remove_all(assets);
    fs::copy(fs::path(THRONG_ROOT) / "assets", assets, fs::copy_options::recursive);
    auto scene = engine::core::Json::parse(readFile(assets / "scenes" / "Game.json"));
    int changed = 0;
    for (auto& object : scene["objects"]) {
        for (auto& component : object["components"]) {
            if (component.value("type", "") == "GX_PlayerMovement") {
                component["speed"] = component.value("speed", 6.0) + 0.5;
                ++changed;
            }
        }
    }
    ASSERT_EQ(changed, 1) << "the player's movement in Game.json";
    writeFile(assets / "scenes" / "Game.json", scene.dump(1));

    Result r = run("--headless --replay " + quote(recording().string()) + " --assets " + quote(assets.string()), dir_);
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    unsigned frame = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str(), "replay diverges at frame %u", &frame), 1) << r.out;
    // The leader only runs once the match has started (a second of menu at least).
    EXPECT_GT(frame, 30u) << r.out;
    // The player's leader is named among the differences (its count may differ there too).
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(group 0 \(You\): (count [^,]*, )?leader at \()"))) << r.out;
}

TEST_F(ReplayRunTest, AReplayFromAnotherBuildPlaysWithAWarning) {
    game::Replay replay;
    std::string error;
    ASSERT_TRUE(game::readReplayFile(recording().string(), replay, error)) << error;
    replay.buildId = "0123456789ab GNU 1.0 Debug";
    const fs::path other = dir_ / "other-build.thr";
    writeFile(other, game::encodeReplay(replay));
    Result r = run("--headless --replay " + quote(other.string()), dir_);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("replay matches (", 0), 0u) << r.out;
    EXPECT_NE(r.err.find("warning: " + other.string() + " was recorded by build \"0123456789ab GNU 1.0 Debug\""),
              std::string::npos)
        << r.err;
}

TEST_F(ReplayRunTest, AnUnusableFileIsOneLineAndExitCodeTwo) {
    const std::string good = readFile(recording());
    ASSERT_GT(good.size(), 1000u);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.thr", [](const fs::path&) {}, "no such replay file"},
        {"folder.thr", [](const fs::path& p) { fs::create_directories(p); }, "not a plain file"},
        {"text.thr", [](const fs::path& p) { writeFile(p, "hello\n"); }, "not a Throng replay"},
        {"truncated.thr", [&](const fs::path& p) { writeFile(p, good.substr(0, good.size() / 2)); }, "truncated"},
        {"version.thr",
         [&](const fs::path& p) {
             std::string b = good;
             b[8] = 9;
             writeFile(p, b);
         },
         "replay format version 9; this build reads version 1"},
        {"oversized.thr",
         [&](const fs::path& p) {
             writeFile(p, good);
             fs::resize_file(p, game::ReplayLimits::kMaxFileBytes + 1);  // sparse: costs no disk
         },
         "too large for a replay"},
        {"hostile.thr",
         [&](const fs::path& p) {
             std::string b = good.substr(0, 60);
             for (int i = 0; i < 5000; ++i) b += static_cast<char>(0xff);
             writeFile(p, b);
         },
         ""},
    };
    for (const Case& c : cases) {
        const fs::path p = dir_ / c.name;
        fs::remove_all(p);
        c.make(p);
        Result r = run("--headless --replay " + quote(p.string()), dir_);
        EXPECT_EQ(r.code, 2) << c.name << ": " << r.err;
        EXPECT_EQ(r.err.rfind("throng: " + p.string() + ": " + c.reason, 0), 0u) << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one line: " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.name << ": " << r.out;
    }
}

}  // namespace
