#pragma once
// A small match scene built in code: a manager with N group records and materials, the
// player's leader, labels, wander nodes and the two templates.

#include "engine/render/Material.h"
#include "game/match/GX_GameManager.h"
#include "tests/support/EngineFixture.h"

using namespace game;

namespace game {
class GX_Indicator;
}

class MatchTest : public testsupport::EngineTest {
protected:
    struct Options {
        int groups = 4;
        int labels = -1;  // -1: one per group
        int nodes = 5;
        int startingPeople = 3;
        int limit = 500;
    };
    GX_GameManager* gm = nullptr;
    engine::core::GameObject* player = nullptr;
    std::vector<engine::render::Material*> mats;
    std::vector<GX_Indicator*> labels;

    void SetUp() override;
    void build(const Options& o);
    void build() { build(Options{}); }
};
