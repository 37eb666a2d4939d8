#include "engine/core/Object.h"

namespace engine::core {
namespace {

struct Registry {
    std::vector<Object*> objects;
    std::vector<uint32_t> generations;
    std::vector<uint32_t> freeSlots;
    uint64_t nextId = 1;
};

// Never destroyed: objects still alive while statics are torn down at exit unregister
// themselves, so the table must outlive every other static.
Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

}  // namespace

Object::Object() { registerSelf(); }
Object::Object(const Object&) { registerSelf(); }

void Object::registerSelf() {
    Registry& r = registry();
    if (r.freeSlots.empty()) {
        r.objects.push_back(this);
        r.generations.push_back(1);
        slot_ = static_cast<uint32_t>(r.objects.size() - 1);
    } else {
        slot_ = r.freeSlots.back();
        r.freeSlots.pop_back();
        r.objects[slot_] = this;
    }
    generation_ = r.generations[slot_];
    instanceId_ = r.nextId++;
}

Object::~Object() {
    Registry& r = registry();
    r.objects[slot_] = nullptr;
    uint32_t next = r.generations[slot_] + 1;
    r.generations[slot_] = next == 0 ? 1 : next;
    r.freeSlots.push_back(slot_);
}

Object* Object::lookup(uint32_t slot, uint32_t generation) {
    Registry& r = registry();
    if (slot >= r.objects.size() || r.generations[slot] != generation) return nullptr;
    return r.objects[slot];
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
