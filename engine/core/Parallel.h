#pragma once
// Data-parallel loops for the frame's hot passes (crowd steering, collider poses, pair search,
// visibility). Work is split into chunks of an index range; a body must write only what
// belongs to its own indices, so the result is the same on any number of threads.

#include <cstdint>
#include <type_traits>

namespace engine::core {

class Parallel {
public:
    // Worker threads the loops may use; 0 means one per core of the machine [Limit: 0..256].
    static void setThreads(int threads);
    static int threads();  // in effect, at least 1
    static int machineThreads();
    // Distinct index of the calling thread inside a loop body, below maxWorkers().
    static int workerIndex();
    static int maxWorkers();

    // Calls body(begin, end) over chunks of [0, count) of at least `grain` indices (fewer in
    // the last); the calling thread runs chunks too. Runs in the calling thread alone when one
    // thread is set or the range is a single chunk.
    template <class F>
    static void forRange(uint32_t count, uint32_t grain, F&& body) {
        if (count == 0) return;
        if (grain == 0) grain = 1;
        if (threads() <= 1 || count <= grain) {
            body(uint32_t(0), count);
            return;
        }
        using Body = std::remove_reference_t<F>;
        run(count, grain, [](void* ctx, uint32_t b, uint32_t e) { (*static_cast<Body*>(ctx))(b, e); }, &body);
    }

private:
    using Chunk = void (*)(void*, uint32_t, uint32_t);
    static void run(uint32_t count, uint32_t grain, Chunk chunk, void* ctx);
};

}  // namespace engine::core
