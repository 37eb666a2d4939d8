#pragma once
// Base for scene-wide manager components: Instance finds the one T of the scene, or creates
// it on an object named "(singleton) <type>" that survives scene loads.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/core/Reset.h"

namespace game {

template <class T>
class GX_Singleton : public engine::core::BehaviourOf<T> {
public:
    static inline engine::core::Ref<T> _instance;
    static inline std::mutex _lock;
    static inline bool applicationIsQuitting = false;
    static inline const bool reset_ = engine::core::registerReset([] {
        _instance = nullptr;
        applicationIsQuitting = false;
    });

    static T* Instance() {
        (void)reset_;  // a template's static is set up only where it is used
        std::lock_guard<std::mutex> guard(_lock);
        if (!_instance) {
            auto& scene = engine::core::activeScene();
            _instance = scene.template findObjectOfType<T>();
            if (scene.template findObjectsOfType<T>().size() >= 2) return _instance.get();
            if (!_instance) {
                engine::core::GameObject& go = scene.createObject();
                T& created = go.template addComponent<T>();
                _instance = &created;
                go.setName("(singleton) " + fullTypeName());
                scene.dontDestroyOnLoad(go);
            }
        }
        return _instance.get();
    }

    static bool IsDestroy() { return applicationIsQuitting; }

    void onDestroy() override { applicationIsQuitting = true; }

    static std::string fullTypeName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                 std::free);
        return status == 0 && d ? std::string(d.get()) : std::string(typeid(T).name());
    }
};

}  // namespace game
