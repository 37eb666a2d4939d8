// Scene files: any JSON builds a scene or fails with a message; never a crash, and the scene
// that is left behind can still run a frame.

#include "FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"

using namespace engine::core;

namespace {

class Probe : public BehaviourOf<Probe> {
public:
    int count = 0;
    float speed = 0;
    bool flag = false;
    std::string label;
    Vec3 offset{0};
    Color tint;
    Ref<Transform> target;
    Ref<Probe> other;
    std::vector<Ref<GameObject>> list;
    void deserialize(const Json& j, SceneLoader& l) override {
        l.get(j, "count", count);
        l.get(j, "speed", speed);
        l.get(j, "flag", flag);
        l.get(j, "label", label);
        l.get(j, "offset", offset);
        l.get(j, "tint", tint);
        l.get(j, "target", target);
        l.get(j, "other", other);
        l.get(j, "list", list);
    }
    void update() override {
        if (target) offset += target->position() * 0.0f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quietLog();
    ComponentRegistry::add<Probe>("Probe");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json j = Json::parse(asText(data, size), nullptr, false);
    if (j.is_discarded()) return 0;
    Engine::reset();
    Engine& e = Engine::instance();
    e.registerSceneBuilder("Fuzz", [&j](Scene& s, std::string& err) { return SceneLoader::build(s, j, err); });
    std::string err;
    bool ok = e.loadSceneNow("Fuzz", err);
    if (!ok && err.empty()) __builtin_trap();  // a failure always says why
    e.frame(1.0 / 30.0);
    return 0;
}
