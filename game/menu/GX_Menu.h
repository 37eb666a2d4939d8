#pragma once
// The start menu that begins the match in the scene it lives in.

#include "engine/core/Component.h"
#include "engine/core/Reset.h"
#include "game/menu/MenuScreen.h"

namespace game {

class GX_Menu : public engine::core::BehaviourOf<GX_Menu, MenuScreen> {
public:
    // The last menu that woke.
    static inline engine::core::Ref<GX_Menu> instance;
    static inline const bool instanceReset_ = engine::core::registerReset([] { instance = nullptr; });

    void awake() override;

protected:
    bool canPlay() override;
    void afterPanelsSwitched() override;
    void stepSkin(GX_PlayerMaterialChanger& chooser, int step) override;
    const char* menuName() const override { return "GX_Menu"; }
};

}  // namespace game
