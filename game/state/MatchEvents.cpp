#include "game/state/MatchEvents.h"

#include <algorithm>

namespace game {

const char* matchEndName(MatchEnd end) {
    switch (end) {
        case MatchEnd::TimeOut: return "timeout";
        case MatchEnd::PlayerDead: return "player_dead";
        case MatchEnd::LastGroup: return "last_group";
        case MatchEnd::None: break;
    }
    return nullptr;
}

void MatchEvents::deliver(int kind, const void* event) {
    ++delivering_;
    // Entries added by a handler land past `n` and wait for the next event; removed ones are
    // marked (id 0) and compacted once the outermost delivery is over.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n && i < entries_.size(); ++i) {
        if (entries_[i].id == 0 || entries_[i].kind != kind) continue;
        // Held: the handler may subscribe, which can move the entries.
        std::shared_ptr<const Handler> fn = entries_[i].fn;
        (*fn)(event);
    }
    if (--delivering_ == 0) {
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.id == 0; }),
                       entries_.end());
    }
}

void MatchEvents::unsubscribe(uint64_t id) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].id != id) continue;
        if (delivering_) {
            entries_[i].id = 0;
        } else {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return;
    }
}

bool MatchEvents::isSubscribed(uint64_t id) {
    return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

void MatchEvents::clear() {
    if (delivering_) {
        for (Entry& e : entries_) e.id = 0;
    } else {
        entries_.clear();
    }
}

size_t MatchEvents::subscriberCount() {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.id != 0; }));
}

}  // namespace game
