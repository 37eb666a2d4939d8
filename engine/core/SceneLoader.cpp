/*
 * Turns parsed JSON into scene content. build() registers the assets, then sends templates and
 * objects through makeObject(), which creates them with their components but only queues each
 * component's JSON in pending_. A second loop lets the queued components deserialize themselves
 * through the get() overloads, which is when ids are looked up in objects_ and assets_, so both
 * maps must be full by then. Meanwhile where_ and component_ say what is being read, and consumed_
 * and visited_ gather what reportUnusedKeys() needs. Once the top level is known to be an object,
 * errors do not stop the work: the first is kept and decides the result.
 */
#include "engine/core/SceneLoader.h"

#include "engine/core/Json.h"
#include "engine/core/Scene.h"

#include <climits>
#include <cstdint>

namespace engine::core {
namespace {

// May fill part of out before failing: [1, 2, "x"] writes two values and returns false. Callers
// therefore read into a local array and assign their own output only on success.
bool readFloats(const Json& v, float* out, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

}  // namespace

// Also records the key for reportUnusedKeys(). A node is identified by its address, so j must be
// the node inside the scene data, not a copy. The readers call this before j[key] because
// operator[] on a const JSON object needs the key to exist.
bool SceneLoader::has(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key)) return false;
    consumed_.emplace(&j, key);
    if (&j != component_) visited_.insert(&j);
    return true;
}

const Json* SceneLoader::field(const Json& j, const char* key) { return has(j, key) ? &j[key] : nullptr; }

bool SceneLoader::isNull(const Json& v) { return v.is_null(); }

bool SceneLoader::isList(const Json& v) { return v.is_array(); }

size_t SceneLoader::listSize(const Json& v) { return v.size(); }

const Json& SceneLoader::listItem(const Json& v, size_t i) { return v[i]; }

void SceneLoader::fail(const std::string& message) {
    // The first error wins and later ones are dropped, so callers may carry on after failing.
    if (error_.empty()) error_ = where_.empty() ? message : where_ + ": " + message;
}

// Makes one get() overload per scalar type. CHECK is an expression over the macro body's local v,
// and it must run before v.get<TYPE>(), which throws on kinds it cannot convert.
#define THRONG_GET_SCALAR(TYPE, CHECK, NAME)                                            \
    void SceneLoader::get(const Json& j, const char* key, TYPE& out) {                  \
        if (!has(j, key)) return;                                 \
        const Json& v = j[key];                                                         \
        if (!(CHECK)) {                                                                 \
            fail(std::string("field \"") + key + "\" must be " NAME);                   \
            return;                                                                     \
        }                                                                               \
        out = v.get<TYPE>();                                                            \
    }

THRONG_GET_SCALAR(float, v.is_number(), "a number")
THRONG_GET_SCALAR(double, v.is_number(), "a number")
THRONG_GET_SCALAR(bool, v.is_boolean(), "true or false")
THRONG_GET_SCALAR(std::string, v.is_string(), "a text")
#undef THRONG_GET_SCALAR

void SceneLoader::get(const Json& j, const char* key, int& out) {
    if (!has(j, key)) return;
    const Json& v = j[key];
    if (!v.is_number_integer()) return fail(std::string("field \"") + key + "\" must be a whole number");
    // Checked before the conversion: a value beyond the int range would otherwise wrap.
    bool inRange = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(INT_MAX)
                                          : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
    // 3.0 was already refused above, being stored as a float. 3000000000 is a whole number but
    // exceeds INT_MAX (2147483647), so it ends here and out keeps its value.
    if (!inRange) return fail(std::string("field \"") + key + "\" is out of range");
    out = v.get<int>();
}

void SceneLoader::get(const Json& j, const char* key, Vec2& out) {
    if (!has(j, key)) return;
    float f[2];
    if (!readFloats(j[key], f, 2)) return fail(std::string("field \"") + key + "\" must be a list of 2 numbers");
    out = Vec2(f[0], f[1]);
}

