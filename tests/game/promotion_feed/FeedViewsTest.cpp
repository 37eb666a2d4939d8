// The feed's views and manager: the page's and the icon's random pick, the icon's pulse, the
// store links, the scene-surviving manager with its start delay, and the start-up scene file.

#include "engine/core/Random.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <set>
#include "engine/services/ScriptedVideoAdsService.h"
#include "game/promotion_feed/FeedDownload.h"
#include "game/promotion_feed/FeedLinks.h"
#include "game/promotion_feed/ScaleTween.h"
#include "game/promotion_feed/ShowInGameIcon.h"
#include "tests/game/promotion_feed/FeedFixture.h"

using namespace game;

namespace feedtest {
namespace {

using engine::core::Vec3;

// Builds an opaque white picture one pixel high, four bytes to the pixel, so sprite(3) holds 12
// bytes of 255. The width tells one list entry from another.
FeedSprite sprite(int width) {
    FeedSprite s;
    s.texture = std::make_shared<engine::ui::Texture>();
    s.texture->width = width;
    s.texture->height = 1;
    s.texture->rgba.assign(static_cast<size_t>(width) * 4, 255);
    return s;
}

// Adds to the shared feed fixture a manager with ready-filled lists and an icon object. The tests
// fill the lists by hand where only the picking matters, so no download has to finish first.
class FeedViewsTest : public FeedTest {
protected:
    // A manager whose lists hold `count` entries; links are "link0", "link1", ...
    AdManager& managerWith(size_t count) {
        // The four lists grow in step, so index k means the same entry in the pictures and their
        // links. IconLoaded is left alone, and a test that wants the icon to show must set it
        // before the icon is enabled.
        AdManager& m = makeManager("bundled:feed/none.xml");
        for (size_t k = 0; k < count; ++k) {
            m.MgImgList.push_back(sprite(static_cast<int>(k) + 1));
            m.MgLinkToList.push_back("link" + std::to_string(k));
            m.Iconlist.push_back(sprite(static_cast<int>(k) + 1));
            m.IconToList.push_back("https://store.example/icon" + std::to_string(k));
        }
        return m;
    }
    // The object stays inactive until the image, the button and the icon component are all on it,
    // so the icon's enabling code finds its neighbours and runs once, at the end. With active
    // false the caller does the enabling. Each call overwrites iconImage and iconButton.
    ShowInGameIcon& makeIcon(bool active = true) {
        GameObject& go = scene().createObject("Icon");
        go.setActive(false);
        iconImage = &go.addComponent<engine::ui::RawImage>();
        iconButton = &go.addComponent<engine::ui::Button>();
        ShowInGameIcon& icon = go.addComponent<ShowInGameIcon>();
        if (active) go.setActive(true);
        return icon;
    }
    engine::ui::RawImage* iconImage = nullptr;
    engine::ui::Button* iconButton = nullptr;
};

TEST_F(FeedViewsTest, ThePageNeverPicksTheLastOfSeveralEntries) {
    install();
    // Each count is paired with the exact set of links that may come up. With several entries the
    // last index is left out, so three entries give link0 and link1 but not link2; a single entry
    // is still picked.
    const std::pair<size_t, std::set<std::string>> cases[] = {
        {1, {"link0"}}, {2, {"link0"}}, {3, {"link0", "link1"}}, {5, {"link0", "link1", "link2", "link3"}}};
    for (const auto& [count, allowed] : cases) {
        SCOPED_TRACE(count);
        // Every count starts from a fresh engine, so the fixture is installed again and the page
        // and manager are built anew. References from the previous round must not be used after
        // this.
        engine::core::Engine::reset();
        Debug::setStderr(false);
        install();
        MenuAdPage& page = makePage();
        AdManager& m = managerWith(count);
        frames(2);
        std::set<std::string> seen;
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            engine::core::Random::initState(seed);
            // Closing first makes the activeSelf check below prove that this round's showadPromo
            // opened the page, not an earlier one.
            page.Close();
            m.showadPromo();
            frames(8);  // 0.2 s
            ASSERT_TRUE(page.gameObject().activeSelf());
            seen.insert(page.link());
        }
        // Equality checks both directions: no forbidden link was seen, and forty seeds were enough
        // to reach every allowed one.
        EXPECT_EQ(seen, allowed);
    }
}

TEST_F(FeedViewsTest, AnEmptyListLeavesThePageAndTheIconHidden) {
    install();
    MenuAdPage& page = makePage();
    AdManager& m = managerWith(0);
    m.IconLoaded = true;  // loaded, but nothing in it
    // A hundred frames are a little over three seconds at the default step, so a page that opens
    // late would be caught too.
    m.showBiGPromot();
    frames(100);
    EXPECT_FALSE(page.gameObject().activeSelf());
    ShowInGameIcon& icon = makeIcon();
    EXPECT_FALSE(icon.gameObject().activeSelf());
}

TEST_F(FeedViewsTest, TheIconShowsARandomIconPulsesAndOpensItsLink) {
    install();
    AdManager& m = managerWith(3);
    m.IconLoaded = true;
    engine::core::Random::initState(3);
    ShowInGameIcon& icon = makeIcon();
    ASSERT_TRUE(icon.gameObject().activeSelf());
    // The icon follows the same rule as the page: of three entries, index 2 is not picked.
    EXPECT_TRUE(icon.loadedlink == m.IconToList[0] || icon.loadedlink == m.IconToList[1]);
    EXPECT_TRUE(Debug::contains(icon.loadedlink));
    EXPECT_EQ(iconImage->texture, icon.loadedsprite.texture);
    EXPECT_EQ(icon.thisimage.get(), iconImage);

    // Linear to (1.2, 1.2, 1.3) in one second, then back, without end.
    auto near = [](Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-3f; };
    // Fifteen frames of 1/30 s make half a second, half of the way up: 1 + 0.2 / 2 = 1.1 on x and
    // y, and 1 + 0.3 / 2 = 1.15 on z. The comparison allows a small error because the steps add up
    // in floating point.
    frames(15, 1.0 / 30.0);
    EXPECT_TRUE(near(icon.transform().localScale(), Vec3(1.1f, 1.1f, 1.15f)));
    frames(15, 1.0 / 30.0);
    EXPECT_TRUE(near(icon.transform().localScale(), Vec3(1.2f, 1.2f, 1.3f)));
    frames(15, 1.0 / 30.0);
    EXPECT_TRUE(near(icon.transform().localScale(), Vec3(1.1f, 1.1f, 1.15f)));
    // This brings the total to 3 s. A full cycle up and back takes 2 s, so the pulse stands at its
    // peak again, which shows that it repeats.
    frames(45, 1.0 / 30.0);
    EXPECT_TRUE(near(icon.transform().localScale(), Vec3(1.2f, 1.2f, 1.3f)));

    std::string link = icon.loadedlink;
    iconButton->click();
    EXPECT_EQ(browser->opened(), (std::vector<std::string>{link}));
}

// The icon and the page pick their pictures when downloads finish, which takes a different
// time on every machine; their draws must leave the game's own random sequence untouched.
TEST_F(FeedViewsTest, PicksMadeWhenPicturesArriveLeaveTheGamesRandomSequenceAlone) {
    install();
    AdManager& m = managerWith(4);
    m.IconLoaded = true;
    MenuAdPage& page = makePage();
    auto gameDraws = [] {
        std::vector<int> v;
        for (int i = 0; i < 8; ++i) v.push_back(engine::core::Random::range(0, 1000000));
        return v;
    };
    // The baseline is eight draws straight after seeding with 11. The same seed is set again
    // below, so any draw the icon or page took from the shared sequence would shift the second set
    // of eight.
    engine::core::Random::initState(11);
    const std::vector<int> untouched = gameDraws();

    engine::core::Random::initState(11);
    makeIcon();
    m.showadPromo();
    frames(8);
    // Without an open page the comparison below could pass merely because no page pick had been
    // made.
    ASSERT_TRUE(page.gameObject().activeSelf());
    EXPECT_EQ(gameDraws(), untouched);
}

TEST_F(FeedViewsTest, AnIconEnabledBeforeTheIconsAreInHidesUntilEnabledAgain) {
    install();
    AdManager& m = managerWith(2);
    ShowInGameIcon& icon = makeIcon();
    EXPECT_FALSE(icon.gameObject().activeSelf());
    // Setting the flag does not wake a hidden icon; the list is looked at when the object is
    // enabled, so someone has to activate it again.
    m.IconLoaded = true;
    frames(5);
    EXPECT_FALSE(icon.gameObject().activeSelf());
    icon.gameObject().setActive(true);
    EXPECT_TRUE(icon.gameObject().activeSelf());
    // With two entries the last is left out, so index 0 is the only possible pick and no seed is
    // needed.
    EXPECT_EQ(icon.loadedlink, m.IconToList[0]);
    EXPECT_EQ(icon.transform().localScale(), Vec3(1, 1, 1));  // each enabling pulses from rest
}

TEST(ScaleTweenTest, LoopsBackAndForthLinearly) {
    ScaleTween t;
    t.start(Vec3(1), Vec3(2, 3, 4), 2.0f);
    // The steps add up on one running tween with 2 s each way. The elapsed times are 0.5 s (a
    // quarter up), 2 s (the top), 3 s (half way back) and 4 s (at rest); 4 s more is one whole
    // cycle and ends at rest again. The negative step leaves the value where it is: going back to
    // 7 s would have given (1.5, 2, 2.5).
    const std::pair<float, Vec3> steps[] = {{0.5f, Vec3(1.25f, 1.5f, 1.75f)}, {1.5f, Vec3(2, 3, 4)},
                                            {1.0f, Vec3(1.5f, 2, 2.5f)},      {1.0f, Vec3(1)},
                                            {4.0f, Vec3(1)},                  {-1.0f, Vec3(1)}};
    for (const auto& [dt, expected] : steps) EXPECT_LT(glm::length(t.step(dt) - expected), 1e-4f) << dt;
    // A zero duration gives the target at once instead of dividing by zero.
    t.start(Vec3(1), Vec3(2), 0.0f);
    EXPECT_EQ(t.step(0.1f), Vec3(2));
    // Stopping returns the value to the start scale, not to the last one reached.
    t.stop();
    EXPECT_EQ(t.value(), Vec3(1));
}

TEST_F(FeedViewsTest, FeedLinksOpenOnlyWebAndStoreAddresses) {
    install();
    EXPECT_FALSE(FeedLinks::open("javascript:alert(1)"));
    EXPECT_FALSE(FeedLinks::open("http://store.example/app"));
    EXPECT_FALSE(FeedLinks::open("intent://x#Intent;end"));
    EXPECT_FALSE(FeedLinks::open("https://store.example/a b"));
    // Each of the four refusals logs the same message, a plain http address and an https one with
    // a space included.
    EXPECT_EQ(Debug::count("A feed link was not opened: only https and market addresses are opened."), 4);
    EXPECT_TRUE(browser->opened().empty());
    EXPECT_TRUE(FeedLinks::open("https://store.example/app"));
    // No store app: the store's web page for the same package.
    EXPECT_TRUE(FeedLinks::open("market://details?id=org.throng.paintrun&referrer=feed"));
    // Only the package id is carried over to the web address; the referrer parameter is dropped.
    EXPECT_EQ(browser->opened(), (std::vector<std::string>{"https://store.example/app",
                                                           "https://play.google.com/store/apps/details?id=org.throng.paintrun"}));
    // A search has no package id to make a web page from, so it passes the scheme check but fails
    // at opening, with a different message.
    EXPECT_FALSE(FeedLinks::open("market://search?q=x"));
    EXPECT_TRUE(Debug::contains("A feed link could not be opened: no browser or store app took it."));
}

TEST_F(FeedViewsTest, WithAStoreAppMarketLinksGoToIt) {
    install({.storeApp = true});
    MenuAdPage& page = makePage();
    AdManager& m = managerWith(1);
    // A list of one always yields entry 0, so replacing that link decides what the button opens.
    m.MgLinkToList[0] = "market://details?id=org.throng.towerstack";
    m.showadPromo();
    frames(8);
    ASSERT_TRUE(page.gameObject().activeSelf());
    openButton->click();
    EXPECT_EQ(storeApp->opened(), (std::vector<std::string>{"market://details?id=org.throng.towerstack"}));
    EXPECT_TRUE(browser->opened().empty());
}

TEST(FeedDownloadTest, BundledPathsStayInsideTheAssetsFolder) {
    EXPECT_EQ(FeedDownload::bundledPath("bundled:feed/brindlewick.xml", "assets"), "assets/feed/brindlewick.xml");
    EXPECT_EQ(FeedDownload::bundledPath("bundled:a-b_c.1/x.png", "/data"), "/data/a-b_c.1/x.png");
    // Each entry breaks the path rules in its own way: nothing after the prefix, a parent or dot
    // segment, an absolute path, an empty segment, a trailing slash, a backslash, a space, a
    // percent escape, or another scheme.
    for (const char* bad : {"bundled:", "bundled:../x", "bundled:feed/../../etc/passwd", "bundled:/etc/passwd",
                            "bundled:feed//x", "bundled:feed/./x", "bundled:feed/", "bundled:feed\\x",
                            "bundled:feed/a b", "bundled:feed/%2e%2e/x", "file:///etc/passwd", "https://x/y"}) {
        std::string why;
        EXPECT_FALSE(FeedDownload::bundledPath(bad, "assets", &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

TEST_F(FeedViewsTest, TheFirstManagerSurvivesLoadsAndLaterOnesRemoveThemselves) {
    install();
    // Every load of this scene brings a manager of its own, which meets the one that survived from
    // before.
    engine().registerSceneBuilder("Again", [](engine::core::Scene& s, std::string&) {
        GameObject& go = s.createObject("Feed Manager");
        go.addComponent<AdManager>();
        return true;
    });
    AdManager& m = managerWith(2);
    m.IconLoaded = true;
    frames(1);
    EXPECT_EQ(video->initializeCount(), 1);
    EXPECT_EQ(video->gameId(), "31847");
    EXPECT_TRUE(video->testMode());
    std::string error;
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(engine().loadSceneNow("Again", error)) << error;
        frames(1);
    }
    EXPECT_EQ(AdManager::instance.get(), &m);
    EXPECT_EQ(scene().findObjectsOfType<AdManager>().size(), 1u);
    EXPECT_EQ(m.MgImgList.size(), 2u);
    EXPECT_TRUE(m.IconLoaded);
    // Still one initialisation after two more managers came and went, so the later ones left
    // before touching the video service.
    EXPECT_EQ(video->initializeCount(), 1);

    video->setReady("", true);
    m.ShowAd("");
    m.ShowAd("rewardedVideo");
    EXPECT_EQ(video->shown(), (std::vector<std::string>{""}));
}

TEST_F(FeedViewsTest, ChannelsSelectTheirFeedAndOtherValuesKeepTheEditorAddress) {
    install();
    const std::pair<int, std::string> cases[] = {{0, "bundled:feed/brindlewick.xml"}, {1, "bundled:feed/harrowfen.xml"},
                                                 {4, "bundled:feed/tamsk.xml"},         {5, "https://editor.example/f.xml"},
                                                 {-1, "https://editor.example/f.xml"}};
    for (const auto& [channel, address] : cases) {
        SCOPED_TRACE(channel);
        // The instance has to be cleared before each round, or the new manager would take itself
        // for a duplicate and remove itself. The old object is destroyed at the end of the round.
        AdManager::instance = nullptr;
        AdManager& m = makeManager("https://editor.example/f.xml", true, channel);
        EXPECT_EQ(m.AllCommonUrl, address);
        engine::core::activeScene().destroyImmediate(m.gameObject());
    }
}

TEST_F(FeedViewsTest, TheNextSceneLoadsAfterTheDelayWhenOnline) {
    install();
    engine().registerSceneBuilder("Next", [](engine::core::Scene& s, std::string&) {
        s.createObject("next scene");
        return true;
    });
    // Channel 99 selects no feed, so the address passed here stays. With a delay of 2 s the scene
    // is unchanged after 55 frames and has switched by 65, about 2.2 s.
    makeManager("bundled:feed/harrowfen.xml", true, 99, 2.0f, "Next");
    frames(55);  // about 1.8 s
    EXPECT_NE(scene().name(), "Next");
    frames(10);
    EXPECT_EQ(scene().name(), "Next");
}

TEST_F(FeedViewsTest, DebugButtonsAreLaidOutWhenAsked) {
    install();
    GameObject& go = scene().createObject("Feed Manager");
    // The flag is set while the object is inactive, so it is already in place when the manager
    // wakes.
    go.setActive(false);
    go.addComponent<AdManager>().isDebug = true;
    go.setActive(true);
    frames(1);
    std::vector<std::pair<std::string, engine::core::Vec2>> buttons;
    for (const auto& o : scene().objects()) {
        if (o->getComponent<engine::ui::Button>()) {
            auto* rt = o->getComponent<engine::ui::RectTransform>();
            buttons.push_back({o->name(), rt->anchoredPosition});
            EXPECT_EQ(rt->sizeDelta, engine::core::Vec2(100, 60));
        }
    }
    // Two columns start at x 20 and 200, and rows go down by 80, which leaves 20 between buttons
    // 60 high. Comparing vectors also fixes the order in which the buttons are created.
    EXPECT_EQ(buttons, (std::vector<std::pair<std::string, engine::core::Vec2>>{
                           {"Load Full", {20, 0}},   {"Load Video", {20, -80}},  {"Show Banner", {20, -160}},
                           {"Show Full", {200, 0}},  {"Show Video", {200, -80}}, {"Hide Banner", {200, -160}}}));
}

TEST_F(FeedViewsTest, TheStartUpSceneReadsTheBundledFeedThenLoadsTheGame) {
    install();
    reachability->set(engine::net::Reachability::NotReachable);  // the bundled feed needs none
    engine().setSceneDirectory("tests/game/promotion_feed/data");
    engine().registerSceneBuilder("Game", [](engine::core::Scene& s, std::string&) {
        s.createObject("game scene");
        return true;
    });
    // Online: the splash stays for its delay.
    reachability->set(engine::net::Reachability::ViaLocalNetwork);
    std::string error;
    ASSERT_TRUE(engine().loadSceneNow("Start", error)) << error;
    frames(2);
    AdManager* m = AdManager::instance.get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->NextSceneToload, "Game");
    GameObject* pageObject = nullptr;
    // The page is hidden at this point, so it is looked for among all the scene's objects, active
    // or not.
    for (const auto& o : scene().objects())
        if (o->getComponent<MenuAdPage>()) pageObject = o.get();
    ASSERT_NE(pageObject, nullptr);
    EXPECT_FALSE(pageObject->activeSelf());
    // Waiting on the manager's own state, not a fixed number of frames, keeps the timed checks
    // below independent of how long the pictures take to load.
    ASSERT_TRUE(runUntil([&] { return m->IconLoaded && !m->MgImgList.empty() && filled(m->MgImgList); }, 5));
    frames(100);  // 3 s after the portraits: the page is up, over the splash
    EXPECT_TRUE(pageObject->activeSelf());
    EXPECT_EQ(scene().name(), "Start");
    frames(60);
    EXPECT_EQ(scene().name(), "Game");
    EXPECT_EQ(AdManager::instance.get(), m);
    frames(60);  // the own entry leaves the portraits
    // The size is checked first because the loop below would pass on an empty list.
    EXPECT_EQ(m->MgLinkToList.size(), 3u);
    for (const auto& link : m->MgLinkToList) EXPECT_EQ(link.find("org.throng.game"), std::string::npos);
    EXPECT_EQ(m->Iconlist.size(), 3u);
}

}  // namespace
}  // namespace feedtest
