// throng-sim: plays seeded headless matches with the bot on a pool of worker processes,
// writes one JSON line per match and a report with the balance goals and pictures.

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "tools/sim/MatchRun.h"
#include "tools/sim/Report.h"
#include "tools/sim/SimOptions.h"
#include "tools/sim/WorkerPool.h"

using engine::core::Json;
namespace fs = std::filesystem;

namespace {

// hardware_concurrency may return 0 when the count is unknown, which gives one job; 4 cores give 4
// and 16 give 6.
int defaultJobs() {
    unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(n == 0 ? 1 : n > 6 ? 6 : n);
}

// Counts finished jobs and draws one line on the error stream. It lives in the parent, where
// runPool calls done once per finished job, so the counters need no lock. They also advance when
// drawing is off.
class Progress {
public:
    Progress(size_t total, bool on) : total_(total), on_(on && ::isatty(STDERR_FILENO)), start_(Clock::now()) {}
    void done(const sim::JobOutcome& o) {
        ++done_;
        if (o.status != sim::JobOutcome::Status::Ok) ++trouble_;
        if (!on_) return;
        const int width = 32;
        // 8 of 50 matches fill 5 of the 32 cells (5.12, cut down). The total can't be 0 here,
        // since a job has just finished.
        int filled = static_cast<int>(static_cast<double>(done_) / static_cast<double>(total_) * width);
        double elapsed = std::chrono::duration<double>(Clock::now() - start_).count();
        // Average wall time per finished match times the matches left: 10 of 50 done in 40 s gives
        // 160 s. Parallel jobs are already reflected in that average.
        double eta = done_ ? elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_) : 0;
        // The carriage return redraws the same line; only the last match ends it with a newline.
        std::fprintf(stderr, "\r[%s%s] %zu/%zu  %zu not played out  %.0f s left ", std::string(filled, '#').c_str(),
                     std::string(width - filled, '.').c_str(), done_, total_, trouble_, eta);
        if (done_ == total_) std::fprintf(stderr, "\n");
        std::fflush(stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    size_t total_, done_ = 0, trouble_ = 0;
    bool on_;
    Clock::time_point start_;
};

// Builds in the parent the record that a match could not return itself, with empty lists and a
// zero frame count in place of results, so that each seed still gets its line.
Json failedLine(const sim::JobOutcome& o, const std::string& bot) {
    Json j;
    j["seed"] = o.seed;
    j["bot"] = bot;
    j["end"] = sim::statusName(o.status);
    if (o.status == sim::JobOutcome::Status::Crashed) {
        j["signal"] = o.signal;
        j["error"] = std::string("killed by signal ") + std::to_string(o.signal) + " (" + strsignal(o.signal) + ")";
    } else if (o.status == sim::JobOutcome::Status::Failed) {
        j["error"] = "exited with code " + std::to_string(o.exitCode);
    } else {
        // The cast drops the fraction: 120.07 s is written as 120.
        j["error"] = "no end after " + std::to_string(static_cast<int>(o.wallSeconds)) + " s of wall time";
    }
    std::string tail = o.stderrTail;
    // The pool hands over up to 4096 bytes; the record keeps the last 600, where the final
    // messages are.
    if (tail.size() > 600) tail = tail.substr(tail.size() - 600);
    j["stderr"] = tail;
    j["groups"] = Json::array();
    j["eliminations"] = Json::array();
    j["frames_outside_city"] = 0;
    j["max_pinned_seconds"] = nullptr;
    j["timeline"] = Json::array();
    return j;
}

// Builds a report from match files already written, without playing. Returns 2 when they can't be
// read and 1 when the report can't be written.
int report(const sim::SimOptions& o) {
    std::vector<Json> matches;
    std::string error;
    if (!sim::readMatches(o.reportFiles, matches, error)) {
        std::cerr << "throng-sim: " << error << "\n";
        return 2;
    }
    size_t dropped = sim::dropRepeats(matches);
    if (dropped) std::cerr << "throng-sim: " << dropped << " repeated matches (same bot and seed) counted once\n";
    std::error_code ec;
    fs::create_directories(o.out, ec);
    if (!sim::writeReport(matches, o.out, error)) {
        std::cerr << "throng-sim: " << error << "\n";
        return 1;
    }
    std::cout << "report of " << matches.size() << " matches: " << o.out << "/report.md\n";
    return 0;
}

// Plays the chosen matches again with the recorder on, each in a process of its own as in the
// sweep, into <out>/replays/seed-N.thr.
bool keepReplays(const sim::SimOptions& o, const sim::MatchSetup& setup, const std::vector<Json>& matches,
                 const sim::PoolSettings& pool) {
    const std::vector<uint64_t> seeds = sim::chooseReplays(o.keepReplays, matches);
    const fs::path dir = fs::path(o.out) / "replays";
    std::error_code ec;
    fs::create_directories(dir, ec);
    std::string assets, error;
    if (!sim::replayAssets(setup, dir / "assets", assets, error)) {
        std::cerr << "throng-sim: " << error << "\n";
        return false;
    }
    auto fileOf = [&](uint64_t seed) { return dir / ("seed-" + std::to_string(seed) + ".thr"); };
    auto job = [&](uint64_t seed) -> std::string {
        // The job works on its own copy of the setup with a preferences directory named after the
        // seed, so replays recorded side by side don't share one.
        sim::MatchSetup mine = setup;
        mine.prefsDir = (fs::path(o.out) / ".prefs" / ("replay-" + std::to_string(seed))).string();
        fs::create_directories(mine.prefsDir);
        mine.recordTo = fileOf(seed).string();
        Json result = sim::runMatch(mine, seed);
        std::error_code ignored;
        fs::remove_all(mine.prefsDir, ignored);
        // An empty string means success. Otherwise it is the recording error or, if there is none,
        // the match's own error.
        return result.value("replay_error", result.value("error", std::string()));
    };
    bool ok = true;
    for (const sim::JobOutcome& r : sim::runPool(seeds, pool, job)) {
        if (r.status == sim::JobOutcome::Status::Ok && r.output.empty()) {
            std::cout << "replay of seed " << r.seed << ": " << fileOf(r.seed).string() << "\n";
            continue;
        }
        // A match that crashes or hangs does so again while recording: its file stops there.
        std::cerr << "throng-sim: seed " << r.seed << ": no whole replay ("
                  << (r.output.empty() ? std::string(sim::statusName(r.status)) : r.output) << ")\n";
        // A crash or hang leaves the result as it was; only a job that ended normally but returned
        // an error text turns it false.
        ok = r.status != sim::JobOutcome::Status::Ok ? ok : false;
    }
    // A job removes its own directory only when it gets to its end, so those of crashed or killed
    // ones are cleared here.
    fs::remove_all(fs::path(o.out) / ".prefs", ec);
    if (!seeds.empty()) {
        // The assets option is printed only when replayAssets gave a path other than the plain
        // "assets".
        std::cout << "watch one with: throng --replay " << fileOf(seeds.front()).string()
                  << (assets != "assets" ? " --assets " + assets : std::string()) << "\n";
    }
    return ok;
}

// Order matters: the scene check and the opening of the lines file come before the sweep, so a bad
// setup ends with 2 before any match is played. After the sweep come the lines, the report, the
// replays and the summary; a failure in the report or replays gives 1.
int run(const sim::SimOptions& o) {
    std::error_code ec;
    fs::create_directories(o.out, ec);
    if (ec) {
        std::cerr << "throng-sim: " << o.out << ": " << ec.message() << "\n";
        return 2;
    }
    const fs::path prefsRoot = fs::path(o.out) / ".prefs";
    sim::MatchSetup setup;
    setup.assets = o.assets;
    setup.scene = o.scene;
    setup.bot = o.bot;
    setup.overrides = o.overrides;
    setup.prefsDir = (prefsRoot / "check").string();

    // The overrides and the scene are checked once, in a process of their own, before the sweep.
    std::string loadError;
    // The seed 0 is only there to get one job and is ignored. The limit is a fixed 120 s, not the
    // one from the command line. The returned text is the load error, empty when the scene loads.
    std::vector<sim::JobOutcome> check = sim::runPool({0}, {1, 120}, [&](uint64_t) {
        fs::create_directories(setup.prefsDir);
        return sim::checkSceneLoads(setup);
    });
    if (check[0].status != sim::JobOutcome::Status::Ok) {
        std::cerr << "throng-sim: the scene check " << sim::statusName(check[0].status) << "ed\n" << check[0].stderrTail;
        return 2;
    }
    if (!check[0].output.empty()) {
        std::cerr << "throng-sim: " << check[0].output << "\n";
        return 2;
    }

    // Each shard writes to a file of its own name: index 2 of 4 gives matches-2-of-4.jsonl.
    const std::vector<uint64_t> seeds = sim::seedsOfShard(o.seeds, o.shard);
    const std::string name = o.shard.count > 1 ? "matches-" + std::to_string(o.shard.index) + "-of-" +
                                                     std::to_string(o.shard.count) + ".jsonl"
                                               : "matches.jsonl";
    const fs::path linesPath = fs::path(o.out) / name;
    std::ofstream lines(linesPath, std::ios::binary | std::ios::trunc);
    if (!lines) {
        std::cerr << "throng-sim: " << linesPath.string() << ": cannot write\n";
        return 2;
    }
    Json sets = Json::array();
    for (const auto& ov : o.overrides) sets.push_back(ov.text);

    // Runs in the forked child, so changes to captured variables would be lost with it; the result
    // travels back to the parent as JSON text.
    auto job = [&](uint64_t seed) -> std::string {
        for (uint64_t s : o.crashSeeds) {
            if (s == seed) std::raise(SIGSEGV);
        }
        // pause returns after a handled signal, hence the loop; the job stays here until the pool
        // kills it at the time limit.
        for (uint64_t s : o.hangSeeds) {
            while (s == seed) ::pause();
        }
        sim::MatchSetup mine = setup;
        mine.prefsDir = (prefsRoot / ("seed-" + std::to_string(seed))).string();
        fs::create_directories(mine.prefsDir);
        Json result = sim::runMatch(mine, seed);
        if (!sets.empty()) result["set"] = sets;
        std::error_code ignored;
        fs::remove_all(mine.prefsDir, ignored);
        return result.dump();
    };
    Progress progress(seeds.size(), o.progress);
    sim::PoolSettings pool{o.jobs > 0 ? o.jobs : defaultJobs(), o.timeoutSeconds};
    std::vector<sim::JobOutcome> outcomes = sim::runPool(seeds, pool, job, [&](const sim::JobOutcome& r) { progress.done(r); });

    // Outcomes come in seed order, so the lines do too, whichever match finished first.
    std::vector<Json> matches;
    for (const sim::JobOutcome& r : outcomes) {
        Json j;
        if (r.status == sim::JobOutcome::Status::Ok) {
            // The false turns exceptions off: text that doesn't parse gives a discarded value,
            // which is tested next.
            j = Json::parse(r.output, nullptr, false);
            if (j.is_discarded() || !j.is_object()) {
                // The process exited with 0, so its outcome says Ok. A copy marked Failed makes
                // the record end as "failed", and the message about exit code 0 is then replaced.
                sim::JobOutcome bad = r;
                bad.status = sim::JobOutcome::Status::Failed;
                j = failedLine(bad, o.bot);
                j["error"] = "the match wrote no record";
            }
        } else {
            j = failedLine(r, o.bot);
            // A match that played adds its overrides in the child; for one that didn't return,
            // they are added here.
            if (!sets.empty()) j["set"] = sets;
        }
        // Rounded to hundredths: 12.3456 becomes 12.35.
        j["wall_seconds"] = std::round(r.wallSeconds * 100) / 100;
        lines << j.dump() << "\n";
        matches.push_back(std::move(j));
    }
    lines.close();
    // Clears the scene check's directory too, along with those left by crashed or killed matches.
    fs::remove_all(prefsRoot, ec);

    std::string error;
    if (!sim::writeReport(matches, o.out, error)) {
        std::cerr << "throng-sim: " << error << "\n";
        return 1;
    }
    if (o.keepReplays.any() && !keepReplays(o, setup, matches, pool)) return 1;
    size_t trouble = 0;
    int64_t outside = 0;
    for (const Json& m : matches) {
        if (!sim::playedOut(m)) {
            ++trouble;
            std::cerr << "throng-sim: seed " << m["seed"] << ": " << m["end"].dump()
                      << (m.contains("error") ? " - " + m["error"].get<std::string>() : "") << "\n";
        }
        // A record without one of these counts adds 0 for it.
        outside += m.value("frames_outside_city", int64_t{0}) + m.value("frames_camera_in_building", int64_t{0});
    }
    std::cout << matches.size() << " matches, " << trouble << " did not play out, " << outside
              << " frames with a leader outside the city or the camera in a building: " << linesPath.string() << ", " << o.out << "/report.md\n";
    // Without the check option, matches that failed or frames outside are reported but still give
    // exit code 0.
    if (o.check && (trouble > 0 || outside > 0)) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name in argv[0] is left out.
    sim::SimParse parsed = sim::parseSimCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::cerr << "throng-sim: " << parsed.error << "\n" << sim::simUsage();
        return 2;
    }
    const sim::SimOptions& o = parsed.options;
    switch (o.command) {
        case sim::SimOptions::Command::Help: std::cout << sim::simUsage(); return 0;
        case sim::SimOptions::Command::Report: return report(o);
        case sim::SimOptions::Command::Run: return run(o);
    }
    return 2;
}
