/*
 * Exercises reading, writing and backing up files on a real file system, including folders that
 * can't be used, temp files left by ended processes and several writers at once. Each test gets a
 * folder of its own, created before it and deleted after it. Failures are expected as return
 * values with an error text. The concurrent test reads while others write, so a half-written file
 * would show up as invalid JSON.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/AtomicFile.h"
#include "engine/core/Json.h"

using namespace engine::core;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("throng-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
};

// Gives the id of a process that has already ended. The waitpid matters: an unreaped child still
// holds its id and could pass for a running process. _exit leaves the child without running the
// exit handlers or flushing the streams it copied from the parent.
pid_t deadPid() {
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// Folders that cannot be made or checked give an error, never an exception.
TEST_F(AtomicFileTest, UnusableFoldersFailWithAReason) {
    // The two links point at each other, so resolving a path through either never reaches a
    // folder.
    fs::create_symlink(dir / "loop-a", dir / "loop-b");
    fs::create_symlink(dir / "loop-b", dir / "loop-a");
    std::ofstream(dir / "plain-file") << "x";
    // In turn: a parent that is a link loop, a parent that is a plain file, and a name of 300
    // characters, above the usual limit of 255.
    const std::string cases[] = {
        (dir / "loop-a" / "throng").string(),
        (dir / "plain-file" / "throng").string(),
        (dir / std::string(300, 'n') / "throng").string(),
    };
    for (const std::string& folder : cases) {
        std::string error;
        // Starting from true makes sure that the false below comes from the call.
        bool ok = true;
        EXPECT_NO_THROW(ok = AtomicFile::ensureDirectory(folder, &error)) << folder;
        EXPECT_FALSE(ok) << folder;
        EXPECT_NE(error.find("cannot create folder"), std::string::npos) << error;
        error.clear();
        EXPECT_NO_THROW(ok = AtomicFile::write(folder + "/store.json", "{}", &error));
        EXPECT_FALSE(ok);
        EXPECT_FALSE(error.empty());
        // Here the test asks only that reading doesn't throw; the result is not looked at.
        EXPECT_NO_THROW(AtomicFile::read(folder + "/store.json", &error));
    }
}

TEST_F(AtomicFileTest, TempFilesOfEndedProcessesAreRemovedOthersKept) {
    const std::string path = (dir / "backend.json").string();
    const std::string stale = path + ".tmp-" + std::to_string(deadPid());
    // Temp names come in two forms, with the process id alone or with a further number after it,
    // and both must be recognised.
    const std::string staleNew = path + ".tmp-" + std::to_string(deadPid()) + "-3";
    const std::string live = path + ".tmp-" + std::to_string(getppid()) + "-1";  // a running process
    const std::string other = path + ".tmp-notapid";
    for (const auto& f : {stale, staleNew, live, other}) std::ofstream(f) << "partial";
    // An ordinary write to the same path is what sweeps up the stale temp files.
    ASSERT_TRUE(AtomicFile::write(path, "{}"));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(staleNew));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(other));
    int files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 3);  // the file itself, the live writer's and the stranger; no temp of our own
}

// Writers in many threads: each write is whole, the last one wins.
TEST_F(AtomicFileTest, ConcurrentWritesNeverMix) {
    const std::string path = (dir / "store.json").string();
    std::vector<std::thread> writers;
    // The running count is set before any thread starts, so the read loop can't see zero and end
    // too early.
    std::atomic<int> failures{0}, running{4};
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                Json j = {{"writer", t}, {"i", i}, {"pad", std::string(4000, static_cast<char>('a' + t))}};
                if (!AtomicFile::write(path, j.dump())) ++failures;
            }
            --running;
        });
    }
    int torn = 0, reads = 0;
    while (running > 0) {
        auto text = AtomicFile::read(path);
        // Until the first write lands there is no file, so an empty result isn't counted as torn.
        if (!text) continue;
        ++reads;
        if (!Json::accept(*text)) ++torn;
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    // Whichever thread finishes last, its final write has i = 49, so the test needn't know the
    // winner.
    Json last = Json::parse(*AtomicFile::read(path));
    EXPECT_EQ(last["i"], 49);
}

TEST_F(AtomicFileTest, BackupsAreNumberedAndAFolderIsNoFile) {
    const std::string path = (dir / "store.json").string();
    // The file is written anew in each round, so the third backup must hold "bad 2" and the
    // earlier ones keep their own names.
    for (int i = 0; i < 3; ++i) {
        std::ofstream(path) << "bad " << i;
        EXPECT_FALSE(AtomicFile::keepAsBackup(path).empty());
    }
    EXPECT_TRUE(fs::exists(path + ".corrupt"));
    EXPECT_TRUE(fs::exists(path + ".corrupt-2"));
    std::ifstream third(path + ".corrupt-3");
    std::string text((std::istreambuf_iterator<char>(third)), {});
    EXPECT_EQ(text, "bad 2");
    fs::create_directories(dir / "folder.json");
    std::string error;
    auto r = AtomicFile::read((dir / "folder.json").string(), &error);
    // For a folder the result does hold a value, so a caller has to check the error text as well.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(error, "it is a folder, not a file");
}

}  // namespace
