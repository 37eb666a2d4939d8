#pragma once
// A list of handlers called in the order they were added. Handlers may add more handlers
// (they run from the next emit) or emit other signals while one runs.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine::services {

template <class... Args>
class Signal {
public:
    using Handler = std::function<void(Args...)>;

    // Returns an id for remove().
    size_t add(Handler h) {
        handlers_.push_back({++lastId_, std::move(h)});
        return lastId_;
    }
    Signal& operator+=(Handler h) {
        add(std::move(h));
        return *this;
    }
    void remove(size_t id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void clear() { handlers_.clear(); }
    size_t size() const { return handlers_.size(); }

    void emit(Args... args) const {
        std::vector<Entry> copy = handlers_;
        for (const Entry& e : copy) {
            if (e.handler) e.handler(args...);
        }
    }

private:
    struct Entry {
        size_t id;
        Handler handler;
    };
    std::vector<Entry> handlers_;
    size_t lastId_ = 0;
};

}  // namespace engine::services
