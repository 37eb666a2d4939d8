#pragma once
// Runs one job per seed, each in its own forked process (the engine keeps its state in
// process-wide statics, so a fresh process per match is the clean slate), at most `jobs` at a
// time. A job that crashes, exits with a failure or runs past the time limit is reported as
// such and the others go on.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sim {

struct JobOutcome {
    enum class Status { Ok, Crashed, Failed, TimedOut };
    uint64_t seed = 0;
    Status status = Status::Ok;
    std::string output;       // what the job returned (Ok only)
    std::string stderrTail;   // the last lines the process wrote to its error stream
    int exitCode = 0;         // Failed: the process's exit code
    int signal = 0;           // Crashed: the signal that ended it
    double wallSeconds = 0;
};

const char* statusName(JobOutcome::Status s);

struct PoolSettings {
    int jobs = 1;
    double timeoutSeconds = 120;  // wall-clock limit per job
};

// `job` runs in the child process; what it returns is the outcome's output. `done` is called
// in the parent as each job finishes, in finishing order. Outcomes come back in seed order.
std::vector<JobOutcome> runPool(const std::vector<uint64_t>& seeds, const PoolSettings& settings,
                                const std::function<std::string(uint64_t seed)>& job,
                                const std::function<void(const JobOutcome&)>& done = nullptr);

}  // namespace sim
