#pragma once
// The start menu that loads the scene at build index 1 instead of starting a match here.

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "game/menu/MenuScreen.h"

namespace game {

class menu : public engine::core::BehaviourOf<menu, MenuScreen> {
public:
    static constexpr int kPlaySceneIndex = 1;
    // The last menu of this kind that woke.
    static inline engine::core::Ref<menu> instance;
    static inline const bool instanceReset_ = engine::core::registerReset([] { instance = nullptr; });

    void awake() override;

protected:
    bool canPlay() override;
    void afterPanelsSwitched() override;
    void stepSkin(GX_PlayerMaterialChanger& chooser, int step) override;
    const char* menuName() const override { return "menu"; }
};

}  // namespace game
