/*
 * Drives runPool with jobs that misbehave on purpose and checks what comes back for each seed. The
 * first test mixes jobs that abort, exit, hang and succeed in one run, so one bad job must not
 * cost the others their result. The second uses a file on disk as a flag that a job can see when
 * another is still at work.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tools/sim/WorkerPool.h"

using namespace sim;

TEST(WorkerPoolTest, CrashesFailuresAndHangsAreReportedAndTheOtherJobsFinish) {
    std::vector<uint64_t> seeds;
    for (uint64_t s = 1; s <= 12; ++s) seeds.push_back(s);
    std::vector<uint64_t> finished;
    // Seed 8 never returns, so the run can end only through the 1.0 second limit; the wallSeconds
    // check below uses the same number.
    auto outcomes = runPool(
        seeds, {4, 1.0},
        [](uint64_t seed) -> std::string {
            if (seed == 3) std::abort();
            if (seed == 5) {
                std::fprintf(stderr, "giving up on %d\n", static_cast<int>(seed));
                std::exit(7);
            }
            if (seed == 8) {
                // pause() returns once a signal handler has run, so the loop keeps the job
                // hanging.
                for (;;) ::pause();
            }
            // The seed is part of the length, so seed 4 gives 100004 characters and an output
            // handed to the wrong job fails the size check.
            return std::string(100000 + seed, 'x');  // more than a pipe holds
        },
        [&](const JobOutcome& o) { finished.push_back(o.seed); });
    ASSERT_EQ(outcomes.size(), seeds.size());
    // Just the number of callbacks is checked, because jobs running side by side may finish in any
    // order.
    EXPECT_EQ(finished.size(), seeds.size());
    for (size_t i = 0; i < seeds.size(); ++i) {
        const JobOutcome& o = outcomes[i];
        EXPECT_EQ(o.seed, seeds[i]) << "outcomes come back in seed order";
        switch (o.seed) {
            case 3:
                EXPECT_EQ(o.status, JobOutcome::Status::Crashed);
                EXPECT_EQ(o.signal, SIGABRT);
                break;
            case 5:
                EXPECT_EQ(o.status, JobOutcome::Status::Failed);
                EXPECT_EQ(o.exitCode, 7);
                EXPECT_NE(o.stderrTail.find("giving up on 5"), std::string::npos);
                break;
            case 8:
                EXPECT_EQ(o.status, JobOutcome::Status::TimedOut);
                EXPECT_GE(o.wallSeconds, 1.0);
                break;
            default:
                EXPECT_EQ(o.status, JobOutcome::Status::Ok) << o.seed;
                EXPECT_EQ(o.output.size(), 100000 + o.seed);
        }
    }
}

TEST(WorkerPoolTest, NoMoreJobsRunAtOnceThanAsked) {
    // Each job holds a lock file while it runs; two at once would find the other's file.
    char dir[] = "/tmp/throng-pool-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string lock = std::string(dir) + "/busy";
    auto outcomes = runPool({1, 2, 3, 4, 5, 6}, {1, 30}, [&](uint64_t) -> std::string {
        // The look must come before the job creates the file, or it would find its own.
        bool clash = ::access(lock.c_str(), F_OK) == 0;
        if (FILE* f = std::fopen(lock.c_str(), "w")) std::fclose(f);
        ::usleep(20000);
        std::remove(lock.c_str());
        return clash ? "clash" : "alone";
    });
    for (const JobOutcome& o : outcomes) EXPECT_EQ(o.output, "alone");
    ::rmdir(dir);
}
