// The entity store: generations make stale handles read as dead, removal keeps each pool dense
// and its entity mapping right, and a clear retires every handle from before it.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/ecs/Registry.h"

using namespace engine::ecs;

namespace {

struct Speed {
    float v = 0;
};
struct Tag {
    int id = 0;
};

std::vector<std::pair<uint32_t, float>> speeds(Registry& r) {
    std::vector<std::pair<uint32_t, float>> out;
    r.each<Speed>([&](Entity e, Speed& s) { out.emplace_back(e.index, s.v); });
    return out;
}

TEST(RegistryTest, ADestroyedEntityIsDeadAndItsSlotComesBackWithANewGeneration) {
    Registry r;
    Entity a = r.create();
    Entity b = r.create();
    r.add<Speed>(a, {1});
    r.add<Tag>(a, {7});
    EXPECT_TRUE(r.alive(a));
    EXPECT_FALSE(r.alive(Entity{}));
    r.destroy(a);
    r.destroy(a);  // twice: nothing more happens
    EXPECT_FALSE(r.alive(a));
    EXPECT_EQ(r.get<Speed>(a), nullptr);
    EXPECT_EQ(r.pool<Tag>().size(), 0u);
    EXPECT_EQ(r.aliveCount(), 1u);

    Entity c = r.create();
    EXPECT_EQ(c.index, a.index);
    EXPECT_NE(c.generation, a.generation);
    EXPECT_FALSE(r.alive(a));
    EXPECT_EQ(r.get<Speed>(c), nullptr);  // the new entity starts without components
    EXPECT_EQ(r.get<Speed>(a), nullptr);
    r.add<Speed>(c, {3});
    EXPECT_EQ(r.get<Speed>(a), nullptr);  // the old handle does not reach the new entity's data
    EXPECT_TRUE(r.alive(b));
}

TEST(RegistryTest, RemovalKeepsThePoolDenseAndEveryEntityOnItsOwnData) {
    Registry r;
    std::vector<Entity> e;
    for (int i = 0; i < 4; ++i) {
        e.push_back(r.create());
        r.add<Speed>(e.back(), {static_cast<float>(i)});
    }
    r.remove<Speed>(e[1]);  // the last entry moves into the hole
    EXPECT_EQ(speeds(r), (std::vector<std::pair<uint32_t, float>>{{0, 0}, {3, 3}, {2, 2}}));
    EXPECT_EQ(r.get<Speed>(e[3])->v, 3);
    EXPECT_EQ(r.get<Speed>(e[1]), nullptr);
    r.remove<Speed>(e[1]);  // not there: nothing happens
    r.remove<Speed>(e[2]);  // the last one
    EXPECT_EQ(speeds(r), (std::vector<std::pair<uint32_t, float>>{{0, 0}, {3, 3}}));
    r.add<Speed>(e[0], {9});  // adding again replaces
    EXPECT_EQ(r.get<Speed>(e[0])->v, 9);
    EXPECT_EQ(r.pool<Speed>().size(), 2u);
    r.each<Speed>([](Entity, Speed& s) { s.v += 1; });
    EXPECT_EQ(r.get<Speed>(e[3])->v, 4);
}

TEST(RegistryTest, ClearRetiresEveryHandleAndTheStoreStartsOver) {
    Registry r;
    Entity a = r.create();
    Entity b = r.create();
    r.add<Speed>(a, {1});
    r.add<Tag>(b, {2});
    r.clear();
    EXPECT_FALSE(r.alive(a));
    EXPECT_FALSE(r.alive(b));
    EXPECT_EQ(r.aliveCount(), 0u);
    EXPECT_EQ(r.pool<Speed>().size(), 0u);
    Entity c = r.create();
    Entity d = r.create();
    EXPECT_TRUE(r.alive(c) && r.alive(d));
    EXPECT_FALSE(r.alive(a) || r.alive(b));
    EXPECT_EQ(r.get<Tag>(c), nullptr);
    EXPECT_EQ(r.get<Tag>(d), nullptr);
}

}  // namespace
