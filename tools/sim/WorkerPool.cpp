/*
 * Forks one child process per seed, keeps a bounded number alive, and collects from each its
 * result text and the end of its error stream through two pipes. A child enters childMain, writes
 * the job's string to one pipe and leaves through _exit, never returning into the parent's code.
 * The parent repeats four steps: start children, poll, drain the pipes, retire those that are
 * over. A job is over when both pipes reach end of file or its time is up.
 */
#include "tools/sim/WorkerPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kStderrKeep = 4096;

struct Running {
    pid_t pid = -1;
    size_t slot = 0;  // index into the outcomes
    int outFd = -1;
    int errFd = -1;
    Clock::time_point started;
    std::string out, err;
};

// A pipe may take only part of a long string, so writing goes on from the offset reached.
void writeAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = ::write(fd, s.data() + off, s.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

// Reads what is there; false once the write end is closed.
bool drain(int fd, std::string& into, size_t keepTail) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            // Trimming only past twice the tail avoids an erase on every read: with 4096, a buffer
            // of 8500 bytes loses its first 4404. A keepTail of 0 keeps everything, as the result
            // text needs.
            if (keepTail && into.size() > 2 * keepTail) into.erase(0, into.size() - keepTail);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The parent's read ends are nonblocking, so an empty pipe returns here instead of holding
        // up the other jobs.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

// Standard output goes to /dev/null, so what the job prints there can't mix with its result, which
// has its own pipe. An exception becomes exit code 3, with its text on the error pipe.
[[noreturn]] void childMain(uint64_t seed, int outFd, int errFd, const std::function<std::string(uint64_t)>& job) {
    ::dup2(errFd, STDERR_FILENO);
    int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
    }
    int code = 0;
    try {
        writeAll(outFd, job(seed));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "job for seed %llu failed: %s\n", static_cast<unsigned long long>(seed), e.what());
        code = 3;
    }
    std::fflush(stderr);
    ::_exit(code);
}

// drain may leave up to 8192 bytes, so the final cut to 4096 is made here.
std::string tail(const std::string& s) {
    return s.size() > kStderrKeep ? s.substr(s.size() - kStderrKeep) : s;
}

}  // namespace

const char* statusName(JobOutcome::Status s) {
    switch (s) {
        case JobOutcome::Status::Ok: return "ok";
        case JobOutcome::Status::Crashed: return "crash";
        case JobOutcome::Status::Failed: return "failed";
        case JobOutcome::Status::TimedOut: return "hang";
    }
    return "?";
}

std::vector<JobOutcome> runPool(const std::vector<uint64_t>& seeds, const PoolSettings& settings,
                                const std::function<std::string(uint64_t)>& job,
                                const std::function<void(const JobOutcome&)>& done) {
    std::vector<JobOutcome> outcomes(seeds.size());
    std::vector<Running> running;
    size_t next = 0;
    // With 0 or fewer jobs no child would ever start and the loop below would never end.
    const size_t jobs = static_cast<size_t>(std::max(1, settings.jobs));
    std::fflush(nullptr);  // nothing buffered may be written twice by the children

    // Reaps the child, fills its outcome and closes what is still open. The forced status is for a
    // job killed at its limit, which the wait status alone would show as a crash by SIGKILL.
    auto finish = [&](Running& r, JobOutcome::Status forced, bool force) {
        int status = 0;
        while (::waitpid(r.pid, &status, 0) < 0 && errno == EINTR) {
        }
        JobOutcome& o = outcomes[r.slot];
        o.wallSeconds = std::chrono::duration<double>(Clock::now() - r.started).count();
        o.stderrTail = tail(r.err);
        if (force) {
            o.status = forced;
        } else if (WIFSIGNALED(status)) {
            o.status = JobOutcome::Status::Crashed;
            o.signal = WTERMSIG(status);
        } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            o.status = JobOutcome::Status::Failed;
            o.exitCode = WEXITSTATUS(status);
        } else {
            o.status = JobOutcome::Status::Ok;
            o.output = std::move(r.out);
        }
        if (r.outFd >= 0) ::close(r.outFd);
        if (r.errFd >= 0) ::close(r.errFd);
        if (done) done(o);
    };

    while (next < seeds.size() || !running.empty()) {
        while (running.size() < jobs && next < seeds.size()) {
            int outPipe[2], errPipe[2];
            if (::pipe(outPipe) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
            if (::pipe(errPipe) != 0) {
                ::close(outPipe[0]);
                ::close(outPipe[1]);
                throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
            }
            outcomes[next].seed = seeds[next];
            pid_t pid = ::fork();
            if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
            if (pid == 0) {
                ::close(outPipe[0]);
                ::close(errPipe[0]);
                // The fork also copied the read ends of the other jobs. Their write ends are not
                // among them, because the parent closes those right after each fork; a later child
                // therefore can't delay an earlier job's end of file.
                for (const Running& r : running) {
                    ::close(r.outFd);
                    ::close(r.errFd);
                }
                childMain(seeds[next], outPipe[1], errPipe[1], job);
            }
            ::close(outPipe[1]);
            ::close(errPipe[1]);
            ::fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
            ::fcntl(errPipe[0], F_SETFL, O_NONBLOCK);
            Running r;
            r.pid = pid;
            r.slot = next++;
            r.outFd = outPipe[0];
            r.errFd = errPipe[0];
            r.started = Clock::now();
            running.push_back(std::move(r));
        }

        std::vector<pollfd> fds;
        for (const Running& r : running) {
            if (r.outFd >= 0) fds.push_back({r.outFd, POLLIN, 0});
            if (r.errFd >= 0) fds.push_back({r.errFd, POLLIN, 0});
        }
        // The wait is capped at 100 ms so that time limits are checked even while every job is
        // silent.
        if (!fds.empty()) ::poll(fds.data(), fds.size(), 100);

        // The index moves on only past a job that stays; after an erase the next one has slid into
        // its place.
        for (size_t i = 0; i < running.size();) {
            Running& r = running[i];
            if (r.outFd >= 0 && !drain(r.outFd, r.out, 0)) {
                ::close(r.outFd);
                r.outFd = -1;
            }
            if (r.errFd >= 0 && !drain(r.errFd, r.err, kStderrKeep)) {
                ::close(r.errFd);
                r.errFd = -1;
            }
            const double age = std::chrono::duration<double>(Clock::now() - r.started).count();
            // Tested before the age, so a job that has closed both pipes counts as finished even
            // when it is seen past the limit.
            if (r.outFd < 0 && r.errFd < 0) {
                finish(r, JobOutcome::Status::Ok, false);
            } else if (age > settings.timeoutSeconds) {
                ::kill(r.pid, SIGKILL);
                finish(r, JobOutcome::Status::TimedOut, true);
            } else {
                ++i;
                continue;
            }
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return outcomes;
}

}  // namespace sim
