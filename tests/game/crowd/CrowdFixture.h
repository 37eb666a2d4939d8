#pragma once
// Small crowd scenes built in code: group records with materials and labels, followers,
// leaders and wander nodes, with the game's static fields reset for every test (by the engine's reset). Contacts are
// driven by calling the contact handlers with the other object's collider, so tests never
// depend on the physics step's timing.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/crowd/GX_AllNodes.h"
#include "game/crowd/GX_AnimationController.h"
#include "game/crowd/GX_Follower.h"
#include "game/crowd/GX_PlayerController.h"
#include "game/indicators/GX_Indicator.h"
#include "game/match/GX_GameManager.h"
#include "game/monetisation/GX_ADManager.h"
#include "game/state/MatchEvents.h"
#include "tests/support/EngineFixture.h"

using namespace game;

namespace crowdtest {

using engine::core::Color;
using engine::core::GameObject;
using engine::core::Ref;
using engine::core::Transform;
using engine::core::Vec3;
using engine::render::Material;

// Every match event as one line, in the order heard.
struct EventLog {
    std::vector<std::string> lines;
    static std::string name(const GroupRef& g) { return g ? g->LeaderName : std::string("-"); }
    MatchEvents::Subscription subs[5] = {
        MatchEvents::subscribe<FollowerRecruited>([this](const FollowerRecruited& e) {
            lines.push_back("recruited " + e.follower->name() + " by " + name(e.to));
        }),
        MatchEvents::subscribe<FollowerTakenOver>([this](const FollowerTakenOver& e) {
            lines.push_back("taken over " + e.follower->name() + " " + name(e.from) + ">" + name(e.to));
        }),
        MatchEvents::subscribe<GroupEliminated>([this](const GroupEliminated& e) {
            lines.push_back("eliminated " + name(e.group) + " by " + name(e.killer));
        }),
        MatchEvents::subscribe<PlayerEliminated>([this](const PlayerEliminated& e) {
            lines.push_back("player eliminated by " + name(e.killer));
        }),
        MatchEvents::subscribe<MatchEnded>([this](const MatchEnded& e) {
            lines.push_back(std::string("ended ") + matchEndName(e.reason));
        }),
    };
};

class CrowdTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        neutral = &makeMaterial("Neutral", Color{0.5f, 0.5f, 0.5f, 1});
    }

    // Freezes the level clock at `seconds` since the level loaded (frame and fixed clocks alike).
    static void setClock(double seconds) {
        engine::core::TimeState& t = engine::core::Time::state();
        t.levelLoadTime = 0;
        t.time = seconds;
        t.fixedTime = seconds;
    }

    Material& makeMaterial(const std::string& name, Color c) {
        auto m = std::make_unique<Material>(name);
        m->setColor("_Color", c);
        return scene().addAsset(std::move(m));
    }

    // A group record with its own material, colour and label (a Text showing the count).
    GroupRef makeGroup(int id, int count, const std::string& name, Color c = Color{1, 0, 0, 1}) {
        auto g = std::make_shared<GX_GroupData>();
        g->groupId = id;
        g->GroupCount = count;
        g->LeaderName = name;
        g->PhysicsLayerID = 8 + id;
        g->groupColor = c;
        g->leaderMaterial = &makeMaterial(name + " material", c);
        GameObject& labelObject = scene().createObject(name + " label");
        engine::ui::Text& text = labelObject.addComponent<engine::ui::Text>();
        GX_Indicator& label = labelObject.addComponent<GX_Indicator>();
        label.onScreenText = &text;
        g->indicatorInstance = &label;
        label.setUpIndicator(g);
        return g;
    }

    static std::string labelText(const GX_GroupData& g) {
        GX_Indicator* label = g.indicatorInstance.get();
        engine::ui::Text* text = label ? label->onScreenText.get() : nullptr;
        return text ? text->text : std::string("<no label>");
    }

    // A character object: a collider for contacts and one skinned mesh in a child.
    GameObject& makeCharacter(const std::string& name, const std::string& tag, Vec3 at = Vec3(0)) {
        GameObject& go = scene().createObject(name);
        go.setTag(tag);
        go.transform().setPosition(at);
        go.addComponent<engine::physics::SphereCollider>();
        GameObject& body = scene().createObject(name + " body", &go.transform());
        body.addComponent<engine::render::SkinnedMeshRenderer>();
        return go;
    }

    static engine::physics::SphereCollider& collider(GameObject& go) {
        return *go.getComponent<engine::physics::SphereCollider>();
    }
    static engine::physics::SphereCollider& collider(engine::core::Component& c) { return collider(c.gameObject()); }

    static Material* skinMaterial(const GameObject& go) {
        auto* r = go.getComponentInChildren<engine::render::SkinnedMeshRenderer>();
        return r ? r->sharedMaterial().get() : nullptr;
    }

    GameObject& makeLeaderObject(const std::string& name, Vec3 at = Vec3(0)) { return makeCharacter(name, "Leaders", at); }

    GX_Follower& makeFollower(const std::string& name, Vec3 at = Vec3(0)) {
        GameObject& go = makeCharacter(name, "Followers", at);
        return go.addComponent<GX_Follower>();
    }

    // Makes f a member of g the way a contact rule does, at the current clock.
    static void join(GX_Follower& f, const GroupRef& g) {
        f.data = g;
        f.ChangeMaterial();
    }

    // The match manager as the other rules see it: records, neutral material, stop routes.
    // Kept on an inactive object so its match start and spawner stay out of these scenes.
    GX_GameManager& makeManager(std::vector<GroupRef> records) {
        GameObject& go = scene().createObject("Match manager");
        go.setActive(false);
        GX_GameManager& m = go.addComponent<GX_GameManager>();
        m.data = std::move(records);
        m.followerMaterial = neutral;
        GX_GameManager::Instance = &m;
        return m;
    }

    GX_AllNodes& makeNodes(const std::vector<Vec3>& positions) {
        GameObject& root = scene().createObject("Nodes");
        GX_AllNodes& nodes = root.addComponent<GX_AllNodes>();
        for (size_t i = 0; i < positions.size(); ++i) {
            GameObject& n = scene().createObject("Node " + std::to_string(i), &root.transform());
            n.transform().setPosition(positions[i]);
            nodes.Nodes.emplace_back(&n.transform());
        }
        return nodes;
    }

    Material* neutral = nullptr;
};

}  // namespace crowdtest
