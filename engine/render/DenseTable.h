#pragma once
// Per-component data kept in one contiguous array so engine passes walk memory in order
// instead of the object tree. Each owner holds its row index; removal swaps the last row
// into the hole and rewrites the moved owner's index.

#include <cstdint>
#include <vector>

#include "engine/core/Growth.h"

namespace engine::render {

template <class Owner, class Row>
class DenseTable {
public:
    // Appends a row for owner and stores its index in *indexSlot (kept current on removals).
    void add(Owner* owner, uint32_t* indexSlot, const Row& row) {
        *indexSlot = static_cast<uint32_t>(rows_.size());
        engine::core::roomForOneMore(rows_);
        engine::core::roomForOneMore(owners_);
        engine::core::roomForOneMore(slots_);
        rows_.push_back(row);
        owners_.push_back(owner);
        slots_.push_back(indexSlot);
    }

    void remove(uint32_t index) {
        if (index >= rows_.size()) return;
        uint32_t last = static_cast<uint32_t>(rows_.size() - 1);
        if (index != last) {
            rows_[index] = rows_[last];
            owners_[index] = owners_[last];
            slots_[index] = slots_[last];
            *slots_[index] = index;
        }
        rows_.pop_back();
        owners_.pop_back();
        slots_.pop_back();
    }

    size_t size() const { return rows_.size(); }
    bool valid(uint32_t index) const { return index < rows_.size(); }
    Row& row(uint32_t index) { return rows_[index]; }
    const Row& row(uint32_t index) const { return rows_[index]; }
    Owner* owner(uint32_t index) const { return owners_[index]; }
    Row* rows() { return rows_.data(); }
    Owner* const* owners() const { return owners_.data(); }

private:
    std::vector<Row> rows_;
    std::vector<Owner*> owners_;
    std::vector<uint32_t*> slots_;
};

}  // namespace engine::render
