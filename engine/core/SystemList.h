#pragma once
// An owning list of systems kept in the order they were added, with lookup by type: the
// engine's systems (Engine) and the ECS systems (engine::ecs::EcsWorld) both keep theirs here.

#include <memory>
#include <utility>
#include <vector>

namespace engine::core {

template <class Base>
class SystemList {
public:
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto s = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *s;
        items_.push_back(std::move(s));
        return ref;
    }
    // The first system of type T (or derived from it), or nullptr.
    template <class T>
    T* find() const {
        for (const auto& s : items_) {
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        }
        return nullptr;
    }
    size_t size() const { return items_.size(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<Base>> items_;
};

}  // namespace engine::core
