/*
 * Parses one --set text into an Override and writes a list of them into a scene's JSON.
 * parseOverride checks the form of the text alone; whether the object, component and field exist
 * is found out in applyOverrides, which has the scene. There the lookup narrows step by step, from
 * object to component to field, and must end at exactly one existing value of a matching kind. A
 * failing step gives up at once, with the earlier overrides already applied.
 */
#include "tools/sim/Overrides.h"

#include <charconv>
#include <functional>

namespace sim {

using engine::core::Json;

namespace {

// Empty parts are kept: "a//b" gives "a", "" and "b", and an empty text gives one empty part.
// parseOverride needs this to notice a missing name.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        parts.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}

const char* kindOf(const Json& j) {
    if (j.is_boolean()) return "true or false";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a text";
    if (j.is_array()) return "a list";
    if (j.is_object()) return "an object";
    return "null";
}

// Lists match by length alone, so their elements are not compared; other values need the same JSON
// type.
bool sameKind(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return true;  // the scene writes 6 for 6.0
    if (a.is_array() && b.is_array()) return a.size() == b.size();
    return a.type() == b.type();
}

// Objects whose path of names ends with `path`.
void findObjects(Json& list, std::vector<std::string>& trail, const std::vector<std::string>& path,
                 std::vector<Json*>& found) {
    if (!list.is_array()) return;
    for (Json& o : list) {
        if (!o.is_object()) continue;
        // An object without a name still adds an empty entry, which keeps the trail in step with
        // the depth and with the pop below.
        trail.push_back(o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>() : "");
        // Compares the end of the trail: "Leader/Scan" fits the trail City/Leader/Scan, and "Scan"
        // alone would fit it too.
        if (trail.size() >= path.size() &&
            std::equal(path.begin(), path.end(), trail.end() - static_cast<std::ptrdiff_t>(path.size()))) {
            found.push_back(&o);
        }
        // The search goes on below a match as well, so a child with the same name is found and
        // makes the name ambiguous.
        if (o.contains("children")) findObjects(o["children"], trail, path, found);
        trail.pop_back();
    }
}

bool isIndex(const std::string& s, size_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

bool parseOverride(const std::string& text, Override& out, std::string& error) {
    size_t eq = text.find('=');
    // Without '=' the path text is empty and splits into one empty part, which the check below
    // refuses. A slash or a further '=' in the value does no harm, as the path ends at the first
    // '='.
    std::vector<std::string> path = split(text.substr(0, eq == std::string::npos ? 0 : eq), '/');
    bool emptyPart = false;
    for (const auto& p : path) emptyPart = emptyPart || p.empty();
    if (eq == std::string::npos || path.size() < 3 || emptyPart || eq + 1 >= text.size()) {
        error = "--set needs object/component/field=value, got \"" + text + "\"";
        return false;
    }
    out.text = text;
    out.field = path.back();
    out.component = path[path.size() - 2];
    out.objectPath.clear();
    // The last two parts are the component and the field, and the rest is the object:
    // "Leader/Scan/Box/size=2" gives "Leader/Scan".
    for (size_t i = 0; i + 2 < path.size(); ++i) out.objectPath += (i ? "/" : "") + path[i];
    std::string v = text.substr(eq + 1);
    out.value = Json::parse(v, nullptr, false);
    // JSON is tried first, so true becomes a boolean and 6 a number; to set the text "6" the value
    // needs its own quotes.
    if (out.value.is_discarded()) out.value = v;  // a bare word is a text
    return true;
}

bool applyOverrides(Json& scene, const std::vector<Override>& overrides, std::string& error) {
    for (const Override& o : overrides) {
        auto fail = [&](const std::string& why) {
            error = "--set " + o.text + ": " + why;
            return false;
        };
        std::vector<Json*> objects;
        std::vector<std::string> trail;
        const std::vector<std::string> path = split(o.objectPath, '/');
        // Objects and templates fill one list, so a name that occurs in both is reported as
        // ambiguous.
        if (scene.contains("objects")) findObjects(scene["objects"], trail, path, objects);
        if (scene.contains("templates")) findObjects(scene["templates"], trail, path, objects);
        if (objects.empty()) return fail("the scene has no object \"" + o.objectPath + "\"");
        if (objects.size() > 1) {
            return fail(std::to_string(objects.size()) + " objects are named \"" + o.objectPath +
                        "\"; name it by its path (Parent/Child)");
        }
        Json* component = nullptr;
        Json& obj = *objects.front();
        if (obj.contains("components") && obj["components"].is_array()) {
            for (Json& c : obj["components"]) {
                if (c.is_object() && c.value("type", "") == o.component) {
                    // A second component of the same type is refused, since nothing in the text
                    // could tell which one is meant.
                    if (component) return fail("\"" + o.objectPath + "\" has more than one " + o.component);
                    component = &c;
                }
            }
        }
        if (!component) return fail("\"" + o.objectPath + "\" has no component " + o.component);
        Json* at = component;
        // For "data.0.GroupCount" the walk goes from the component to the list, to its element 0,
        // to the key. A number counts as an index only inside a list; in an object it is looked up
        // as a key.
        for (const std::string& key : split(o.field, '.')) {
            size_t index = 0;
            if (at->is_array() && isIndex(key, index)) {
                if (index >= at->size()) return fail(o.field + ": index " + key + " is past the end of the list");
                at = &(*at)[index];
            } else if (at->is_object() && at->contains(key) && key != "type") {
                at = &(*at)[key];
            } else {
                return fail(o.component + " on \"" + o.objectPath + "\" has no field " + o.field +
                            " in the scene");
            }
        }
        // Checked at the end of the walk, right before the write: 6 may become 7.5, but a list of
        // 3 can't become a list of 2.
        if (!sameKind(*at, o.value)) {
            return fail(o.field + " is " + std::string(kindOf(*at)) +
                        (at->is_array() ? " of " + std::to_string(at->size()) : "") + ", not " + kindOf(o.value));
        }
        *at = o.value;
    }
    return true;
}

}  // namespace sim