void SceneLoader::get(const Json& j, const char* key, Vec3& out) {
    if (!has(j, key)) return;
    float f[3];
    if (!readFloats(j[key], f, 3)) return fail(std::string("field \"") + key + "\" must be a list of 3 numbers");
    out = Vec3(f[0], f[1], f[2]);
}

void SceneLoader::get(const Json& j, const char* key, Vec4& out) {
    if (!has(j, key)) return;
    float f[4];
    if (!readFloats(j[key], f, 4)) return fail(std::string("field \"") + key + "\" must be a list of 4 numbers");
    out = Vec4(f[0], f[1], f[2], f[3]);
}

void SceneLoader::get(const Json& j, const char* key, Color& out) {
    if (!has(j, key)) return;
    const Json& v = j[key];
    float f[4] = {1, 1, 1, 1};
    // [1, 0.5, 0] gets alpha 1. Three entries with a non-number among them fall through to the
    // four-value read, which fails on the size and reports the error.
    if (v.is_array() && v.size() == 3 && readFloats(v, f, 3)) {
        out = Color{f[0], f[1], f[2], 1};
        return;
    }
    if (!readFloats(v, f, 4)) return fail(std::string("field \"") + key + "\" must be a colour [r, g, b] or [r, g, b, a]");
    out = Color{f[0], f[1], f[2], f[3]};
}

// "#lamp" and {"ref": "lamp"} both look up "lamp" in objects_, which templates and scene objects
// share. Each failure records an error before returning nullptr, so callers need no message of
// their own. The "ref" key is read without has(), so this read does not put the object in visited_
// and its keys are not listed as unused.
GameObject* SceneLoader::objectFor(const Json& r, const char* what) {
    std::string id;
    if (r.is_string()) {
        const auto& s = r.get_ref<const std::string&>();
        if (s.empty() || s[0] != '#') {
            fail(std::string("field \"") + what + "\": object references are written \"#id\"");
            return nullptr;
        }
        id = s.substr(1);
    } else if (r.is_object() && r.contains("ref") && r["ref"].is_string()) {
        id = r["ref"].get<std::string>();
    } else {
        fail(std::string("field \"") + what + "\" must reference an object (\"#id\")");
        return nullptr;
    }
    auto it = objects_.find(id);
    if (it == objects_.end()) {
        fail(std::string("field \"") + what + "\" references unknown object \"" + id + "\"");
        return nullptr;
    }
    return it->second;
}

// The asset's type is not checked here; resolve() does that with a dynamic_cast on the result.
Object* SceneLoader::assetFor(const Json& r, const char* what) {
    std::string id;
    if (r.is_string()) {
        const auto& s = r.get_ref<const std::string&>();
        if (s.empty() || s[0] != '$') {
            fail(std::string("field \"") + what + "\": asset references are written \"$id\"");
            return nullptr;
        }
        id = s.substr(1);
    } else if (r.is_object() && r.contains("asset") && r["asset"].is_string()) {
        id = r["asset"].get<std::string>();
    } else {
        fail(std::string("field \"") + what + "\" must reference an asset (\"$id\")");
        return nullptr;
    }
    auto it = assets_.find(id);
    if (it == assets_.end()) {
        fail(std::string("field \"") + what + "\" references unknown asset \"" + id + "\"");
        return nullptr;
    }
    return it->second;
}

// Absent keys still write the defaults set here: scale 1, the rest 0. The result covers the
// loader's whole state, so it is also false after an earlier, unrelated error.
bool SceneLoader::readTransform(const Json& o, GameObject& go) {
    Vec3 p(0), r(0), s(1);
    get(o, "position", p);
    get(o, "rotation", r);
    get(o, "scale", s);
    go.transform().setLocalPosition(p);
    go.transform().setLocalRotation(math::euler(r));
    go.transform().setLocalScale(s);
    return !failed();
}

