#pragma once
// Fixed-size slots carved from blocks, for the objects every character has many of and that
// the per-frame passes walk all of (transforms, game objects). Allocated one after another they
// lie side by side in creation order, so a pass over every character's transform reads memory
// in order instead of jumping from one character's allocations to the next (about 2.8 KB apart).
//
// A freed slot goes on its block's free list and is handed out again before new blocks are
// taken; a block whose slots are all free goes back to the heap (one empty block is kept, so a
// count that rises and falls by one does not take and return a block each time). Blocks come
// from the ordinary heap, so heap statistics count them. Allocation and release may happen on
// any thread (a lock, uncontended in practice: objects are made and destroyed on the frame's
// thread).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace engine::core {

class SlabPool {
public:
    // Slots of `objectSize` bytes rounded up to `alignment` (a power of two, at least a
    // pointer's). Blocks start on 128 bytes (or `alignment` if larger), so a 128-byte slot
    // is the pair of cache lines the hardware fetches together. The first block has
    // `firstBlockSlots` slots, each later one twice the one before up to `slotsPerBlock`, so a
    // type with few objects holds little.
    SlabPool(size_t objectSize, size_t alignment, uint32_t slotsPerBlock, uint32_t firstBlockSlots = 0);
    ~SlabPool();
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    void* allocate();
    // `p` must come from allocate() of this pool and not be released yet.
    void release(void* p);

    size_t slotSize() const { return slotSize_; }
    // Live slots and blocks held, for tests and memory figures.
    size_t liveCount() const;
    size_t blockCount() const;
    // Bytes of blocks held (empty ones included).
    size_t bytesHeld() const;

private:
    struct Block {
        std::byte* base = nullptr;
        void* freeList = nullptr;  // released slots, each holding the next
        uint32_t slots = 0;
        uint32_t used = 0;         // slots handed out at least once (the rest follow in order)
        uint32_t live = 0;
        bool hasRoom = false;      // listed in room_
    };
    Block* newBlock();
    void dropBlock(size_t index);
    size_t indexOf(const void* p) const;  // the block holding p (blocks_ is sorted by base)

    const size_t slotSize_;
    const size_t alignment_;
    const uint32_t slotsPerBlock_;
    uint32_t nextBlockSlots_;
    mutable std::mutex mutex_;
    std::vector<Block> blocks_;   // sorted by base address
    std::vector<std::byte*> room_;  // bases of blocks with a free slot; the last one fills first
    size_t bytesHeld_ = 0;
    const size_t blockAlignment_;
    size_t live_ = 0;
};

// The pool of one type's objects, made on first use and never destroyed (objects still alive
// while statics are torn down at exit release their slots into it). Slots are cache-line
// aligned for the small hot types the passes read by the ten thousand (transforms, game
// objects); `LineAligned` false packs them on 16 bytes (components of every size).
template <class T, bool LineAligned = true>
SlabPool& slabPoolOf() {
    constexpr size_t kAlign = LineAligned ? 64 : 16;
    constexpr size_t align = alignof(T) > kAlign ? alignof(T) : kAlign;
    constexpr size_t slot = (sizeof(T) + align - 1) / align * align;
    // Blocks of about 32 KB once the type is common; the first of a few slots.
    constexpr uint32_t most = slot >= 32768 / 8 ? 8 : uint32_t(32768 / slot);
    static SlabPool* pool = new SlabPool(sizeof(T), align, most, LineAligned ? most : 4);
    return *pool;
}

// operator new / delete of a type whose objects come from its pool. A class derived further
// (whose size differs) is left to the heap; new and delete of an object see the same size,
// so they always agree.
template <class T, bool LineAligned = true>
void* slabNew(size_t size) {
    if (size != sizeof(T)) return ::operator new(size);
    return slabPoolOf<T, LineAligned>().allocate();
}
template <class T, bool LineAligned = true>
void slabDelete(void* p, size_t size) {
    if (size != sizeof(T)) return ::operator delete(p);
    slabPoolOf<T, LineAligned>().release(p);
}

}  // namespace engine::core
