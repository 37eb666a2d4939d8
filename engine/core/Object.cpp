#include "engine/core/Object.h"

#include "engine/core/Growth.h"

namespace engine::core {

struct ObjectRegistry {
    std::vector<Object::RegistrySlot> slots;
    std::vector<uint64_t> ids;  // by slot: the instance id of the object there
    std::vector<uint32_t> freeSlots;
    uint64_t nextId = 1;
};

namespace {

// Never destroyed: objects still alive while statics are torn down at exit unregister
// themselves, so the table must outlive every other static.
ObjectRegistry& registry() {
    static ObjectRegistry* r = new ObjectRegistry();
    return *r;
}

}  // namespace

Object::Object() { registerSelf(); }
Object::Object(const Object&) { registerSelf(); }

void Object::registerSelf() {
    ObjectRegistry& r = registry();
    if (r.freeSlots.empty()) {
        engine::core::roomForOneMore(r.slots);
        engine::core::roomForOneMore(r.ids);
        r.slots.push_back({this, 1});
        r.ids.push_back(0);
        slot_ = static_cast<uint32_t>(r.slots.size() - 1);
        slots_ = r.slots.data();
        ids_ = r.ids.data();
        slotCount_ = static_cast<uint32_t>(r.slots.size());
    } else {
        slot_ = r.freeSlots.back();
        r.freeSlots.pop_back();
        r.slots[slot_].object = this;
    }
    generation_ = r.slots[slot_].generation;
    r.ids[slot_] = r.nextId++;
}

Object::~Object() {
    ObjectRegistry& r = registry();
    RegistrySlot& s = r.slots[slot_];
    s.object = nullptr;
    const uint32_t next = s.generation + 1;
    s.generation = next == 0 ? 1 : next;
    r.freeSlots.push_back(slot_);
}

void RefBase::retarget(const Object* o) {
    if (o) {
        slot_ = o->slot();
        generation_ = o->generation();
    } else {
        reset();
    }
}

CloneSession::CloneSession() : previous_(current_) { current_ = this; }
CloneSession::~CloneSession() { current_ = previous_; }

}  // namespace engine::core
