/*
 * Checks who owns a Material and when a renderer gets a private copy, then how materials pick
 * their queue, store named colours and load from JSON. Shared assets belong to the scene, and a
 * renderer's first material() call replaces its shared reference with a copy of its own, so a mere
 * read changes the renderer. sharedMaterial() reports the current reference without copying. The
 * order of reads in these tests therefore matters.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/Json.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/engine/render/RenderFixture.h"

using namespace engine::core;
using namespace engine::render;

namespace {

class MaterialTest : public rendertest::RenderTest {
protected:
    // The scene takes ownership, so the returned reference is good for as long as the scene keeps
    // the asset.
    Material& asset(const char* name = "Building", const char* shader = "Standard") {
        return scene().addAsset(std::make_unique<Material>(name, shader));
    }
    // Assigned as shared, so the first material() call on the result makes a copy.
    MeshRenderer& renderer(Material& m, const char* name = "R") {
        auto& r = scene().createObject(name).addComponent<MeshRenderer>();
        r.setSharedMaterial(&m);
        return r;
    }
};

TEST_F(MaterialTest, MaterialReadGivesEachRendererItsOwnCopy) {
    Material& shared = asset();
    MeshRenderer& a = renderer(shared, "A");
    MeshRenderer& b = renderer(shared, "B");

    // This read makes the copy; the colour set next must reach neither the asset nor the other
    // renderer.
    Material& copy = a.material();
    copy.setColor(Color{1, 0, 0, 1});

    EXPECT_EQ(shared.color(), Color{});
    // Has to come before b.material() is called below, because that read would swap b's reference
    // for a copy.
    EXPECT_EQ(b.sharedMaterial().get(), &shared);
    EXPECT_EQ(&a.material(), &copy) << "the second read must return the same copy";
    // Once copied, the shared getter names the private copy too; the asset is no longer referenced
    // from here.
    EXPECT_EQ(a.sharedMaterial().get(), &copy);
    EXPECT_NE(&copy, &shared);
    EXPECT_EQ(copy.name(), "Building (Instance)");
    EXPECT_EQ(copy.color(), (Color{1, 0, 0, 1}));
    EXPECT_NE(&b.material(), &copy);
}

TEST_F(MaterialTest, AssignmentKindsDecideWhetherMaterialCopies) {
    Material& shared = asset();
    Material& own = asset("Own");
    MeshRenderer& r = renderer(shared);

    r.setMaterial(&own);
    EXPECT_EQ(&r.material(), &own) << "a material set as the renderer's own is not copied";

    // Assigning as shared again drops the claim of ownership made by setMaterial(), so the next
    // read copies.
    r.setSharedMaterial(&shared);
    EXPECT_NE(&r.material(), &shared) << "a shared material is copied on read";

    MeshRenderer& none = scene().createObject("N").addComponent<MeshRenderer>();
    EXPECT_EQ(none.material().color(), Color{}) << "no material reads as a default opaque white copy";
}

TEST_F(MaterialTest, PrivateCopyFollowsItsRendererAndClones) {
    Material& shared = asset();
    MeshRenderer& r = renderer(shared);
    r.material().setColor(Color{0, 1, 0, 1});

    // The source already holds a private copy here. The clone needs one of its own, or recolouring
    // the clone would recolour the source.
    GameObject& clone = scene().instantiate(r.gameObject());
    auto* cr = clone.getComponent<MeshRenderer>();
    ASSERT_NE(cr, nullptr);
    EXPECT_NE(cr->sharedMaterial().get(), r.sharedMaterial().get());
    EXPECT_EQ(cr->material().color(), (Color{0, 1, 0, 1}));
    cr->material().setColor(Color{0, 0, 1, 1});
    EXPECT_EQ(r.material().color(), (Color{0, 1, 0, 1}));

    // A Ref does not keep its target alive; it turns false once the object is destroyed, which is
    // what the test reads below.
    Ref<Material> copy = r.sharedMaterial();
    scene().destroyImmediate(r.gameObject());
    EXPECT_FALSE(copy) << "the private copy dies with its renderer";
    // The asset outlives the renderer because the scene owns it, and it never took on the green.
    EXPECT_EQ(shared.color(), Color{});
}

TEST_F(MaterialTest, EqualityIsIdentity) {
    Material& m = asset();
    Material same = m;  // same values, another object
    // Two Refs are equal when they point at the same object; matching names and colours do not
    // count.
    Ref<Material> a(&m), b(&m), c(&same);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
}

TEST_F(MaterialTest, TransparentQueueNeedsTransparentShaderAndAlphaBelowOne) {
    struct Case {
        const char* shader;
        float alpha;
        bool transparent;
    };
    // Both conditions are needed, and the alpha limit is strict: 0.99 is transparent, 1.0 is not.
    // A fully invisible alpha of 0 still goes to the transparent queue.
    const Case cases[] = {
        {"Standard", 0.5f, false},
        {"Transparent", 1.0f, false},
        {"Transparent", 0.99f, true},
        {"Transparent", 0.0f, true},
    };
    for (const Case& c : cases) {
        Material m("M", c.shader);
        m.setColor(Color{1, 1, 1, c.alpha});
        EXPECT_EQ(m.isTransparent(), c.transparent) << c.shader << " " << c.alpha;
        EXPECT_EQ(m.renderQueue(), c.transparent ? Material::kTransparentQueue : Material::kGeometryQueue);
    }
}

TEST_F(MaterialTest, ColourPropertiesByName) {
    Material m("Crowd");
    EXPECT_TRUE(m.hasProperty("_Color"));
    EXPECT_FALSE(m.hasProperty("_EmissionColor"));
    // A missing property reads as black with zero alpha and logs a message, so callers get a value
    // and not a failure.
    EXPECT_EQ(m.getColor("_EmissionColor"), (Color{0, 0, 0, 0}));
    EXPECT_TRUE(Debug::contains("Material 'Crowd' doesn't have a color property '_EmissionColor'"));
    // Setting an unknown name adds it, and colour components above 1 are kept as given.
    m.setColor("_EmissionColor", Color{2, 2, 0, 1});
    EXPECT_TRUE(m.hasProperty("_EmissionColor"));
    EXPECT_EQ(m.getColor("_EmissionColor"), (Color{2, 2, 0, 1}));
}

TEST_F(MaterialTest, AssetDataIsReadAndCheckedWithClearErrors) {
    std::string error;
    auto m = Material::fromJson(
        Json::parse(R"({"id": "glass", "type": "Material", "name": "Glass", "shader": "Transparent",
                        "color": [0.2, 0.4, 0.6, 0.5], "colors": {"_EmissionColor": [1, 0, 0]}})"),
        error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->name(), "Glass");
    EXPECT_EQ(m->color(), (Color{0.2f, 0.4f, 0.6f, 0.5f}));
    // A colour of three numbers gets an alpha of 1.
    EXPECT_EQ(m->getColor("_EmissionColor"), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(m->isTransparent());

    auto unnamed = Material::fromJson(Json::parse(R"({"id": "plain", "type": "Material"})"), error);
    ASSERT_TRUE(unnamed);
    // Without a name the id takes its place, and without a shader the material is Standard.
    EXPECT_EQ(unnamed->name(), "plain");
    EXPECT_EQ(unnamed->shader(), "Standard");

    struct Case {
        const char* json;
        const char* expect;
    };
    // Alpha is limited to 0 to 1, while the other components need only be finite and not negative.
    // Messages give the key at fault, so an entry inside "colors" is reported by its property
    // name.
    const Case cases[] = {
        {R"({"id": "m", "color": [1, 0]})", "\"color\" must be a list of 3 or 4 numbers"},
        {R"({"id": "m", "color": "red"})", "\"color\" must be a list of 3 or 4 numbers"},
        {R"({"id": "m", "color": [1, 0, 0, 2]})", "\"color\" alpha must be between 0 and 1"},
        {R"({"id": "m", "color": [-1, 0, 0, 1]})", "\"color\" must hold finite, non-negative numbers"},
        {R"({"id": "m", "shader": 3})", "\"shader\" must be a non-empty text"},
        {R"({"id": "m", "name": false})", "\"name\" must be a text"},
        {R"({"id": "m", "colors": [1, 2]})", "\"colors\" must map property names to colours"},
        {R"({"id": "m", "colors": {"_Tint": [1]}})", "colour \"_Tint\" must be a list of 3 or 4 numbers"},
    };
    for (const Case& c : cases) {
        // Cleared so that text left by the case before cannot pass for this one's message.
        error.clear();
        EXPECT_FALSE(Material::fromJson(Json::parse(c.json), error)) << c.json;
        EXPECT_EQ(error, c.expect) << c.json;
    }
}

}  // namespace
