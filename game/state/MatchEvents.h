#pragma once
// Match events: what happened in the match, for whoever wants to know (screens, counters, the
// run summary, the simulator's timeline). The match manager raises them; listeners subscribe
// and hold the returned Subscription, which unsubscribes when it is destroyed or reset.
//
//   MatchEvents::Subscription sub = MatchEvents::subscribe<MatchEnded>([](const MatchEnded& e) {...});
//
// Delivery is synchronous, on the main thread, in subscription order, inside the call that
// raises the event. A handler may subscribe or unsubscribe (itself or others) while an event is
// delivered: a handler removed during delivery is not called afterwards, one added during
// delivery first hears the next event. MatchEvents::clear() (part of the process-wide reset)
// drops every subscription and runs with every Engine::reset(); Subscriptions still held then
// are harmless and empty.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Reset.h"
#include "game/state/GX_GroupData.h"
#include "game/state/MatchState.h"

namespace engine::core {
class GameObject;
}

namespace game {

// StartGame ran; `match` counts the matches started in this process, from 1.
struct MatchStarted {
    int match = 0;
};
// A stop route ran (once per route: the last-group end is one event with LastGroup).
struct MatchEnded {
    MatchEnd reason = MatchEnd::None;
};
// The player's group was eliminated; `killer` is the group whose follower touched the leader.
struct PlayerEliminated {
    GroupRef killer;
};
// A neutral follower joined group `to`. `follower` is valid during delivery only.
struct FollowerRecruited {
    engine::core::GameObject* follower = nullptr;
    GroupRef to;
};
// A follower of group `from` changed to the bigger group `to`. `follower` as above.
struct FollowerTakenOver {
    engine::core::GameObject* follower = nullptr;
    GroupRef from;
    GroupRef to;
};
// An AI group was eliminated by `killer`'s leader.
struct GroupEliminated {
    GroupRef group;
    GroupRef killer;
};

class MatchEvents {
public:
    // Holds one subscription; move-only in effect (a copy is empty, so a component cloned from
    // a template subscribes for itself).
    class Subscription {
    public:
        Subscription() = default;
        Subscription(const Subscription&) {}
        Subscription& operator=(const Subscription& other) {
            if (this != &other) reset();
            return *this;
        }
        Subscription(Subscription&& other) noexcept : id_(other.id_) { other.id_ = 0; }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                reset();
                id_ = other.id_;
                other.id_ = 0;
            }
            return *this;
        }
        ~Subscription() { reset(); }
        void reset() {
            if (id_) MatchEvents::unsubscribe(id_);
            id_ = 0;
        }
        // Subscribed and not cleared since.
        bool active() const { return id_ != 0 && MatchEvents::isSubscribed(id_); }

    private:
        friend class MatchEvents;
        explicit Subscription(uint64_t id) : id_(id) {}
        uint64_t id_ = 0;
    };

    template <class E>
    [[nodiscard]] static Subscription subscribe(std::function<void(const E&)> handler) {
        static_assert(kindOf<E>() >= 0, "not a match event");
        if (!handler) return Subscription();
        uint64_t id = ++lastId_;
        entries_.push_back(Entry{id, kindOf<E>(),
                                 std::make_shared<const Handler>([h = std::move(handler)](const void* e) {
                                     h(*static_cast<const E*>(e));
                                 })});
        return Subscription(id);
    }

    template <class E>
    static void raise(const E& event) {
        static_assert(kindOf<E>() >= 0, "not a match event");
        deliver(kindOf<E>(), &event);
    }

    // Drops every subscription.
    static void clear();
    static size_t subscriberCount();

private:
    using Handler = std::function<void(const void*)>;
    struct Entry {
        uint64_t id;  // 0 once unsubscribed during a delivery
        int kind;
        std::shared_ptr<const Handler> fn;  // shared: delivery holds it without copying the handler
    };
    template <class E>
    static constexpr int kindOf() {
        if constexpr (std::is_same_v<E, MatchStarted>) return 0;
        else if constexpr (std::is_same_v<E, MatchEnded>) return 1;
        else if constexpr (std::is_same_v<E, PlayerEliminated>) return 2;
        else if constexpr (std::is_same_v<E, FollowerRecruited>) return 3;
        else if constexpr (std::is_same_v<E, FollowerTakenOver>) return 4;
        else if constexpr (std::is_same_v<E, GroupEliminated>) return 5;
        else return -1;
    }
    static void deliver(int kind, const void* event);
    static void unsubscribe(uint64_t id);
    static bool isSubscribed(uint64_t id);

    static inline std::vector<Entry> entries_;
    static inline uint64_t lastId_ = 0;  // never reused, so a stale Subscription removes nothing
    static inline int delivering_ = 0;

public:
    // Every subscription goes with each Engine::reset().
    static inline const bool reset_ = engine::core::registerReset(&MatchEvents::clear);
};

}  // namespace game
