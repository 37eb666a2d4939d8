// The feed reader: placements read from attributes, the picture chains, the failures with
// their log lines, the entries kept in step, and the own-entry removal.

#include "tests/game/promotion_feed/FeedFixture.h"

namespace feedtest {
namespace {

// Serves small feeds, lets the feed manager and its reader take them in, and checks the resulting
// lists, the page, the log and the number of downloads. The reader turns a placement's attributes
// into picture addresses and store links, downloads the pictures, and then a flag on the page or
// the manager says that the placement is in. The lists of one placement share an index, so
// whatever drops an entry has to drop it from all of them. Routes and services are ready before
// the manager is made, since making it wakes it and starts the work; the page, where used, is made
// before it too.
class FeedReaderTest : public FeedTest {};

TEST_F(FeedReaderTest, ThreePortraitEntriesAreReadFromAttributesAndShownOnThePage) {
    servePictures();
    // The number at the end of an attribute name is the entry's number. The second moregames
    // element has only text and must not disturb what the first one gave.
    server.serve("/feed.xml",
                 feed({element("moregames", {{"mgImgLink1", picture("crowd-rush-portrait.png")},
                                             {"mgImgLink2", picture("city-sprint-portrait.png")},
                                             {"mgImgLink3", picture("paint-run-portrait.png")},
                                             {"mgLinkto1", storeLink("org.throng.crowdrush")},
                                             {"mgLinkto2", storeLink("org.throng.citysprint")},
                                             {"mgLinkto3", storeLink("org.throng.paintrun")}}),
                       "<moregames>text is not read</moregames>"}),
                 "application/xml");
    server.start();
    install();
    MenuAdPage& page = makePage();
    AdManager& m = makeManager(server.url("/feed.xml"));
    // The flag is raised once the portrait pictures are in, so the lists can be checked straight
    // after it.
    ASSERT_TRUE(runUntil([&] { return page.portraitloaded; }));
    EXPECT_TRUE(Debug::contains("implement code"));
    EXPECT_EQ(Debug::count("---------- ReadingXmlData ------------"), 2);  // portrait, then icon
    EXPECT_EQ(m.MgImgLinkList, (std::vector<std::string>{picture("crowd-rush-portrait.png"),
                                                         picture("city-sprint-portrait.png"),
                                                         picture("paint-run-portrait.png")}));
    EXPECT_EQ(m.MgLinkToList.size(), 3u);
    ASSERT_EQ(m.MgImgList.size(), 3u);
    EXPECT_TRUE(filled(m.MgImgList));
    // The width is that of a decoded picture, so the entry holds more than a placeholder.
    EXPECT_EQ(m.MgImgList[0].texture->width, 270);
    EXPECT_EQ(m.MgImgList[0].pivot, engine::core::Vec2(0, 0));
    // The index ends one past the last of the three entries, 0 to 2.
    EXPECT_EQ(reader->NextMGIndex, 3);
    EXPECT_TRUE(reader->MoreGamesNode.valid());
    // The feed has no iconpromo element at all. An element without attributes would give a valid
    // node and still no icons.
    EXPECT_FALSE(reader->IconGameNode.valid());
    EXPECT_TRUE(m.Iconlist.empty());
    EXPECT_FALSE(m.IconLoaded);
    // The manager was made for portrait, so the landscape placement is not read.
    EXPECT_TRUE(m.LandList.empty());

    EXPECT_FALSE(page.gameObject().activeSelf());
    frames(95);  // the page shows 3 s after the portrait placement is in
    ASSERT_TRUE(page.gameObject().activeSelf());
    // The last entry is never picked when there are several: with three, the pick is index 0 or 1.
    // The checks therefore hold for whichever of the two is drawn.
    EXPECT_NE(page.link(), storeLink("org.throng.paintrun"));
    EXPECT_TRUE(page.link() == m.MgLinkToList[0] || page.link() == m.MgLinkToList[1]);
    EXPECT_NE(pageImage->texture, nullptr);
    closeButton->click();
    EXPECT_FALSE(page.gameObject().activeSelf());
}

TEST_F(FeedReaderTest, MissingNumbersAreSkippedAndARepeatedPictureIsFetchedOnce) {
    servePictures();
    // Number 2 is missing, number 4 repeats the picture of number 1, and number 11 lies beyond the
    // range that is read.
    server.serve("/feed.xml",
                 feed({element("moregames", {{"mgImgLink1", picture("crowd-rush-portrait.png")},
                                             {"mgImgLink3", picture("paint-run-portrait.png")},
                                             {"mgImgLink4", picture("crowd-rush-portrait.png")},
                                             {"mgImgLink11", picture("tower-stack-portrait.png")},
                                             {"mgLinkto1", storeLink("a.one")},
                                             {"mgLinkto2", storeLink("a.two")},
                                             {"mgLinkto3", storeLink("a.three")},
                                             {"mgLinkto4", storeLink("a.four")}})}),
                 "application/xml");
    server.start();
    install();
    MenuAdPage& page = makePage();
    AdManager& m = makeManager(server.url("/feed.xml"));
    ASSERT_TRUE(runUntil([&] { return page.portraitloaded; }));
    // Pictures 1, 3, 4 (11 is past the ten read); links 1 to 3 go with them in order.
    EXPECT_EQ(m.MgLinkToList, (std::vector<std::string>{storeLink("a.one"), storeLink("a.two"), storeLink("a.three")}));
    ASSERT_EQ(m.MgImgList.size(), 3u);
    EXPECT_TRUE(filled(m.MgImgList));
    // Both entries share one texture object, which fits the single download counted below.
    EXPECT_EQ(m.MgImgList[2].texture, m.MgImgList[0].texture);
    EXPECT_EQ(server.hits("/p/crowd-rush-portrait.png"), 1);
    EXPECT_EQ(server.hits("/p/tower-stack-portrait.png"), 0);
}

TEST_F(FeedReaderTest, PicturesWithoutAStoreLinkAreLeftOutSoTheListsStayInStep) {
    servePictures();
    // Three pictures against two links, so the third picture has nothing to open.
    server.serve("/feed.xml",
                 feed({element("iconpromo", {{"iconimg1", picture("crowd-rush-icon.png")},
                                             {"iconimg2", picture("paint-run-icon.png")},
                                             {"iconimg3", picture("tower-stack-icon.png")},
                                             {"iconLinkto1", "market://details?id=a.one"},
                                             {"iconLinkto2", "market://details?id=a.two"}})}),
                 "application/xml");
    server.start();
    install();
    AdManager& m = makeManager(server.url("/feed.xml"));
    // There is no page in this test; the icon placement reports through the manager's own flag.
    ASSERT_TRUE(runUntil([&] { return m.IconLoaded; }));
    EXPECT_TRUE(Debug::contains("The feed's \"iconpromo\" lists 3 pictures but 2 store links; the pictures without a "
                                "link are left out."));
    // Addresses, links and pictures are all cut to two, which keeps one index valid for the three
    // lists.
    EXPECT_EQ(m.IconLinkList.size(), 2u);
    EXPECT_EQ(m.IconToList.size(), 2u);
    EXPECT_EQ(m.Iconlist.size(), 2u);
    EXPECT_TRUE(filled(m.Iconlist));
    // The surplus entry is cut before the downloads begin, so its picture is not even asked for.
    EXPECT_EQ(server.hits("/p/tower-stack-icon.png"), 0);
}

TEST_F(FeedReaderTest, PicturesThatCannotBeHadAreDroppedWithTheirLinks) {
    servePictures();
    server.serve("/missing.png", "gone", "text/plain", 404);
    server.serve("/garbage.png", std::string(3000, 'g'), "image/png");
    std::string huge = servicestest::readFile("assets/feed/paint-run-landscape.png");
    // Only the two lower bytes of the width and of the height are written. The upper two are
    // already zero in a picture smaller than 65536 pixels each way.
    huge[18] = 0x75, huge[19] = 0x30, huge[22] = 0x75, huge[23] = 0x30;  // claims 30000 x 30000
    server.serve("/huge.png", huge, "image/png");
    // Only entry 2 can be loaded. Entry 6 is expected to fail as well, although it names a bundled
    // picture that exists: this feed came from a server.
    server.serve("/feed.xml",
                 feed({element("landscapepromo", {{"landscImgLink1", server.url("/missing.png")},
                                                  {"landscImgLink2", picture("crowd-rush-landscape.png")},
                                                  {"landscImgLink3", server.url("/garbage.png")},
                                                  {"landscImgLink4", server.url("/huge.png")},
                                                  {"landscImgLink5", "http://example.com/p.png"},
                                                  {"landscImgLink6", "bundled:feed/paint-run-landscape.png"},
                                                  {"landscImgLink7", "javascript:alert(1)"},
                                                  {"landLinkto1", storeLink("a.one")},
                                                  {"landLinkto2", storeLink("a.two")},
                                                  {"landLinkto3", storeLink("a.three")},
                                                  {"landLinkto4", storeLink("a.four")},
                                                  {"landLinkto5", storeLink("a.five")},
                                                  {"landLinkto6", storeLink("a.six")},
                                                  {"landLinkto7", storeLink("a.seven")}})}),
                 "application/xml");
    server.start();
    install();
    MenuAdPage& page = makePage();
    // With portrait off, the landscape placement is read, and the page reports it through
    // LandscapeLoaded.
    AdManager& m = makeManager(server.url("/feed.xml"), /*portrait=*/false);
    ASSERT_TRUE(runUntil([&] { return page.LandscapeLoaded; }));
    EXPECT_EQ(Debug::count("---------- ReadingXmlData ------------"), 2);  // landscape (as an error line), icon
    // Entry 2 has moved to index 0 in each list, because the entries around it were removed
    // together with their links.
    EXPECT_EQ(m.LandToList, (std::vector<std::string>{storeLink("a.two")}));
    EXPECT_EQ(m.LandLinkList, (std::vector<std::string>{picture("crowd-rush-landscape.png")}));
    ASSERT_EQ(m.LandList.size(), 1u);
    EXPECT_FALSE(m.LandList[0].empty());
    int warnings = 0;
    for (const auto& t : Debug::texts())
        warnings += t.rfind("A picture of the feed's \"landscapepromo\" could not be loaded: ", 0) == 0;
    // Seven entries less the one that loaded.
    EXPECT_EQ(warnings, 6);
    // The only entry left is shown: with one entry the pick is 0.
    frames(95);
    EXPECT_TRUE(page.gameObject().activeSelf());
    EXPECT_EQ(page.link(), storeLink("a.two"));
}

TEST_F(FeedReaderTest, AFeedWithoutIconsLeavesTheIconsOut) {
    servePictures();
    // Here iconpromo is present but has no attributes, so its node is found and its lists stay
    // empty.
    server.serve("/feed.xml",
                 feed({element("moregames", {{"mgImgLink1", picture("crowd-rush-portrait.png")},
                                             {"mgLinkto1", storeLink("a.one")}}),
                       element("iconpromo", {})}),
                 "application/xml");
    server.start();
    install();
    AdManager& m = makeManager(server.url("/feed.xml"));
    // IconLoaded is never raised in this case, so the test waits for the routines to end instead
    // of for the flag.
    ASSERT_TRUE(settle());
    EXPECT_EQ(m.MgImgList.size(), 1u);
    EXPECT_TRUE(reader->IconGameNode.valid());
    EXPECT_TRUE(m.Iconlist.empty());
    EXPECT_FALSE(m.IconLoaded);
}

TEST_F(FeedReaderTest, DownloadAndParseFailuresLogOneErrorLineAndReadNothing) {
    server.serve("/404.xml", "no", "text/plain", 404);
    // Cut off inside a tag, so it downloads well and fails in the parser.
    server.serve("/broken.xml", "<GameData><moregames mgImgLink1=\"x\"", "application/xml");
    // Entity b stands for four times a, which would grow to 40 characters. The feed has to fail as
    // a parse error instead of being expanded.
    server.serve("/entity.xml",
                 "<?xml version=\"1.0\"?><!DOCTYPE GameData [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                 "<GameData><moregames mgImgLink1=\"&b;\" mgLinkto1=\"&b;\"/></GameData>",
                 "application/xml");
    std::string deep;
    // Well-formed, but nested 60 levels deep, which must count as a parse error.
    for (int k = 0; k < 60; ++k) deep += "<GameData>";
    for (int k = 0; k < 60; ++k) deep += "</GameData>";
    server.serve("/deep.xml", deep, "application/xml");
    // 300 << 10 is 307200 spaces. The feed is refused for its size while downloading, before any
    // parsing.
    server.serve("/big.xml", "<GameData>" + std::string(300u << 10, ' ') + "</GameData>", "application/xml");
    server.start();
    struct Case {
        std::string address;
        // Tells which of the two error lines is expected; the other one must not appear.
        bool downloadFails;
    };
    // The last bundled address climbs out of the asset folder and must fail like a missing file.
    const Case cases[] = {{server.url("/404.xml"), true},
                          {"http://127.0.0.1:1/closed.xml", true},
                          {server.url("/big.xml"), true},
                          {"bundled:feed/missing.xml", true},
                          {"bundled:../CMakeLists.txt", true},
                          {server.url("/broken.xml"), false},
                          {server.url("/entity.xml"), false},
                          {server.url("/deep.xml"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        engine::core::Engine::reset();
        Debug::setStderr(false);
        install();
        AdManager& m = makeManager(c.address);
        // No flag is raised after a failure, so the end of the routines is the only sign that the
        // attempt is over.
        ASSERT_TRUE(settle());
        int parseErrors = 0;
        for (const auto& t : Debug::texts()) parseErrors += t.rfind("----------------Error loading :\n", 0) == 0;
        EXPECT_EQ(Debug::count("---------- error DoSomething"), c.downloadFails ? 1 : 0);
        EXPECT_EQ(parseErrors, c.downloadFails ? 0 : 1);
        // This line is logged once the text has arrived, even if parsing it then fails.
        EXPECT_EQ(Debug::contains("implement code"), !c.downloadFails);
        EXPECT_FALSE(Debug::contains("---------- ReadingXmlData ------------"));
        EXPECT_TRUE(m.MgImgLinkList.empty());
    }
}

TEST_F(FeedReaderTest, WithoutNetworkTheFeedIsSkippedAndTheNextSceneLoadsAtOnce) {
    install();
    // Set after install, which creates the object, and before the manager wakes and looks for a
    // network.
    reachability->set(engine::net::Reachability::NotReachable);
    engine().registerSceneBuilder("Next", [](engine::core::Scene& s, std::string&) {
        s.createObject("next scene");
        return true;
    });
    // The delay of five seconds must not apply without a network: three frames are enough for the
    // next scene to be in.
    AdManager& m = makeManager("https://127.0.0.1:1/feed.xml", true, 99, 5.0f, "Next");
    frames(3);
    EXPECT_TRUE(Debug::contains("No Internet Connection to get XML data"));
    EXPECT_EQ(engine().scene().name(), "Next");
    EXPECT_EQ(AdManager::instance.get(), &m);  // it survived the load
    // The object was made as "Feed Manager", so the manager has renamed it.
    EXPECT_EQ(m.gameObject().name(), "AdManager");
}

TEST_F(FeedReaderTest, ABundledFeedIsReadWithoutNetwork) {
    install();
    reachability->set(engine::net::Reachability::NotReachable);
    MenuAdPage& page = makePage();
    // Channel 0 makes the manager take its address from the configuration, where it is the
    // Brindlewick entry. The other tests pass 99, which leaves the given address in place.
    AdManager& m = makeManager("", true, 0);
    EXPECT_EQ(m.AllCommonUrl, "bundled:feed/brindlewick.xml");
    // Portraits and icons finish separately, so both flags are needed before the lists are
    // counted.
    ASSERT_TRUE(runUntil([&] { return page.portraitloaded && m.IconLoaded; }));
    EXPECT_FALSE(Debug::contains("No Internet Connection to get XML data"));
    EXPECT_EQ(m.MgImgList.size(), 4u);
    EXPECT_TRUE(filled(m.MgImgList));
    EXPECT_EQ(m.Iconlist.size(), 3u);
    EXPECT_TRUE(filled(m.Iconlist));
}

TEST_F(FeedReaderTest, TheGamesOwnEntryIsRemovedFiveSecondsAfterThePortraitsAreIn) {
    servePictures();
    // The second link names org.throng.game, which is ownPackage in the test configuration.
    server.serve("/feed.xml",
                 feed({element("moregames", {{"mgImgLink1", picture("crowd-rush-portrait.png")},
                                             {"mgImgLink2", picture("city-sprint-portrait.png")},
                                             {"mgImgLink3", picture("paint-run-portrait.png")},
                                             {"mgLinkto1", storeLink("org.throng.crowdrush")},
                                             {"mgLinkto2", storeLink("org.throng.game")},
                                             {"mgLinkto3", storeLink("org.throng.paintrun")}})}),
                 "application/xml");
    server.start();
    install();
    MenuAdPage& page = makePage();
    AdManager& m = makeManager(server.url("/feed.xml"));
    ASSERT_TRUE(runUntil([&] { return page.portraitloaded; }));
    // Remembers the third picture, so that its move to index 1 can be recognised later.
    auto kept = m.MgImgList[2].texture;
    // 140 frames end short of the five seconds and the 20 after them pass it, so the two counts
    // enclose the moment of removal.
    frames(140);
    EXPECT_EQ(m.MgLinkToList.size(), 3u);
    EXPECT_FALSE(Debug::contains("checking"));
    frames(20);
    // One line for each of the three entries, so removing the second does not make the loop pass
    // over the third.
    EXPECT_EQ(Debug::count("checking"), 3);
    EXPECT_EQ(Debug::count("+++++++++++++++++++++++"), 3);
    EXPECT_EQ(m.MgLinkToList, (std::vector<std::string>{storeLink("org.throng.crowdrush"), storeLink("org.throng.paintrun")}));
    EXPECT_EQ(m.MgImgLinkList, (std::vector<std::string>{picture("crowd-rush-portrait.png"), picture("paint-run-portrait.png")}));
    ASSERT_EQ(m.MgImgList.size(), 2u);
    // The pictures moved up together with the links: the former third picture now stands beside
    // the paintrun link.
    EXPECT_EQ(m.MgImgList[1].texture, kept);
}

}  // namespace
}  // namespace feedtest
