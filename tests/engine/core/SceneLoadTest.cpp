/*
 * Builds small scenes from JSON through SceneLoader and checks resolved references, error texts,
 * the timing of reloads and the warnings for unused keys. Two test components, Counter and Roster,
 * are registered by name before each test so that the JSON can ask for them. Tests either load at
 * once through loadSceneNow, some by way of load(), or ask SceneManager and then run a frame for
 * the load to happen. Counter::staticCount is shared state, set to zero in SetUp.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/SceneLoader.h"
#include "tests/support/EngineFixture.h"

using namespace engine::core;

namespace {

// Holds a whole number and references to two component types. The same text "#b" gives B's
// Transform in target and B's Counter in other, since the field's type picks the component.
class Counter : public BehaviourOf<Counter> {
public:
    static inline int staticCount = 0;  // statics outlive a reload
    int speed = 0;
    Ref<Transform> target;
    Ref<Counter> other;
    void awake() override { ++staticCount; }
    void deserialize(const Json& j, SceneLoader& l) override {
        l.get(j, "speed", speed);
        l.get(j, "target", target);
        l.get(j, "other", other);
    }
};

// Reads a nested list of records by hand, as the match manager reads its group records.
class Roster : public BehaviourOf<Roster> {
public:
    std::vector<std::string> names;
    void deserialize(const Json& j, SceneLoader& l) override {
        if (!l.has(j, "people")) return;
        for (const auto& p : j["people"]) {
            // Fresh for each record, so no name carries over from the one before.
            std::string n;
            l.get(p, "name", n);
            names.push_back(n);
        }
    }
};

class SceneLoadTest : public testsupport::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ComponentRegistry::add<Counter>("Counter");
        ComponentRegistry::add<Roster>("Roster");
        // The static outlives each test in the process; without this the expected count of 2 would
        // depend on which tests ran earlier.
        Counter::staticCount = 0;
    }
    bool load(const Json& j, std::string& err) {
        // The builder keeps its own copy of j because it outlives this call: the deferred reload
        // runs "S" again later, and the malformed cases pass a temporary.
        engine().registerSceneBuilder("S", [j](Scene& s, std::string& e) { return SceneLoader::build(s, j, e); });
        return engine().loadSceneNow("S", err);
    }
};

TEST_F(SceneLoadTest, ReferencesResolveInAnyOrder) {
    // A comes first and points at "#b", which is listed after it, so the reference cannot be
    // settled while A is read. Position 1, 2, 3 identifies B's Transform.
    Json j = Json::parse(R"({"objects": [
        {"name": "A", "id": "a", "components": [{"type": "Counter", "speed": 4, "target": "#b", "other": "#b"}]},
        {"name": "B", "id": "b", "position": [1, 2, 3], "components": [{"type": "Counter"}]}
    ]})");
    std::string err;
    ASSERT_TRUE(load(j, err)) << err;
    Counter* a = scene().find("A")->getComponent<Counter>();
    EXPECT_EQ(a->speed, 4);
    EXPECT_EQ(a->target->position(), Vec3(1, 2, 3));
    EXPECT_EQ(a->other.get(), scene().find("B")->getComponent<Counter>());
    EXPECT_EQ(Counter::staticCount, 2);
}

TEST_F(SceneLoadTest, MalformedDataNamesTheFault) {
    struct Case {
        const char* json;
        const char* expect;
    };
    // Wrapped to 32 bits, 4294967296 would become 0, a legal layer; 18446744073709551615 would
    // become -1, and -2147483649 would become 2147483647.
    const Case cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "unknown component type \"Nope\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Counter", "speed": "fast"}]}]})", "must be a whole number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Counter", "target": "#missing"}]}]})", "unknown object \"missing\""},
        {R"({"objects": [{"name": "A", "layer": 40}]})", "between 0 and 31"},
        {R"({"objects": [{"id": "x"}, {"id": "x"}]})", "duplicate id"},
        // Beyond the int range: refused before the conversion could wrap.
        {R"({"objects": [{"name": "A", "layer": 4294967296}]})", "\"layer\" is out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Counter", "speed": 18446744073709551615}]}]})", "out of range"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Counter", "speed": -2147483649}]}]})", "out of range"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(load(Json::parse(c.json), err)) << c.json;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

// Hostile nesting fails with one sentence instead of exhausting the stack.
TEST_F(SceneLoadTest, DeepNestingIsRefused) {
    std::string text = R"({"objects": [)";
    const int depth = 20000;
    // Each turn opens one object and its children list; the next loop closes them, and the last
    // "]}" closes the outermost list and object.
    for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    for (int i = 0; i < depth; ++i) text += "]}";
    text += "]}";
    Json j = Json::parse(text);
    engine().registerSceneBuilder("Deep", [&j](Scene& s, std::string& e) { return SceneLoader::build(s, j, e); });
    std::string err;
    EXPECT_FALSE(engine().loadSceneNow("Deep", err));
    EXPECT_NE(err.find("nest deeper than 128 levels"), std::string::npos) << err;
}

TEST_F(SceneLoadTest, DeferredReloadKeepsSurvivorsAndStatics) {
    Json j = Json::parse(R"({"objects": [{"name": "A", "components": [{"type": "Counter"}]}]})");
    std::string err;
    ASSERT_TRUE(load(j, err));
    GameObject& keeper = scene().createObject("keeper");
    scene().dontDestroyOnLoad(keeper);
    Ref<GameObject> oldA(scene().find("A"));
    Ref<GameObject> keep(&keeper);
    // Moves the clock well past 0.05 s, so the later check on timeSinceLevelLoad shows that the
    // reload restarted it.
    engine().advance(1.0);
    SceneManager::loadScene("S");
    EXPECT_TRUE(oldA);  // not before the end of the frame
    frames(1);
    EXPECT_FALSE(oldA);
    EXPECT_TRUE(keep);
    ASSERT_NE(scene().find("A"), nullptr);
    // One awake from the first load and one from the reload; a reset static would give 1.
    EXPECT_EQ(Counter::staticCount, 2);
    EXPECT_LT(Time::timeSinceLevelLoad(), 0.05f);
    EXPECT_EQ(engine().scenesLoaded(), 2);
}

TEST_F(SceneLoadTest, LoadByBuildIndex) {
    engine().registerSceneBuilder("Start", [](Scene& s, std::string&) {
        s.createObject("first");
        return true;
    });
    engine().registerSceneBuilder("Game", [](Scene& s, std::string&) {
        s.createObject("second");
        return true;
    });
    engine().setBuildList({"Start", "Game"});
    // Indexes count from 0, so 1 is "Game"; 7 lies past the two entries and is refused.
    SceneManager::loadScene(1);
    frames(1);
    EXPECT_EQ(SceneManager::activeSceneName(), "Game");
    EXPECT_EQ(scene().buildIndex(), 1);
    EXPECT_FALSE(engine().requestLoad(7));
}

}  // namespace

namespace {

TEST_F(SceneLoadTest, KeysNoFieldTakesAreOneWarningEachAndTheErrorWhenStrict) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("throng-scene-keys-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Three keys are misspelt: postion, sped and nmae. Counter does not read "enabled", yet no
    // warning is expected for it. The temporary stream closes with the statement, so the file is
    // complete before loading.
    std::ofstream(dir / "Typo.json") << R"({"objects": [{"name": "A", "postion": [1, 0, 0], "components": [
        {"type": "Counter", "enabled": true, "speed": 2, "sped": 3},
        {"type": "Roster", "people": [{"name": "Ann"}, {"name": "Bo", "nmae": "Bob"}]}]}]})";
    std::ofstream(dir / "Clean.json") << R"({"objects": [{"name": "B", "position": [1, 0, 0], "components": [
        {"type": "Counter", "speed": 2}, {"type": "Roster", "people": [{"name": "Ann"}]}]}]})";
    engine().setSceneDirectory(dir.string());
    const std::string file = (dir / "Typo.json").string();
    const std::vector<std::string> warnings = {
        file + ": object \"A\": no object field takes the key \"postion\"",
        file + ": object \"A\", component Counter: no field takes the key \"sped\"",
        file + ": object \"A\", component Roster: no field takes the key \"people[1].nmae\""};

    std::string err;
    ASSERT_TRUE(engine().loadSceneNow("Typo", err)) << err;
    EXPECT_EQ(scene().find("A")->getComponent<Counter>()->speed, 2);
    EXPECT_EQ(scene().find("A")->getComponent<Roster>()->names, (std::vector<std::string>{"Ann", "Bo"}));
    for (const std::string& w : warnings) EXPECT_EQ(Debug::count(w), 1) << w;
    ASSERT_TRUE(engine().loadSceneNow("Typo", err)) << err;  // a reload warns no more
    for (const std::string& w : warnings) EXPECT_EQ(Debug::count(w), 1) << w;
    ASSERT_TRUE(engine().loadSceneNow("Clean", err)) << err;
    // The same three texts as before: neither the second load of Typo nor Clean added one.
    EXPECT_EQ(Debug::texts().size(), 3u);

    engine().setStrictScenes(true);
    EXPECT_TRUE(engine().loadSceneNow("Clean", err)) << err;
    EXPECT_FALSE(engine().loadSceneNow("Typo", err));
    // The first of the three, plus a count of the rest. That the warnings were logged already does
    // not keep strict mode from failing.
    EXPECT_EQ(err, warnings[0] + " (and 2 more unused keys)");
    std::filesystem::remove_all(dir);
}

}  // namespace
