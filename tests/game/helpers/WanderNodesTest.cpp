/*
 * Exercises a registry of wander nodes by filling its list by hand or from the scene hierarchy,
 * then drawing random entries from it. The list holds transforms that the registry does not keep
 * alive, so its size and the number of usable entries can differ.
 */
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "game/crowd/GX_AllNodes.h"
#include "tests/support/EngineFixture.h"

using namespace game;

using namespace engine::core;

namespace {

class WanderNodesTest : public testsupport::EngineTest {};

TEST_F(WanderNodesTest, OneNodeIsAlwaysPickedAndNoNodesGiveNothing) {
    GX_AllNodes& reg = scene().createObject("Nodes").addComponent<GX_AllNodes>();
    EXPECT_EQ(GX_AllNodes::Instance.get(), &reg);
    EXPECT_EQ(reg.getOneRandomNode(), nullptr);  // empty: callers skip
    GameObject& n = scene().createObject("n");
    reg.Nodes.emplace_back(&n.transform());
    // The draw is random, so one match would prove little; ten in a row show that a single entry
    // leaves no other outcome.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(reg.getOneRandomNode(), &n.transform());
    // A destroyed node reads as empty rather than dangling.
    scene().destroyImmediate(n);
    EXPECT_EQ(reg.getOneRandomNode(), nullptr);
}

TEST_F(WanderNodesTest, CollectingTakesActiveDescendantsHidesMarkersAndLogs) {
    GameObject& root = scene().createObject("Nodes");
    GX_AllNodes& reg = root.addComponent<GX_AllNodes>();
    GameObject& earlier = scene().createObject("earlier");
    // An entry from outside the hierarchy is already listed, so the total shows that collecting
    // appends to the list and does not replace it.
    reg.Nodes.emplace_back(&earlier.transform());
    GameObject& a = scene().createObject("a", &root.transform());
    auto& marker = a.addComponent<engine::render::MeshRenderer>();
    GameObject& b = scene().createObject("b", &root.transform());
    scene().createObject("b1", &b.transform());
    GameObject& off = scene().createObject("off", &root.transform());
    scene().createObject("under-off", &off.transform());
    // Switching off the parent also makes "under-off" inactive in the hierarchy, so neither of the
    // two is counted.
    off.setActive(false);
    reg.startCollectingNodes();
    EXPECT_TRUE(Debug::contains("Node child count is 4"));  // 1 before + a, b, b1
    EXPECT_EQ(reg.Nodes.size(), 4u);
    EXPECT_FALSE(marker.enabled());
    // A fixed seed makes the fifty draws the same on each run.
    Random::initState(9);
    for (int i = 0; i < 50; ++i) EXPECT_NE(reg.getOneRandomNode(), &off.transform());
}

}  // namespace
