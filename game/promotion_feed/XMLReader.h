#pragma once
// Reads the cross-promotion feed when its scene starts: downloads the XML file named by the
// feed manager, reads the placement the manager wants (portrait or landscape) and the icon
// placement from their attributes, then fetches the pictures one after another into the
// manager's lists and tells the views when a placement is complete.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/net/XmlDocument.h"

namespace game {

class XMLReader : public engine::core::BehaviourOf<XMLReader> {
public:
    engine::net::XmlElement MainNode;
    engine::net::XmlElement MoreGamesNode;
    engine::net::XmlElement IconGameNode;
    engine::net::XmlElement LandscapeNode;
    int32_t NextMGIndex = 0;
    int32_t NextIConIndex = 0;
    int32_t NextLandIndex = 0;

    static constexpr int kMaxPictures = 10;
    static constexpr float kOwnEntryDelay = 5.0f;

    void start() override;

    engine::core::Coroutine ReadFeed();
    // Picture chains: fetch picture i (or reuse an earlier copy of the same address), then
    // start the chain for the next entry, or finish the placement after the last.
    engine::core::Coroutine Downloadportrait(std::string url, int i);
    engine::core::Coroutine DownloadiConImg(std::string url, int i);
    engine::core::Coroutine Downloadlandscape(std::string url, int i);
    // The first other entry with the same picture address whose picture is in; -1 if none.
    int IsFoundMGLink(int i) const;
    int IsFoundicLink(int i) const;
    int IsFoundlaLink(int i) const;

    static engine::net::XmlLimits feedLimits();

private:
    enum class Placement { Portrait, Icon, Landscape };
    void readPlacement(Placement p);
    engine::core::Coroutine downloadChain(Placement p, std::string url, int i);
    void completePlacement(Placement p);
    int findFetchedCopy(Placement p, int i) const;
    static engine::core::Coroutine removeOwnEntries(std::string ownPackage);

    std::shared_ptr<engine::net::XmlDocument> document_;
    bool bundledFeed_ = false;
};

}  // namespace game
