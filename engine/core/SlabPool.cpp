/*
 * Hands out equal slots from blocks kept sorted by address, so a pointer alone is enough to find
 * its block again. Allocation takes from the last block listed in room_, making a new one when
 * that list is empty; release puts the slot on its block's free list and may return the block to
 * the heap. The public calls lock mutex_, and the private helpers rely on their caller holding it.
 * In AddressSanitizer builds, slots not handed out stay poisoned, so a stray access is reported.
 */
#include "engine/core/SlabPool.h"

#include <algorithm>
#include <cassert>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define THRONG_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define THRONG_SLAB_ASAN 1
#endif
#endif
#ifdef THRONG_SLAB_ASAN
#include <sanitizer/asan_interface.h>
#define SLAB_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define SLAB_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SLAB_POISON(p, n) ((void)(p), (void)(n))
#define SLAB_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace engine::core {

namespace {
size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }
}  // namespace

// A slot must hold a pointer, since a released one stores the free list's link in its own bytes.
// For example, 20 bytes at alignment 16 make a 32-byte slot.
SlabPool::SlabPool(size_t objectSize, size_t alignment, uint32_t slotsPerBlock, uint32_t firstBlockSlots)
    : slotSize_(roundUp(std::max(objectSize, sizeof(void*)), std::max(alignment, sizeof(void*)))),
      alignment_(std::max(alignment, sizeof(void*))),
      slotsPerBlock_(std::max<uint32_t>(slotsPerBlock, 1)),
      nextBlockSlots_(firstBlockSlots == 0 ? slotsPerBlock_ : std::clamp<uint32_t>(firstBlockSlots, 1, slotsPerBlock_)),
      blockAlignment_(std::max<size_t>(alignment_, 128)) {
    assert((alignment_ & (alignment_ - 1)) == 0);
}

SlabPool::~SlabPool() {
    for (Block& b : blocks_) ::operator delete(b.base, std::align_val_t(blockAlignment_));
}

SlabPool::Block* SlabPool::newBlock() {
    const uint32_t slots = nextBlockSlots_;
    // With 4 slots first and 20 at most, blocks get 4, 8, 16, 20, 20 slots.
    nextBlockSlots_ = std::min(slotsPerBlock_, slots * 2);
    const size_t bytes = slots * slotSize_;
    auto* base = static_cast<std::byte*>(::operator new(bytes, std::align_val_t(blockAlignment_)));
    SLAB_POISON(base, bytes);
    bytesHeld_ += bytes;
    Block b;
    b.base = base;
    b.slots = slots;
    b.hasRoom = true;
    // Inserting can move every Block, so a Block pointer or index lasts only until the next insert
    // or erase. That is why room_ lists base addresses, which stay the same.
    const auto at = std::lower_bound(blocks_.begin(), blocks_.end(), base,
                                     [](const Block& x, const std::byte* p) { return x.base < p; });
    Block& placed = *blocks_.insert(at, b);
    room_.push_back(base);
    return &placed;
}

size_t SlabPool::indexOf(const void* p) const {
    const auto* q = static_cast<const std::byte*>(p);
    // Finds the first block that starts past p, then steps back: with bases 1000 and 5000, 1400
    // belongs to the block at 1000.
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), q,
                               [](const std::byte* v, const Block& x) { return v < x.base; });
    assert(it != blocks_.begin());
    --it;
    assert(q < it->base + it->slots * slotSize_ && size_t(q - it->base) % slotSize_ == 0);
    return size_t(it - blocks_.begin());
}

void* SlabPool::allocate() {
    std::lock_guard<std::mutex> lock(mutex_);
    Block* b = nullptr;
    if (room_.empty()) {
        b = newBlock();
    } else {
        b = &blocks_[indexOf(room_.back())];
    }
    void* p;
    if (b->freeList) {
        p = b->freeList;
        SLAB_UNPOISON(p, slotSize_);
        // The link is read before the caller's object overwrites it.
        b->freeList = *static_cast<void**>(p);
    } else {
        p = b->base + size_t(b->used) * slotSize_;
        SLAB_UNPOISON(p, slotSize_);
        ++b->used;
    }
    ++b->live;
    ++live_;
    if (!b->freeList && b->used == b->slots) {
        // Full: the block with room is the last listed (the one just used).
        room_.pop_back();
        b->hasRoom = false;
    }
    return p;
}

void SlabPool::release(void* p) {
    if (!p) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t i = indexOf(p);
    Block& b = blocks_[i];
    assert(b.live > 0);
    // Only the link's bytes are opened for the write; the whole slot is closed again below.
    SLAB_UNPOISON(p, sizeof(void*));
    *static_cast<void**>(p) = b.freeList;
    b.freeList = p;
    SLAB_POISON(p, slotSize_);
    --b.live;
    --live_;
    // A block that was full is listed last, so the next allocation fills it.
    if (!b.hasRoom) {
        b.hasRoom = true;
        room_.push_back(b.base);
    }
    if (b.live == 0) {
        // Keep one empty block; any other goes back to the heap.
        const bool anotherEmpty = std::any_of(blocks_.begin(), blocks_.end(),
                                              [&](const Block& x) { return x.live == 0 && &x != &b; });
        // Must stay the last step: dropping the block erases it from blocks_ and leaves b
        // dangling.
        if (anotherEmpty) dropBlock(i);
    }
}

void SlabPool::dropBlock(size_t index) {
    std::byte* base = blocks_[index].base;
    const size_t bytes = blocks_[index].slots * slotSize_;
    room_.erase(std::remove(room_.begin(), room_.end(), base), room_.end());
    blocks_.erase(blocks_.begin() + std::ptrdiff_t(index));
    // The poison must not outlive the block, as the heap may reuse this memory.
    SLAB_UNPOISON(base, bytes);
    bytesHeld_ -= bytes;
    ::operator delete(base, std::align_val_t(blockAlignment_));
}

size_t SlabPool::liveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_;
}

size_t SlabPool::blockCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return blocks_.size();
}

size_t SlabPool::bytesHeld() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytesHeld_;
}

}  // namespace engine::core
