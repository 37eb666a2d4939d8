/*
 * Builds whole scenes from JSON and checks that the render components take over their fields, or
 * that loading fails with a message naming the fault. Each load goes the way a real scene does: a
 * builder is registered by name, the engine loads that scene and the builder hands the data to
 * SceneLoader. The component types have to be registered beforehand, as the data refers to them by
 * name. One test covers a valid scene with cross-references and defaults, the other a table of
 * faulty ones.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneLoader.h"
#include "engine/core/Json.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine::core;
using namespace engine::render;

namespace {

class SceneDataTest : public rendertest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Makes type names such as "Camera" and "Animator" known to the loader; the base setup
        // adds only the systems that update such components.
        registerRenderComponents();
    }
    // Returns false with the reason in err when the data is refused. It is called repeatedly
    // within one test, so registering "S" again has to replace the builder of the call before.
    bool load(const Json& j, std::string& err) {
        // The JSON is captured by value, so the stored builder does not depend on the caller's
        // object, which may be a temporary.
        engine().registerSceneBuilder("S", [j](Scene& s, std::string& e) { return SceneLoader::build(s, j, e); });
        return engine().loadSceneNow("S", err);
    }
};

TEST_F(SceneDataTest, ComponentsAndMaterialsReadTheirFields) {
    // A leading $ refers to an asset by its id, so "$glass" in two components means the one
    // material listed under "assets". Several fields are left out on purpose to exercise defaults,
    // such as Crown's bounds and the alpha of the tint.
    Json j = Json::parse(R"({
      "assets": [{"id": "glass", "type": "Material", "name": "Glass", "shader": "Transparent", "color": [1, 1, 1, 0.4]}],
      "objects": [
        {"name": "Cam", "tag": "MainCamera", "position": [0, 2, -10],
         "components": [{"type": "Camera", "fieldOfView": 45, "near": 0.5, "far": 200}]},
        {"name": "Tower", "position": [0, 0, 20],
         "components": [{"type": "MeshRenderer", "mesh": "box", "material": "$glass", "tint": [1, 0, 0],
                         "bounds": {"center": [0, 5, 0], "size": [4, 10, 4]}}]},
        {"name": "Crown", "components": [{"type": "MeshRenderer", "mesh": "crown", "enabled": false}]},
        {"name": "Walker", "position": [1, 0, 5],
         "components": [{"type": "SkinnedMeshRenderer", "character": "pedestrian", "material": "$glass"},
                        {"type": "Animator", "clips": ["idle", {"name": "run", "length": 0.6}, {"name": "cheer", "loop": false}],
                         "defaultClip": "run", "applyRootMotion": true, "speed": 1.5, "crossFade": 0.25}]},
        {"name": "Confetti",
         "components": [{"type": "ParticleSystem", "startColor": [1, 0.8, 0], "duration": 2, "looping": true,
                         "burstCount": 40, "startSpeed": 6, "startLifetime": 1.5, "startSize": 0.2,
                         "maxParticles": 200, "useUnscaledTime": true, "playOnAwake": false}]}
      ]})");
    std::string err;
    // Stops the test on failure, because the lines below dereference objects found by name.
    ASSERT_TRUE(load(j, err)) << err;

    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject().name(), "Cam");
    EXPECT_EQ(cam->fieldOfView(), 45.0f);
    EXPECT_EQ(cam->nearClipPlane(), 0.5f);
    EXPECT_EQ(cam->farClipPlane(), 200.0f);

    auto* tower = scene().find("Tower")->getComponent<MeshRenderer>();
    ASSERT_TRUE(tower->sharedMaterial());
    EXPECT_EQ(tower->sharedMaterial()->name(), "Glass");
    EXPECT_TRUE(tower->sharedMaterial()->isTransparent());
    // Three numbers in the data become an opaque colour.
    EXPECT_EQ(tower->tint(), (Color{1, 0, 0, 1}));
    EXPECT_EQ(tower->localBounds(), Bounds({0, 5, 0}, {4, 10, 4}));

    auto* crown = scene().find("Crown")->getComponent<MeshRenderer>();
    EXPECT_EQ(crown->mesh(), MeshKind::Crown);
    EXPECT_FALSE(crown->enabled());
    // With no bounds in the data, the box comes from the kind of mesh.
    EXPECT_EQ(crown->localBounds(), MeshRenderer::meshBounds(MeshKind::Crown));

    GameObject* walker = scene().find("Walker");
    auto* skinned = walker->getComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(skinned->character(), "pedestrian");
    // The Refs compare by identity. Reading through material() instead would give each renderer
    // its own copy and make them differ.
    EXPECT_EQ(skinned->sharedMaterial(), tower->sharedMaterial()) << "both share the one asset";
    // The data gives no bounds here, so this is the default box of a skinned character.
    EXPECT_EQ(skinned->localBounds().size, Vec3(0.6f, 1.8f, 0.6f));
    auto* anim = walker->getComponent<Animator>();
    // A clip may be a plain name or an object with its own length and loop flag; both forms count,
    // and their order is kept. Asserted because entries are indexed next.
    ASSERT_EQ(anim->clips().size(), 3u);
    EXPECT_EQ(anim->clips()[1].length, 0.6f);
    EXPECT_FALSE(anim->clips()[2].loop);
    // The default clip is current straight after loading, before a frame has run.
    EXPECT_EQ(anim->currentClipName(), "run");
    EXPECT_TRUE(anim->applyRootMotion());
    EXPECT_EQ(anim->speed(), 1.5f);
    EXPECT_EQ(anim->crossFadeDuration(), 0.25f);

    auto* fx = scene().find("Confetti")->getComponent<ParticleSystem>();
    const auto& m = fx->main();
    EXPECT_EQ(m.startColor, (Color{1, 0.8f, 0, 1}));
    EXPECT_EQ(m.duration, 2.0f);
    EXPECT_TRUE(m.looping);
    EXPECT_EQ(m.burstCount, 40);
    EXPECT_EQ(m.startSpeed, 6.0f);
    EXPECT_EQ(m.startLifetime, 1.5f);
    EXPECT_EQ(m.startSize, 0.2f);
    EXPECT_EQ(m.maxParticles, 200);
    EXPECT_TRUE(m.useUnscaledTime);
    // The flag must take effect before the system would start by itself; one added in code with
    // default settings is already playing when addComponent() returns.
    EXPECT_FALSE(fx->isPlaying());

    // Visibility is worked out during a frame, not at load. The tower is 30 ahead of the camera,
    // where half of the 45 degree view is about 12.4 units high, so its box from y = 0 to 10 is in
    // view.
    frames(1);
    EXPECT_TRUE(tower->isVisible());
    EXPECT_TRUE(skinned->isVisible());
}

TEST_F(SceneDataTest, BadDataNamesTheFault) {
    struct Case {
        const char* json;
        const char* expect;
    };
    // Data is held to stricter rules than the setters: a near plane beyond the far plane or a bad
    // field of view is refused here, while Camera's setters adjust such values. The limits
    // themselves can be out of range too, as a field of view or a lifetime of 0 shows.
    const Case cases[] = {
        {R"({"assets": [{"id": "m", "type": "Material", "color": [1, 1]}]})",
         "asset \"m\": \"color\" must be a list of 3 or 4 numbers"},
        {R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "mesh": "teapot"}]}]})",
         "field \"mesh\": unknown mesh \"teapot\" (known: box, plane, sphere, capsule, cylinder, quad, crown, marker, tree, lamp, bench)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "material": "$nothing"}]}]})",
         "references unknown asset \"nothing\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "MeshRenderer", "bounds": {"size": [1, -1, 1]}}]}]})",
         "field \"bounds\": the size must not be negative"},
        {R"({"objects": [{"name": "A", "components": [{"type": "SkinnedMeshRenderer", "character": ""}]}]})",
         "field \"character\" must not be empty"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Camera", "near": 5, "far": 2}]}]})",
         "field \"far\" must be beyond \"near\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Camera", "fieldOfView": 0}]}]})",
         "field \"fieldOfView\" must be between 0 and 180 degrees"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Animator", "clips": ["idle", "idle"]}]}]})",
         "field \"clips\": clip \"idle\" is listed twice"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Animator", "defaultClip": "swim"}]}]})",
         "field \"defaultClip\": no clip named \"swim\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "ParticleSystem", "startLifetime": 0}]}]})",
         "field \"startLifetime\" must be above 0 seconds"},
        {R"({"objects": [{"name": "A", "components": [{"type": "ParticleSystem", "maxParticles": 1000000}]}]})",
         "field \"maxParticles\" must be between 0 and 100000"},
        {R"({"objects": [{"name": "A", "components": [{"type": "ParticleSystem", "burstCount": "lots"}]}]})",
         "field \"burstCount\" must be a whole number"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so an earlier message cannot satisfy the search below.
        std::string err;
        EXPECT_FALSE(load(Json::parse(c.json), err)) << c.json;
        // Searched for as a part of the text, since the loader may put the object or component
        // around the message. The wording after the field name can come from the component's own
        // check, as with the clip listed twice.
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

}  // namespace
