#pragma once
// Scenes for the cross-promotion feed: a feed manager with its reader, the promotion page,
// and feeds served from a loopback server with the bundled pictures.

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/RawImage.h"
#include "game/promotion_feed/AdManager.h"
#include "game/promotion_feed/MenuAdPage.h"
#include "game/promotion_feed/XMLReader.h"
#include "tests/game/monetisation/ServicesFixture.h"

using namespace game;

namespace feedtest {

using engine::core::Debug;
using engine::core::GameObject;

// A placement element with the given attributes, in order: {"mgImgLink1", "..."}, ...
inline std::string element(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
    std::string e = "<" + name;
    for (const auto& [k, v] : attributes) e += " " + k + "=\"" + v + "\"";
    return e + " />";
}
inline std::string feed(const std::vector<std::string>& elements) {
    std::string f = "<?xml version=\"1.0\"?>\n<GameData>";
    for (const auto& e : elements) f += "\n  " + e;
    return f + "\n</GameData>\n";
}
inline std::string storeLink(const std::string& package) {
    return "https://play.google.com/store/apps/details?id=" + package;
}

class FeedTest : public servicestest::ServicesTest {
protected:
    // Serves the bundled pictures under /p/<name>.
    void servePictures() {
        for (const char* name : {"crowd-rush-portrait.png", "city-sprint-portrait.png", "paint-run-portrait.png",
                                 "tower-stack-portrait.png", "crowd-rush-icon.png", "paint-run-icon.png",
                                 "tower-stack-icon.png", "crowd-rush-landscape.png", "paint-run-landscape.png"}) {
            server.serve(std::string("/p/") + name, servicestest::readFile(std::string("assets/feed/") + name),
                         "image/png");
        }
    }
    std::string picture(const std::string& name) { return server.url("/p/" + name); }

    // The manager as a scene sets it up; its fields are set before it wakes.
    AdManager& makeManager(const std::string& address, bool portrait = true, int channel = 99, float delay = 0,
                           const std::string& next = "") {
        GameObject& go = scene().createObject("Feed Manager");
        go.setActive(false);
        AdManager& m = go.addComponent<AdManager>();
        m.AllCommonUrl = address;
        m.IsPortrait = portrait;
        m.channelName = static_cast<ChannelName>(channel);
        m.timetoload = delay;
        m.NextSceneToload = next;
        reader = &go.addComponent<XMLReader>();
        go.setActive(true);
        return m;
    }
    MenuAdPage& makePage() {
        GameObject& go = scene().createObject("Promotion Page");
        go.setActive(false);
        GameObject& pic = scene().createObject("Picture", &go.transform());
        GameObject& close = scene().createObject("Close", &go.transform());
        GameObject& open = scene().createObject("Get It", &go.transform());
        pageImage = &pic.addComponent<engine::ui::RawImage>();
        closeButton = &close.addComponent<engine::ui::Button>();
        openButton = &open.addComponent<engine::ui::Button>();
        MenuAdPage& p = go.addComponent<MenuAdPage>();
        p.MenuAdImg = pageImage;
        p.CloseBtn = &close;
        p.openButton = openButton;
        go.setActive(true);  // wakes, and hides itself
        return p;
    }
    // Runs frames until no routine is left (the feed and every picture chain are done).
    bool settle(double limit = 10) {
        frames(1);
        return runUntil([&] { return scene().coroutineCount() == 0; }, limit);
    }
    bool filled(const std::vector<FeedSprite>& list) {
        for (const auto& s : list)
            if (s.empty()) return false;
        return true;
    }

    servicestest::LoopbackServer server;
    XMLReader* reader = nullptr;
    engine::ui::RawImage* pageImage = nullptr;
    engine::ui::Button* closeButton = nullptr;
    engine::ui::Button* openButton = nullptr;
};

}  // namespace feedtest
