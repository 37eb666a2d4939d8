#include "engine/core/SharedText.h"

#include <mutex>
#include <unordered_set>

namespace engine::core {

namespace {

struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct Texts {
    std::mutex mutex;
    std::unordered_set<std::string, Hash, std::equal_to<>> set;  // nodes never move
};

// Never destroyed: objects torn down with the statics at exit still read their texts.
Texts& texts() {
    static Texts* t = new Texts();
    return *t;
}

}  // namespace

const std::string& sharedText(std::string_view text) {
    Texts& t = texts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.set.find(text);
    if (it == t.set.end()) it = t.set.emplace(text).first;
    return *it;
}

}  // namespace engine::core
