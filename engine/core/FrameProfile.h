#pragma once
// Wall time per frame phase: each engine pass (fixed update, update, late update, ...) and
// each system's hook in it ("navigation NavSystem"), summed while enabled. Off by default;
// when off a frame pays a branch per pass. Benchmarks turn it on to see where a frame goes and
// how much of each phase ran spread over the workers (Parallel's loops) rather than on the
// frame's own thread.

#include <chrono>
#include <string>
#include <vector>

namespace engine::core {

class FrameProfile {
public:
    struct Entry {
        std::string name;
        double seconds = 0;   // summed over every call while enabled
        double parallel = 0;  // of it, inside parallel loops spread over the workers
        long calls = 0;
    };

    static void setEnabled(bool on);
    static bool enabled() { return enabled_; }
    // Zeroes the sums (names stay registered).
    static void clear();
    // Entries in the order they were first seen, which is frame order.
    static std::vector<Entry> entries();

    // Registers a phase name once; the id is stable for the process.
    static int id(const std::string& name);
    static void add(int id, double seconds, double parallel = 0);
    // Called by the parallel loops: wall time of one loop spread over the workers.
    static void addParallel(double seconds) { parallelSeconds_ += seconds; }

    // Times one scope into a phase.
    class Scope {
    public:
        explicit Scope(int phase)
            : id_(phase), parallelAtStart_(parallelSeconds_), start_(std::chrono::steady_clock::now()) {}
        ~Scope() {
            add(id_, std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(),
                parallelSeconds_ - parallelAtStart_);
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        int id_;
        double parallelAtStart_;
        std::chrono::steady_clock::time_point start_;
    };

private:
    static inline bool enabled_ = false;
    static inline double parallelSeconds_ = 0;  // only the frame's own thread starts loops
};

}  // namespace engine::core
