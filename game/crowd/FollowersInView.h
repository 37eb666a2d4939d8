#pragma once
// The pedestrians a camera draws now, kept from their own visibility notifications: a follower
// joins the list when its renderer becomes visible and leaves it when it becomes invisible or is
// destroyed. A reader that wants what is on screen (the autoplay bot) walks these few hundred
// instead of the whole crowd.
//
// The list may hold more than is in view, never less: a follower whose component is disabled
// misses the notifications, so it stays listed until it is destroyed or notified again, and one
// enabled while its renderer is visible is listed then. Readers test what they need themselves.
// Main thread only; emptied by every Engine::reset().

#include <cstdint>
#include <vector>

#include "engine/core/Reset.h"

namespace game {

class GX_Follower;

class FollowersInView {
public:
    static const std::vector<GX_Follower*>& all() { return list(); }
    // Both are no-ops when nothing changes (listed twice never, unlisted twice harmless).
    static void add(GX_Follower& f);
    static void remove(GX_Follower& f);

private:
    static std::vector<GX_Follower*>& list();
    static inline const bool reset_ = engine::core::registerReset([] { list().clear(); });
};

}  // namespace game