// Creates one object, then its components, then its children. Top-level calls pass depth 1, so a
// chain of 128 nested objects loads and the 129th is refused before it is created.
GameObject* SceneLoader::makeObject(const Json& o, Transform* parent, bool isTemplate, int depth) {
    if (depth > kMaxObjectDepth) {
        fail("objects nest deeper than " + std::to_string(kMaxObjectDepth) + " levels of \"children\"");
        return nullptr;
    }
    if (!o.is_object()) {
        fail("every object must be a JSON object");
        return nullptr;
    }
    std::string name = "GameObject";
    get(o, "name", name);
    GameObject& go = isTemplate && !parent ? scene_.createTemplate(name) : scene_.createObject(name, parent);
    // Up to here where_ still names the parent, so a bad "name" or a child that is no object is
    // blamed on the parent. It is restored before the normal return so that the next sibling
    // starts the same way.
    std::string savedWhere = where_;
    where_ = "object \"" + name + "\"";
    if (o.contains("id")) {
        if (!o["id"].is_string()) {
            fail("\"id\" must be a text");
        } else {
            std::string id = o["id"].get<std::string>();
            // emplace() leaves an existing entry alone, so the first object keeps a duplicated id.
            if (!objects_.emplace(id, &go).second) fail("duplicate id \"" + id + "\"");
        }
    }
    std::string tag = go.tag();
    get(o, "tag", tag);
    go.setTag(tag);
    int layer = 0;
    get(o, "layer", layer);
    if (layer < 0 || layer > 31) fail("\"layer\" must be between 0 and 31");
    go.setLayer(layer);
    bool active = true;
    get(o, "active", active);
    go.activeSelf_ = active;
    readTransform(o, go);
    for (const auto& [key, value] : o.items()) {
        // Object keys are checked against this list, not against consumed_, so a new object field
        // must be added here too or it is reported as unused. An unknown key does not fail the
        // load.
        static const char* const kObjectKeys[] = {"name",  "id",       "tag",   "layer",      "active",
                                                  "position", "rotation", "scale", "components", "children"};
        bool known = false;
        for (const char* k : kObjectKeys) known = known || key == k;
        if (!known) unusedKeys_.push_back(where_ + ": no object field takes the key \"" + key + "\"");
    }
    if (o.contains("components")) {
        if (!o["components"].is_array()) fail("\"components\" must be a list");
        else {
            for (const auto& c : o["components"]) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                    fail("every component needs a \"type\"");
                    continue;
                }
                std::string type = c["type"].get<std::string>();
                auto comp = ComponentRegistry::create(type);
                if (!comp) {
                    fail("unknown component type \"" + type + "\"");
                    continue;
                }
                if (c.contains("enabled") && c["enabled"].is_boolean() && comp->isBehaviour()) {
                    static_cast<Behaviour*>(comp.get())->setEnabled(c["enabled"].get<bool>());
                }
                Component& ref = go.attach(std::move(comp));
                // c refers to the element inside the scene data, so &c stays valid for the whole
                // build() call. deserialize() and reportUnusedKeys() must see the same node,
                // because consumed_ identifies nodes by address.
                pending_.push_back({&ref, &c, where_ + ", component " + type});
            }
        }
    }
    if (o.contains("children")) {
        if (!o["children"].is_array()) fail("\"children\" must be a list");
        else {
            for (const auto& ch : o["children"]) {
                makeObject(ch, &go.transform(), isTemplate, depth + 1);
            }
        }
    }
    where_ = savedWhere;
    return &go;
}

