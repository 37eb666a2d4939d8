/*
 * Exercises overrides of the form object/component/field=value on a small scene held as Json. The
 * apply() helper parses one text and applies it to the scene, passing on the error of whichever
 * step fails. One test reads the changed values back from the tree; the other checks that a bad
 * override is refused with a telling message and leaves the scene as it was.
 */
#include <gtest/gtest.h>

#include "tools/sim/Overrides.h"

using namespace sim;
using engine::core::Json;

namespace {

Json scene() {
    // "Crown" appears under both Player and Leader, which makes the bare name ambiguous and a path
    // through the parent necessary. `data` has two entries, so valid indexes are 0 and 1.
    return Json::parse(R"({
      "objects": [
        {"name": "GameManager", "components": [
          {"type": "GX_GameManager", "startingPeopleCount": 100, "data": [{"GroupCount": 0}, {"GroupCount": 0}]}]},
        {"name": "Player", "components": [{"type": "GX_PlayerMovement", "speed": 6}],
         "children": [{"name": "Crown", "components": [{"type": "MeshRenderer", "mesh": "crown"}]}]}
      ],
      "templates": [
        {"name": "Leader", "components": [{"type": "GX_Leader", "followingSpeed": 6}],
         "children": [{"name": "Crown", "components": [{"type": "MeshRenderer", "mesh": "crown"}]}]}
      ]})");
}

bool apply(Json& s, const std::string& text, std::string& error) {
    Override o;
    // A text that does not parse returns here, before the scene is touched.
    if (!parseOverride(text, o, error)) return false;
    return applyOverrides(s, {o}, error);
}

}  // namespace

TEST(OverridesTest, ValuesReachObjectsTemplatesAndNestedFields) {
    Json s = scene();
    std::string e;
    ASSERT_TRUE(apply(s, "GameManager/GX_GameManager/startingPeopleCount=150", e)) << e;
    // A dot steps into a nested value, and list indexes count from 0, so this reaches the second
    // entry and leaves the first at 0.
    ASSERT_TRUE(apply(s, "GameManager/GX_GameManager/data.1.GroupCount=3", e)) << e;
    ASSERT_TRUE(apply(s, "Leader/GX_Leader/followingSpeed=7.5", e)) << e;
    // The last two parts are the component and the field; what comes before them is the path of
    // objects, here the child Crown of Leader.
    ASSERT_TRUE(apply(s, "Leader/Crown/MeshRenderer/mesh=box", e)) << e;
    EXPECT_EQ(s["objects"][0]["components"][0]["startingPeopleCount"], 150);
    EXPECT_EQ(s["objects"][0]["components"][0]["data"][1]["GroupCount"], 3);
    EXPECT_EQ(s["objects"][0]["components"][0]["data"][0]["GroupCount"], 0);
    EXPECT_EQ(s["templates"][0]["components"][0]["followingSpeed"], 7.5);
    EXPECT_EQ(s["templates"][0]["children"][0]["components"][0]["mesh"], "box");
    EXPECT_EQ(s["objects"][1]["children"][0]["components"][0]["mesh"], "crown") << "only the named crown changes";
}

TEST(OverridesTest, BadPathsAndValuesAreOneClearError) {
    // The first three are malformed texts. The others are well formed but fail against the scene:
    // unknown names, an index of 5 in a list of two, a value of the wrong kind, an ambiguous
    // object, and `type`, which is refused although the key is there.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"GameManager/GX_GameManager", "object/component/field=value"},
        {"GameManager/GX_GameManager/startingPeopleCount", "object/component/field=value"},
        {"GameManager//startingPeopleCount=3", "object/component/field=value"},
        {"Nobody/GX_GameManager/startingPeopleCount=3", "no object \"Nobody\""},
        {"GameManager/GX_Leader/startingPeopleCount=3", "no component GX_Leader"},
        {"GameManager/GX_GameManager/startingPeople=3", "no field startingPeople"},
        {"GameManager/GX_GameManager/data.5.GroupCount=3", "past the end"},
        {"GameManager/GX_GameManager/startingPeopleCount=lots", "is a number, not a text"},
        {"GameManager/GX_GameManager/startingPeopleCount=true", "is a number, not true or false"},
        {"GameManager/GX_GameManager/data=[]", "is a list of 2, not a list"},
        {"Crown/MeshRenderer/mesh=box", "2 objects are named \"Crown\""},
        {"GameManager/GX_GameManager/type=GX_Leader", "no field type"},
    };
    for (const auto& c : cases) {
        Json s = scene();
        // A copy to compare with afterwards, since a refused override must not leave a partial
        // change.
        const Json before = s;
        std::string e;
        EXPECT_FALSE(apply(s, c.text, e)) << c.text;
        EXPECT_NE(e.find(c.says), std::string::npos) << c.text << " -> " << e;
        EXPECT_EQ(s, before) << c.text;
    }
}
