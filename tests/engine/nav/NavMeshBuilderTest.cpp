/*
 * Bakes one small scene into a navigation mesh and checks which points it calls walkable, which
 * inputs the builder refuses and whether baked copies match. The mesh is built once for the suite,
 * and the tests query, serialize or save that same object, so a test that changed it would affect
 * those after it. Refusals are checked twice, by the null result and by the message left in the
 * log memory, which is emptied before each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/nav/NavMeshBuilder.h"

using namespace engine::nav;
using engine::core::Debug;

namespace {

// A 60 m square of ground with one 20 m block in the middle and a small turned kiosk.
NavGeometry blockScene() {
    NavGeometry g;
    g.grounds.push_back({Vec3(0, 0, 0), Vec2(60, 60)});
    // A box is its centre, its full size and a turn in degrees: height 10 centred at y = 5 stands
    // on the ground, and the walls lie at x and z = ±10.
    g.boxes.push_back({Vec3(0, 5, 0), Vec3(20, 10, 20), 0});
    g.boxes.push_back({Vec3(20, 1.5f, 20), Vec3(6, 3, 2), 45});
    return g;
}

class NavMeshBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Debug::setStderr(false);
        // The suite owns the raw pointer from here until TearDownTestSuite deletes it. If the
        // build returns null, the assertion in SetUp fails and the test bodies do not run.
        mesh_ = NavMeshBuilder::build(blockScene()).release();
    }
    static void TearDownTestSuite() {
        delete mesh_;
        mesh_ = nullptr;
        Debug::setStderr(true);
    }
    void SetUp() override {
        ASSERT_NE(mesh_, nullptr);
        Debug::clearMemory();
    }
    static NavMesh* mesh_;
};
NavMesh* NavMeshBuilderTest::mesh_ = nullptr;

TEST_F(NavMeshBuilderTest, StreetsAreWalkableAndBoxesAreNot) {
    struct Case {
        Vec3 p;
        bool onMesh;
        const char* what;
    };
    // The points bracket the agent radius: x = -10.2 is 0.2 m from the wall and must be off, x =
    // -11 is 1 m away and must be on. The two kiosk offsets catch a turn in the wrong direction:
    // 1.6 m on both axes is about 2.26 m along the long side, inside its half length of 3, while 2
    // m on both is about 2.83 m across the short side, whose half width is 1.
    const Case cases[] = {
        {{-20, 0, 0}, true, "street west of the block"},
        {{0, 0, 15}, true, "street north of the block"},
        {{-25, 0, -25}, true, "near a ground corner"},
        {{0, 0, 0}, false, "centre of the block"},
        {{9, 0, 9}, false, "inside the block near its corner"},
        {{-10.2f, 0, 0}, false, "closer to the wall than the agent radius"},
        {{-11.0f, 0, 0}, true, "just beyond the agent radius from the wall"},
        {{-29.8f, 0, 0}, false, "closer to the ground edge than the agent radius"},
        {{0, 10, 0}, false, "on the roof"},
        {{20, 0, 20}, false, "inside the turned kiosk"},
        {{20 + 1.6f, 0, 20 - 1.6f}, false, "kiosk's long axis runs along (1, 0, -1)"},
        {{20 + 2.0f, 0, 20 + 2.0f}, true, "beside the kiosk across its short side"},
        {{0, 0, 40}, false, "off the ground"},
    };
    for (const Case& c : cases) EXPECT_EQ(mesh_->isOnMesh(c.p, 0.5f), c.onMesh) << c.what;
}

TEST_F(NavMeshBuilderTest, RoofsDoNotReachTheStreet) {
    // A query box tall enough to see roof and street finds only street, never the roof.
    const NavPoint p = mesh_->nearest(Vec3(-8, 10, 0), Vec3(4, 12, 4));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p.position.y, 0.0f, 0.3f);
    EXPECT_LT(p.position.x, -10.0f);
}

TEST_F(NavMeshBuilderTest, RefusesInputThatCannotMakeAMesh) {
    NavGeometry noGround;
    noGround.boxes.push_back({Vec3(0, 1, 0), Vec3(2, 2, 2), 0});
    EXPECT_EQ(NavMeshBuilder::build(noGround), nullptr);
    EXPECT_TRUE(Debug::contains("NavMeshBuilder: no ground to build a navigation mesh on"));

    NavBuildSettings bad;
    bad.agent.radius = 0;
    EXPECT_EQ(NavMeshBuilder::build(blockScene(), bad), nullptr);
    EXPECT_TRUE(Debug::contains("NavMeshBuilder: agent radius and height must be positive, its climb not negative"));

    // Back to defaults, or the zero radius would still be there beside the bad tile size.
    bad = {};
    bad.tileSize = 4;
    EXPECT_EQ(NavMeshBuilder::build(blockScene(), bad), nullptr);
    EXPECT_TRUE(Debug::contains("NavMeshBuilder: tileSize must lie in [16, 1024]"));
}

TEST_F(NavMeshBuilderTest, BoxesWithoutVolumeOrPlaceAreSkippedWithAWarning) {
    NavGeometry g;
    g.grounds.push_back({Vec3(0, 0, 0), Vec2(20, 20)});
    // Zero height leaves this box without volume; the next has NaN for a position. One warning
    // counts both.
    g.boxes.push_back({Vec3(0, 1, 0), Vec3(4, 0, 4), 0});
    g.boxes.push_back({Vec3(NAN, 1, 0), Vec3(4, 2, 4), 0});
    auto mesh = NavMeshBuilder::build(g);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->isOnMesh(Vec3(0, 0, 0), 0.5f));
    EXPECT_TRUE(Debug::contains("NavMeshBuilder: ignoring 2 box(es) without volume or place"));
}

TEST_F(NavMeshBuilderTest, BakedCopyAnswersLikeTheOriginal) {
    const std::vector<uint8_t> bytes = mesh_->serialize();
    std::string error;
    auto copy = NavMesh::deserialize(bytes, error);
    ASSERT_NE(copy, nullptr) << error;
    EXPECT_EQ(copy->tileCount(), mesh_->tileCount());
    EXPECT_EQ(copy->polyCount(), mesh_->polyCount());
    EXPECT_EQ(copy->agent().radius, mesh_->agent().radius);
    // 3.5 is exact in binary, so the loop reaches 28 and samples 17 points per axis, over the
    // block as well as the streets.
    for (float x = -28; x <= 28; x += 3.5f) {
        for (float z = -28; z <= 28; z += 3.5f) {
            const Vec3 p(x, 0, z);
            EXPECT_EQ(copy->isOnMesh(p, 0.5f), mesh_->isOnMesh(p, 0.5f)) << x << ", " << z;
        }
    }
}

TEST_F(NavMeshBuilderTest, DamagedBakedCopiesAreRefusedWithAReason) {
    const std::vector<uint8_t> good = mesh_->serialize();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x40;
    // A third of the data is still long enough to get past the length check, so the checksum has
    // to catch it.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 3));
    std::vector<uint8_t> foreign = good;
    foreign[0] = 'X';
    const Case cases[] = {
        {"one bit flipped", flipped, "checksum mismatch (file damaged or truncated)"},
        {"cut short", truncated, "checksum mismatch (file damaged or truncated)"},
        {"another format", foreign, "not a baked navigation mesh"},
        {"empty", {}, "too short to be a baked navigation mesh"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(NavMesh::deserialize(c.bytes, error), nullptr) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }
}

TEST_F(NavMeshBuilderTest, SavesAndLoadsFiles) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() / ("throng_nav_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "city.navmesh").string();
    ASSERT_TRUE(mesh_->saveFile(path));
    auto loaded = NavMesh::loadFile(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->polyCount(), mesh_->polyCount());

    const std::string missing = (dir / "missing.navmesh").string();
    EXPECT_EQ(NavMesh::loadFile(missing), nullptr);
    EXPECT_TRUE(Debug::contains("NavMesh: cannot open " + missing));
    std::filesystem::remove_all(dir);
}

}  // namespace
