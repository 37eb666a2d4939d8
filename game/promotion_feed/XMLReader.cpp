/*
 * Downloads the feed's XML, copies its picture addresses and store links into AdManager's lists,
 * then fetches the pictures one after another. ReadFeed() fills the portrait or landscape lists
 * and the icon lists through readPlacement(); each placement then runs its own chain, where
 * downloadChain() fills one slot and starts the next, until completePlacement() drops failed
 * entries and starts the page's routine or sets IconLoaded. Pictures, addresses and links of a
 * placement share an index, so they must change together. Coroutines look the manager up again
 * after each wait, since it may have gone meanwhile.
 */
#include "game/promotion_feed/XMLReader.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/FeedConfig.h"
#include "game/promotion_feed/FeedDownload.h"
#include "game/promotion_feed/MenuAdPage.h"

namespace game {

using engine::core::Debug;

namespace {

// Binds a placement's XML names to its three AdManager lists through member pointers, so one code
// path serves all placements: manager->*info.links is MgLinkToList for kPortrait.
struct PlacementInfo {
    const char* element;
    const char* pictureAttribute;
    const char* linkAttribute;
    std::vector<FeedSprite> AdManager::*pictures;
    std::vector<std::string> AdManager::*addresses;
    std::vector<std::string> AdManager::*links;
};

const PlacementInfo kPortrait{"moregames", "mgImgLink", "mgLinkto", &AdManager::MgImgList, &AdManager::MgImgLinkList,
                              &AdManager::MgLinkToList};
const PlacementInfo kIcon{"iconpromo", "iconimg", "iconLinkto", &AdManager::Iconlist, &AdManager::IconLinkList,
                          &AdManager::IconToList};
const PlacementInfo kLandscape{"landscapepromo", "landscImgLink", "landLinkto", &AdManager::LandList,
                               &AdManager::LandLinkList, &AdManager::LandToList};

FeedSprite spriteOf(const engine::net::RgbaImage& picture) {
    FeedSprite s;
    s.texture = std::make_shared<engine::ui::Texture>();
    s.texture->width = picture.width;
    s.texture->height = picture.height;
    s.texture->rgba = picture.pixels;
    s.texture->version = 1;
    s.pivot = engine::core::Vec2(0, 0);
    return s;
}

}  // namespace

// The byte cap is the one the download uses; if the two differed, a text could be fetched and then
// refused for its size.
engine::net::XmlLimits XMLReader::feedLimits() { return engine::net::XmlLimits{FeedDownload::kMaxFeedBytes, 8}; }

void XMLReader::start() { startCoroutine(ReadFeed()); }

engine::core::Coroutine XMLReader::ReadFeed() {
    AdManager* manager = AdManager::instance.get();
    if (!manager) co_return;
    std::string address = manager->AllCommonUrl;
    bool bundled = FeedDownload::isBundled(address);
    // A bundled feed ships with the game and needs no network.
    if (!bundled && !manager->isWifi_OR_Data_Availble()) {
        Debug::log("No Internet Connection to get XML data");
        co_return;
    }
    std::shared_ptr<FeedDownload> download = FeedDownload::fetchText(address);
    FeedDownload* pending = download.get();  // kept alive by the frame's shared pointer
    co_await engine::core::WaitUntil{[pending] { return pending->isDone(); }};
    if (!download->ok()) {
        Debug::logError("---------- error DoSomething");
        Debug::logWarning("The promotion feed could not be downloaded: " + download->error());
        co_return;
    }
    Debug::log("implement code");
    auto document = std::make_shared<engine::net::XmlDocument>();
    if (!document->parse(download->text(), feedLimits())) {
        Debug::logError("----------------Error loading :\n" + document->error());
        co_return;
    }
    document_ = document;
    // Must be set before the placements are read, because their chains use it to decide whether
    // bundled pictures are allowed.
    bundledFeed_ = bundled;
    MainNode = document_->element("GameData");
    manager = AdManager::instance.get();
    if (!manager) co_return;
    // Only one of the two page lists is loaded, as IsPortrait stands at this moment; the icon
    // chain runs alongside it.
    readPlacement(manager->IsPortrait ? Placement::Portrait : Placement::Landscape);
    readPlacement(Placement::Icon);
}

void XMLReader::readPlacement(Placement p) {
    const PlacementInfo& info = p == Placement::Portrait ? kPortrait : p == Placement::Icon ? kIcon : kLandscape;
    if (p == Placement::Landscape) {
        Debug::logError("---------- ReadingXmlData ------------");
    } else {
        Debug::log("---------- ReadingXmlData ------------");
    }
    engine::net::XmlElement node = MainNode.child(info.element);
    // A missing element returns before the lists are cleared, so whatever they held stays.
    if (!node) return;
    (p == Placement::Portrait ? MoreGamesNode : p == Placement::Icon ? IconGameNode : LandscapeNode) = node;
    AdManager* manager = AdManager::instance.get();
    if (!manager) return;
    std::vector<std::string>& addresses = manager->*info.addresses;
    std::vector<std::string>& links = manager->*info.links;
    std::vector<FeedSprite>& pictures = manager->*info.pictures;
    addresses.clear();
    for (int n = 1; n <= kMaxPictures; ++n) {
        // Numbering starts at 1, as in mgImgLink1, and a missing number is skipped without ending
        // the search.
        if (auto v = node.attribute(info.pictureAttribute + std::to_string(n))) addresses.push_back(*v);
    }
    links.clear();
    // Looking up one link per address at most means links can never outnumber addresses, so only a
    // shortage is handled below.
    for (size_t n = 1; n <= addresses.size(); ++n) {
        if (auto v = node.attribute(info.linkAttribute + std::to_string(n))) links.push_back(*v);
    }
    // Entries run in step across the three lists: a picture without a store link is left out.
    if (links.size() < addresses.size()) {
        Debug::logWarning(std::string("The feed's \"") + info.element + "\" lists " + std::to_string(addresses.size()) +
                          " pictures but " + std::to_string(links.size()) +
                          " store links; the pictures without a link are left out.");
        addresses.resize(links.size());
    }
    // Every address gets an empty slot at once; empty marks a picture as not loaded, which
    // findFetchedCopy() and completePlacement() rely on.
    pictures.assign(addresses.size(), FeedSprite{});
    // Without entries no chain starts, so completePlacement() does not run and IconLoaded stays as
    // it was.
    if (addresses.empty()) return;
    switch (p) {
        case Placement::Portrait: startCoroutine(Downloadportrait(addresses[0], 0)); break;
        case Placement::Icon: startCoroutine(DownloadiConImg(addresses[0], 0)); break;
        case Placement::Landscape: startCoroutine(Downloadlandscape(addresses[0], 0)); break;
    }
}

engine::core::Coroutine XMLReader::Downloadportrait(std::string url, int i) { return downloadChain(Placement::Portrait, std::move(url), i); }
engine::core::Coroutine XMLReader::DownloadiConImg(std::string url, int i) { return downloadChain(Placement::Icon, std::move(url), i); }
engine::core::Coroutine XMLReader::Downloadlandscape(std::string url, int i) { return downloadChain(Placement::Landscape, std::move(url), i); }

int XMLReader::IsFoundMGLink(int i) const { return findFetchedCopy(Placement::Portrait, i); }
int XMLReader::IsFoundicLink(int i) const { return findFetchedCopy(Placement::Icon, i); }
int XMLReader::IsFoundlaLink(int i) const { return findFetchedCopy(Placement::Landscape, i); }

// Looks for another slot with the same address whose picture is already in, and returns its index
// or -1. With addresses A, B, A, slot 2 finds slot 0 and needs no second download. Slot i itself
// is skipped.
int XMLReader::findFetchedCopy(Placement p, int i) const {
    const AdManager* manager = AdManager::instance.get();
    if (!manager || i < 0) return -1;
    const PlacementInfo& info = p == Placement::Portrait ? kPortrait : p == Placement::Icon ? kIcon : kLandscape;
    const auto& addresses = manager->*info.addresses;
    const auto& pictures = manager->*info.pictures;
    size_t n = std::min(addresses.size(), pictures.size());
    if (static_cast<size_t>(i) >= n) return -1;
    for (size_t j = 0; j < n; ++j) {
        if (j != static_cast<size_t>(i) && addresses[j] == addresses[static_cast<size_t>(i)] && !pictures[j].empty())
            return static_cast<int>(j);
    }
    return -1;
}

// Loads slot i, then starts a new coroutine for the next slot or finishes the placement. url is
// taken by value because the list it came from may change while the download is awaited; comparing
// the two afterwards shows whether the slot still belongs to this chain.
engine::core::Coroutine XMLReader::downloadChain(Placement p, std::string url, int i) {
    const PlacementInfo& info = p == Placement::Portrait ? kPortrait : p == Placement::Icon ? kIcon : kLandscape;
    int32_t& next = p == Placement::Portrait ? NextMGIndex : p == Placement::Icon ? NextIConIndex : NextLandIndex;
    int copy = findFetchedCopy(p, i);
    next = i + 1;
    FeedSprite sprite;
    if (copy >= 0) {
        // A copy was found, so the manager and the slot exist.
        sprite = (AdManager::instance.get()->*info.pictures)[static_cast<size_t>(copy)];
    } else {
        std::shared_ptr<FeedDownload> download = FeedDownload::fetchPicture(url, bundledFeed_);
        FeedDownload* pending = download.get();  // kept alive by the frame's shared pointer
    co_await engine::core::WaitUntil{[pending] { return pending->isDone(); }};
        if (download->ok() && download->image() && !download->image()->empty()) {
            sprite = spriteOf(*download->image());
        } else {
            // A failed picture is only logged: its slot stays empty and the chain goes on, so one
            // bad address does not hold up the rest.
            Debug::logWarning(std::string("A picture of the feed's \"") + info.element + "\" could not be loaded: " +
                              download->error());
        }
    }
    AdManager* manager = AdManager::instance.get();
    if (!manager) co_return;
    auto& pictures = manager->*info.pictures;
    auto& addresses = manager->*info.addresses;
    auto& links = manager->*info.links;
    // The lists may have been refilled meanwhile by another reader: stop rather than mix feeds.
    if (static_cast<size_t>(i) >= pictures.size() || static_cast<size_t>(i) >= addresses.size() ||
        addresses[static_cast<size_t>(i)] != url)
        co_return;
    pictures[static_cast<size_t>(i)] = std::move(sprite);
    if (static_cast<size_t>(next) < links.size() && static_cast<size_t>(next) < addresses.size()) {
        std::string nextUrl = addresses[static_cast<size_t>(next)];
        switch (p) {
            case Placement::Portrait: startCoroutine(Downloadportrait(nextUrl, next)); break;
            case Placement::Icon: startCoroutine(DownloadiConImg(nextUrl, next)); break;
            case Placement::Landscape: startCoroutine(Downloadlandscape(nextUrl, next)); break;
        }
        co_return;
    }
    completePlacement(p);
}

// Compacts the three lists in place, keeping their order. If slot 1 of three is empty, slot 2
// moves to 1, kept ends at 2 and the lists shrink to two entries. This runs when a chain has dealt
// with its last slot, and only then are the views told that pictures are there.
void XMLReader::completePlacement(Placement p) {
    AdManager* manager = AdManager::instance.get();
    if (!manager) return;
    const PlacementInfo& info = p == Placement::Portrait ? kPortrait : p == Placement::Icon ? kIcon : kLandscape;
    auto& pictures = manager->*info.pictures;
    auto& addresses = manager->*info.addresses;
    auto& links = manager->*info.links;
    // Entries whose picture did not arrive are dropped from all three lists together.
    size_t kept = 0;
    size_t n = std::min({pictures.size(), addresses.size(), links.size()});
    for (size_t k = 0; k < n; ++k) {
        if (pictures[k].empty()) continue;
        // Until a gap appears kept equals k, and the test avoids moving an element onto itself.
        if (kept != k) {
            pictures[kept] = std::move(pictures[k]);
            addresses[kept] = std::move(addresses[k]);
            links[kept] = std::move(links[k]);
        }
        ++kept;
    }
    pictures.resize(kept);
    addresses.resize(kept);
    links.resize(kept);
    // With nothing left, no page routine starts and no loaded flag is set.
    if (kept == 0) return;

    MenuAdPage* page = MenuAdPage::instance.get();
    switch (p) {
        case Placement::Portrait:
            if (page) {
                // Started on the manager rather than on the page, which deactivated itself in
                // awake() and stays hidden until a routine shows it.
                manager->startCoroutine(page->LoadImg());
                page->portraitloaded = true;
            }
            manager->startCoroutine(removeOwnEntries(FeedConfig::current().ownPackage));
            break;
        case Placement::Icon: manager->IconLoaded = true; break;
        case Placement::Landscape:
            if (page) {
                manager->startCoroutine(page->Loadland());
                page->LandscapeLoaded = true;
            }
            break;
    }
}

engine::core::Coroutine XMLReader::removeOwnEntries(std::string ownPackage) {
    // Until this delay is over the game's own entries remain in the lists and can be picked.
    co_await engine::core::WaitForSeconds{kOwnEntryDelay};
    AdManager* manager = AdManager::instance.get();
    if (!manager) co_return;
    auto& pictures = manager->MgImgList;
    auto& addresses = manager->MgImgLinkList;
    auto& links = manager->MgLinkToList;
    size_t i = 0;
    // i moves on only when nothing was erased, since erasing pulls the next entry into slot i.
    // With two own entries first, i stays 0 twice.
    while (i < links.size()) {
        Debug::log("+++++++++++++++++++++++");
        Debug::log("checking");
        // The empty check is essential: find("") succeeds at position 0, so without it an
        // unconfigured package would erase every entry.
        if (!ownPackage.empty() && links[i].find(ownPackage) != std::string::npos) {
            links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < addresses.size()) addresses.erase(addresses.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < pictures.size()) pictures.erase(pictures.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace game
