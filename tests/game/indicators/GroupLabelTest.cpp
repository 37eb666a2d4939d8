/*
 * Checks how a group's record reaches its on-screen label, and that scene data can wire the same
 * label. A test builds a label with the fixture, makes a record, binds the two with setUpIndicator
 * and then reads the text, colour and pointer state. Binding copies the colour and starts the
 * pointer, while later changes of count or name show only after UpdateText. The last test bypasses
 * the helper and loads the whole label from JSON instead.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Json.h"
#include "engine/core/SceneLoader.h"
#include "engine/ui/UiModule.h"
#include "game/indicators/IndicatorComponents.h"
#include "engine/render/Material.h"
#include "tests/game/indicators/IndicatorFixture.h"

using namespace game;

using namespace engine::core;
using engine::render::Material;

namespace {

class GroupLabelTest : public IndicatorTest {
protected:
    // The scene owns the material and the leader object; the record only refers to them, so both
    // must be reached through this test's scene. Each call makes a new leader, and the default
    // colour has an alpha below 1 so that a lost alpha would show.
    GroupRef makeRecord(int count, std::string leaderName, Color colour = {0.2f, 0.4f, 0.6f, 0.35f}) {
        auto r = std::make_shared<GX_GroupData>();
        r->GroupCount = count;
        r->LeaderName = std::move(leaderName);
        auto& m = scene().addAsset(std::make_unique<Material>("Group"));
        m.setColor("_Color", colour);
        r->leaderMaterial = &m;
        r->groupLeader = &scene().createObject("Leader");
        return r;
    }
};

TEST_F(GroupLabelTest, ParksOffScreenBeforeItsFirstFrame) {
    Label l = makeLabel();
    frames(1);
    // No record has been bound yet, so one frame alone is enough to move the label to this spot.
    EXPECT_EQ(l.indicator->transform().position(), Vec3(0, 0, 8000));
}

TEST_F(GroupLabelTest, TextsShowTheCountAndTheLeaderName) {
    Label l = makeLabel();
    GroupRef r = makeRecord(0, "Rex");
    l.indicator->setUpIndicator(r);
    EXPECT_EQ(l.count->text, "0");
    EXPECT_EQ(l.name->text, "Rex");

    struct Case {
        int count;
        const char* name;
        const char* countText;
    } cases[] = {{12, "Rex", "12"}, {-3, "Rex", "-3"}, {7, "", "7"}, {1000, "Long Name Of Leader", "1000"}};
    for (const Case& c : cases) {
        r->GroupCount = c.count;
        r->LeaderName = c.name;
        // This needs each case to differ from the text before it: the count goes from 0 to 12, -3,
        // 7 and 1000. A new case that repeats the previous count would fail here.
        EXPECT_NE(l.count->text, c.countText);  // the label does not poll
        l.indicator->UpdateText();
        EXPECT_EQ(l.count->text, c.countText);
        EXPECT_EQ(l.name->text, c.name);
    }
}

TEST_F(GroupLabelTest, BindingPointsThePointerAtTheLeaderAndEnablesIt) {
    Label l = makeLabel();
    GroupRef r = makeRecord(4, "Ada");
    l.indicator->setUpIndicator(r);
    // The pointer receives the leader object itself, not its position, so it can follow the leader
    // as it moves.
    EXPECT_EQ(l.pointer->TargetToIndicate.get(), r->groupLeader.get());
    EXPECT_TRUE(l.pointer->enabled());
}

TEST_F(GroupLabelTest, GroupColourWithItsAlphaTintsImagesAndNameButNotTheCount) {
    Label l = makeLabel("label0", 2);
    const Color c{0.9f, 0.1f, 0.3f, 0.25f};
    GroupRef r = makeRecord(3, "Bo", c);
    l.indicator->setUpIndicator(r);
    for (auto* image : l.images) EXPECT_EQ(image->color, c);
    EXPECT_EQ(l.name->color, c);
    // White is what the fixture gave the count text, so this shows that binding left it alone.
    EXPECT_EQ(l.count->color, (Color{1, 1, 1, 1}));

    // The colour is read once, at binding.
    r->leaderMaterial->setColor("_Color", Color{0, 0, 0, 1});
    // The material is black by now, yet the name keeps the bound colour because UpdateText writes
    // text and no colours.
    l.indicator->UpdateText();
    EXPECT_EQ(l.name->color, c);
}

TEST_F(GroupLabelTest, WithoutImagesOnlyTheNameIsTinted) {
    // Zero images leaves imageRenders empty, and the tint must still reach the name.
    Label l = makeLabel("label1", 0);
    const Color c{0.5f, 0.5f, 0.0f, 1.0f};
    l.indicator->setUpIndicator(makeRecord(1, "Cy", c));
    EXPECT_EQ(l.name->color, c);
    EXPECT_EQ(l.count->color, (Color{1, 1, 1, 1}));
}

TEST_F(GroupLabelTest, HiddenLabelStillTakesTextUpdates) {
    Label l = makeLabel();
    GroupRef r = makeRecord(5, "Dee");
    l.indicator->setUpIndicator(r);
    frames(1);
    l.indicator->OnDeath();
    EXPECT_FALSE(l.indicator->gameObject().activeInHierarchy());
    // The pointer sits on the same object as the label, so deactivating that object stops the
    // pointer too, whatever its own enabled flag says.
    EXPECT_FALSE(l.pointer->isActiveAndEnabled());
    // The count changes from 5 to 0 while the label is hidden, so the "0" below can only come from
    // the direct UpdateText call.
    r->GroupCount = 0;
    l.indicator->UpdateText();
    EXPECT_EQ(l.count->text, "0");
    frames(2);
    EXPECT_FALSE(l.indicator->gameObject().activeSelf());
}

TEST_F(GroupLabelTest, UnboundOrRecordlessLabelChangesNothing) {
    Label l = makeLabel();
    // Marker texts stand in for what a scene would hold; if they survive, nothing was written.
    l.count->text = "scene";
    l.name->text = "scene";
    l.indicator->UpdateText();
    EXPECT_EQ(l.count->text, "scene");

    // Binding a null record is allowed and leaves the label as if it had never been bound, with
    // its pointer still disabled.
    l.indicator->setUpIndicator(nullptr);
    l.indicator->UpdateText();
    EXPECT_EQ(l.count->text, "scene");
    EXPECT_EQ(l.name->text, "scene");
    EXPECT_FALSE(l.pointer->enabled());
    frames(2);
    EXPECT_TRUE(Debug::texts().empty());
}

TEST_F(GroupLabelTest, MissingPartsAreSkipped) {
    Label l = makeLabel();
    GroupRef r = makeRecord(9, "Eve");
    r->leaderMaterial = nullptr;  // keeps the scene's colours
    l.images[0]->color = {0, 1, 0, 1};
    // Immediate destruction matters here: the label's name reference must already read as empty
    // when binding starts.
    scene().destroyImmediate(l.name->gameObject());
    l.indicator->locationIndicator = nullptr;
    l.indicator->imageRenders.emplace_back();  // an empty slot in the list
    l.indicator->setUpIndicator(r);
    // The count is still written, so one missing part does not stop the others from being filled
    // in.
    EXPECT_EQ(l.count->text, "9");
    EXPECT_EQ(l.images[0]->color, (Color{0, 1, 0, 1}));
    EXPECT_FALSE(l.pointer->enabled());
}

}  // namespace

namespace {

TEST_F(IndicatorTest, SceneDataSetsTheLabelAndPointerFields) {
    // Both registrations come before the build because the loader has to resolve the type names
    // used in the JSON, such as "Text" and "GX_Indicator".
    engine::ui::registerUiComponents();
    registerIndicatorComponents();
    // A "#id" value refers to an object in the same data, and may come before that object: "#part"
    // is used by the root's components, ahead of the children that define it. The field decides
    // what the reference becomes, so "#label3" yields the pointer component on the label's own
    // object.
    const Json data = Json::parse(R"({
      "objects": [
        {"name": "label3", "id": "label3", "components": [
          {"type": "GX_LocationIndicator", "enabled": false, "UiStational": "#part", "UiRotational": "#arrow",
           "offScreenPositionOffset": 0.92, "onScreenPositionOffset": [0, 80, 0], "onScreenPositionOffsetArrow": [0, 60, 0]},
          {"type": "GX_Indicator", "onScreenText": "#count", "onScreenName": "#name", "locationIndicator": "#label3",
           "imageRenders": ["#badge"]}],
         "children": [
          {"name": "part", "id": "part", "children": [
            {"name": "count", "id": "count", "components": [{"type": "Text"}]},
            {"name": "name", "id": "name", "components": [{"type": "Text"}]},
            {"name": "badge", "id": "badge", "components": [{"type": "Image"}]}]},
          {"name": "arrow", "id": "arrow"}]}
      ]})");
    std::string error;
    ASSERT_TRUE(SceneLoader::build(scene(), data, error)) << error;
    GameObject* root = scene().find("label3");
    ASSERT_NE(root, nullptr);
    auto* label = root->getComponent<GX_Indicator>();
    auto* pointer = root->getComponent<GX_LocationIndicator>();
    ASSERT_TRUE(label && pointer);
    EXPECT_FALSE(pointer->enabled());
    EXPECT_FLOAT_EQ(pointer->offScreenPositionOffset, 0.92f);
    EXPECT_EQ(pointer->onScreenPositionOffset, Vec3(0, 80, 0));
    EXPECT_EQ(pointer->onScreenPositionOffsetArrow, Vec3(0, 60, 0));
    EXPECT_EQ(pointer->UiStational->name(), "part");
    EXPECT_EQ(pointer->UiRotational->name(), "arrow");
    EXPECT_EQ(label->onScreenText->name(), "count");
    EXPECT_EQ(label->onScreenName->name(), "name");
    EXPECT_EQ(label->locationIndicator.get(), pointer);
    ASSERT_EQ(label->imageRenders.size(), 1u);
    EXPECT_EQ(label->imageRenders[0]->name(), "badge");
}

}  // namespace