// The keys of a component's data (and of the objects inside it that its fields read) that no
// field took: a misspelled field would otherwise be ignored without a word.
void SceneLoader::reportUnusedKeys(const Json& root, const std::string& where) {
    auto check = [&](const Json& node, const std::string& path) {
        for (const auto& [key, value] : node.items()) {
            // The exemption holds at the top level alone; an unread "type" in a nested object that
            // a field looked into is still reported.
            if (&node == &root && (key == "type" || key == "enabled")) continue;  // the loader's own
            if (consumed_.count({&node, key})) continue;
            unusedKeys_.push_back(where + ": no field takes the key \"" + path + key + "\"");
        }
    };
    check(root, "");
    if (visited_.empty()) return;
    // Nested objects a field read: named by their path inside the component's data.
    std::vector<std::pair<const Json*, std::string>> todo{{&root, ""}};
    while (!todo.empty()) {
        auto [node, path] = todo.back();
        todo.pop_back();
        // Nested objects that has() never looked into are passed over, such as one a field took
        // whole or one whose own key is already reported.
        if (node != &root && visited_.count(node)) check(*node, path);
        if (node->is_object()) {
            for (const auto& [key, value] : node->items()) todo.emplace_back(&value, path + key + ".");
        } else if (node->is_array()) {
            // The path's trailing dot comes off before the index is added: "points." becomes
            // "points[0].", and a stray x inside is reported as "points[0].x". The root is an
            // object, so an array's path is never empty.
            for (size_t i = 0; i < node->size(); ++i) todo.emplace_back(&(*node)[i], path.substr(0, path.size() - 1) + "[" + std::to_string(i) + "].");
        }
    }
}

bool SceneLoader::build(Scene& scene, const Json& data, std::string& error, std::vector<std::string>* unusedKeys) {
    SceneLoader l(scene);
    if (!data.is_object()) {
        error = "the scene must be a JSON object";
        return false;
    }
    bool wasRunning = scene.running();
    // Comes after the early return above, which would otherwise leave the scene suspended. Later
    // failures all run on to the end, where a scene that was running is resumed before the error
    // is returned.
    scene.suspendLifecycle();
    if (data.contains("assets")) {
        if (!data["assets"].is_array()) l.fail("\"assets\" must be a list");
        else {
            for (const auto& a : data["assets"]) {
                if (!a.is_object() || !a.contains("id") || !a["id"].is_string() || !a.contains("type") ||
                    !a["type"].is_string()) {
                    l.fail("every asset needs an \"id\" and a \"type\"");
                    continue;
                }
                std::string id = a["id"].get<std::string>();
                std::string err;
                auto obj = AssetRegistry::create(a["type"].get<std::string>(), a, err);
                if (!obj) {
                    l.fail("asset \"" + id + "\": " + err);
                    continue;
                }
                // Taken before obj is moved into the scene; assets_ only borrows the pointer. With
                // a duplicate id the second asset is still added to the scene, but the id keeps
                // meaning the first and the load fails.
                Object* raw = obj.get();
                scene.addAsset(std::move(obj));
                if (!l.assets_.emplace(id, raw).second) l.fail("duplicate asset id \"" + id + "\"");
            }
        }
    }
    for (const char* section : {"templates", "objects"}) {
        if (!data.contains(section)) continue;
        if (!data[section].is_array()) {
            l.fail(std::string("\"") + section + "\" must be a list");
            continue;
        }
        for (const auto& o : data[section]) l.makeObject(o, nullptr, std::string(section) == "templates", 1);
    }
    // where_ and component_ must be set before deserialize(), because fail() and has() read them.
    // visited_ still holds nodes from makeObject() or the previous component and is cleared.
    // consumed_ may keep growing, since its entries carry the node's address.
    for (auto& p : l.pending_) {
        l.where_ = p.where;
        l.component_ = p.data;
        l.visited_.clear();
        p.component->deserialize(*p.data, l);
        l.reportUnusedKeys(*p.data, p.where);
    }
    l.component_ = nullptr;
    l.where_.clear();
    // Handed over before the error test, so a failed load lists its unused keys too. The caller's
    // list is replaced, not appended to.
    if (unusedKeys) *unusedKeys = std::move(l.unusedKeys_);
    if (wasRunning) scene.resumeLifecycle();
    if (l.failed()) {
        error = l.error_;
        return false;
    }
    return true;
}

}  // namespace engine::core
