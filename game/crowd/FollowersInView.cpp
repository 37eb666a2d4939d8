#include "game/crowd/FollowersInView.h"

#include "game/crowd/GX_Follower.h"

namespace game {

std::vector<GX_Follower*>& FollowersInView::list() {
    // Never destroyed: followers still standing when the process exits may unlist themselves
    // after every static has gone.
    static auto* followers = new std::vector<GX_Follower*>();
    return *followers;
}

namespace {
// The follower's place in the list, or -1. A copy (instantiation) brings its original's
// slot along, so the slot counts only where the list holds this very follower there.
bool listedAt(const std::vector<GX_Follower*>& l, const GX_Follower& f, int32_t slot) {
    return slot >= 0 && static_cast<size_t>(slot) < l.size() && l[static_cast<size_t>(slot)] == &f;
}
}  // namespace

void FollowersInView::add(GX_Follower& f) {
    std::vector<GX_Follower*>& l = list();
    if (listedAt(l, f, f.viewSlot_)) return;
    f.viewSlot_ = static_cast<int32_t>(l.size());
    l.push_back(&f);
}

void FollowersInView::remove(GX_Follower& f) {
    std::vector<GX_Follower*>& l = list();
    if (!listedAt(l, f, f.viewSlot_)) {
        f.viewSlot_ = -1;
        return;
    }
    GX_Follower* last = l.back();
    l[static_cast<size_t>(f.viewSlot_)] = last;
    last->viewSlot_ = f.viewSlot_;
    l.pop_back();
    f.viewSlot_ = -1;
}

}  // namespace game
