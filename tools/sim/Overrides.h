#pragma once
// "--set object/component/field=value": a change to the scene as loaded, for parameter sweeps.
// The object is named by its name, or by the tail of its path of names ("Leader/Scan"), among
// the scene's objects and templates; the component by its type; the field by its key, or a
// dotted path into it ("data.0.GroupCount"). The value is JSON (a bare word is a text).

#include <string>
#include <vector>

#include "engine/core/Json.h"

namespace sim {

struct Override {
    std::string text;        // as given, for the report
    std::string objectPath;  // "GameManager" or "Leader/Scan"
    std::string component;   // "GX_GameManager"
    std::string field;       // "startingPeopleCount" or "data.0.GroupCount"
    engine::core::Json value;
};

bool parseOverride(const std::string& text, Override& out, std::string& error);
// Applies every override to a scene's JSON. The field must already be in the scene (so a typo
// is caught) and the new value must be of the same kind as the old; false with a message
// naming the override otherwise, with `scene` then left partly changed.
bool applyOverrides(engine::core::Json& scene, const std::vector<Override>& overrides, std::string& error);

}  // namespace sim
