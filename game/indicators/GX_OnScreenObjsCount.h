#pragma once
// Counts, process-wide, the counted objects a camera currently draws; the follow camera pulls
// back as the count grows. The match start resets it, so objects already in view then are not
// counted but their later disappearance is: the count may fall below the number in view.

#include "engine/core/Component.h"
#include "engine/core/Reset.h"

namespace game {

class GX_OnScreenObjsCount : public engine::core::BehaviourOf<GX_OnScreenObjsCount> {
public:
    static inline int ObjectCount = 0;
    static inline const bool ObjectCountReset_ = engine::core::registerReset([] { ObjectCount = 0; });

    void onBecameVisible() override;
    void onBecameInvisible() override;
};

}  // namespace game
