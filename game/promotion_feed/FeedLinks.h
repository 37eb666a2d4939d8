#pragma once
// Opens a store link of the feed with the phone's browser or store app. Links come from a
// downloaded file, so only https and market addresses are opened; a market link that no
// store app takes opens the store's web page for the same package instead.

#include <string>

namespace game {

class FeedLinks {
public:
    // False (and one log line, without the address) when nothing was opened.
    static bool open(const std::string& link);
    // The store web page for a "market://details?id=<package>" link; empty for anything else.
    static std::string webPageFor(const std::string& marketLink, const std::string& storeWebAddress);
};

}  // namespace game
