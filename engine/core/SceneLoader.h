#pragma once
// Builds a scene from JSON data: the objects, templates, assets and component fields a scene
// editor would hold. Two passes: every object and component is created first, then each
// component reads its fields, so references between objects resolve in any order.
//
// References in data: "#id" (or {"ref": "id"}) names an object by its "id"; the field's type
// decides whether the object, its transform or one of its components is meant. "$id" (or
// {"asset": "id"}) names an asset.

#include <set>
#include <string>
#include <utility>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"

namespace engine::core {

class Scene;

class SceneLoader {
public:
    // Adds the data's content to scene. On failure returns false and sets error to one
    // sentence saying what is wrong and where; the objects made so far stay in the scene.
    // `unusedKeys` receives one line per key that no field took (object, component, key):
    // an object key that is no object field, or a component key that its deserialize never
    // asked for (through get() or has()).
    static bool build(Scene& scene, const Json& data, std::string& error,
                      std::vector<std::string>* unusedKeys = nullptr);

    // ---- field readers for Component::deserialize ----
    // Each leaves `out` unchanged when the key is absent; a value of the wrong type records
    // an error (the load then fails).
    void get(const Json& j, const char* key, int& out);
    void get(const Json& j, const char* key, float& out);
    void get(const Json& j, const char* key, double& out);
    void get(const Json& j, const char* key, bool& out);
    void get(const Json& j, const char* key, std::string& out);
    void get(const Json& j, const char* key, Vec2& out);
    void get(const Json& j, const char* key, Vec3& out);
    void get(const Json& j, const char* key, Vec4& out);
    void get(const Json& j, const char* key, Color& out);

    // Whether j holds key; counts the key as taken. For fields a component reads by hand.
    bool has(const Json& j, const char* key);

    template <class T>
    void get(const Json& j, const char* key, Ref<T>& out) {
        const Json* v = field(j, key);
        if (!v || isNull(*v)) return;
        out = resolve<T>(*v, key);
    }
    template <class T>
    void get(const Json& j, const char* key, std::vector<Ref<T>>& out) {
        const Json* v = field(j, key);
        if (!v) return;
        if (!isList(*v)) {
            fail(std::string("field \"") + key + "\" must be a list");
            return;
        }
        const size_t n = listSize(*v);
        out.clear();
        for (size_t i = 0; i < n; ++i) {
            const Json& e = listItem(*v, i);
            out.push_back(isNull(e) ? Ref<T>() : resolve<T>(e, key));
        }
    }

    template <class T>
    Ref<T> resolve(const Json& r, const char* what) {
        if constexpr (std::is_same_v<T, GameObject>) {
            return Ref<T>(objectFor(r, what));
        } else if constexpr (std::is_same_v<T, Transform>) {
            GameObject* g = objectFor(r, what);
            return g ? Ref<T>(&g->transform()) : Ref<T>();
        } else if constexpr (std::is_base_of_v<Component, T>) {
            GameObject* g = objectFor(r, what);
            if (!g) return {};
            T* c = g->getComponent<T>();
            if (!c) fail(std::string("field \"") + what + "\": object \"" + g->name() + "\" has no component of the expected type");
            return Ref<T>(c);
        } else {
            Object* a = assetFor(r, what);
            if (!a) return {};
            T* t = dynamic_cast<T*>(a);
            if (!t) fail(std::string("field \"") + what + "\": asset has the wrong type");
            return Ref<T>(t);
        }
    }

    // The value of j's key (counted as taken), or nullptr when j has no such key. With the
    // three below, the templates here need only the JSON type's name.
    const Json* field(const Json& j, const char* key);
    static bool isNull(const Json& v);
    static bool isList(const Json& v);
    static size_t listSize(const Json& v);
    static const Json& listItem(const Json& v, size_t i);

    GameObject* objectFor(const Json& r, const char* what);
    Object* assetFor(const Json& r, const char* what);
    void fail(const std::string& message);
    bool failed() const { return !error_.empty(); }

private:
    SceneLoader(Scene& scene) : scene_(scene) {}
    // Objects nest through "children" at most this deep (a scene beyond it fails to load), so
    // building a hostile file cannot exhaust the stack.
    static constexpr int kMaxObjectDepth = 128;
    GameObject* makeObject(const Json& o, Transform* parent, bool isTemplate, int depth);
    bool readTransform(const Json& o, GameObject& go);
    void reportUnusedKeys(const Json& root, const std::string& where);

    Scene& scene_;
    std::string error_;
    std::string where_;
    std::unordered_map<std::string, GameObject*> objects_;
    std::unordered_map<std::string, Object*> assets_;
    struct Pending {
        Component* component;
        const Json* data;
        std::string where;
    };
    std::vector<Pending> pending_;
    // Keys taken by fields, per JSON object; the component being read and the nested objects
    // its fields looked into.
    std::set<std::pair<const Json*, std::string>> consumed_;
    const Json* component_ = nullptr;
    std::set<const Json*> visited_;
    std::vector<std::string> unusedKeys_;
};

}  // namespace engine::core
