// The promotion dialog filled from the backend's promotion record, its picture download, and
// the store links its OK button opens (store app first, the web page when none takes it).

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "game/monetisation/_TipsAD.h"
#include "tests/game/monetisation/ServicesFixture.h"

using namespace game;

namespace servicestest {
namespace {

using engine::core::Debug;
using engine::core::GameObject;
using engine::core::Json;
using engine::services::BackendError;

// Drives the ad manager and the promotion dialog with a scripted backend and checks what the
// dialog shows and which links its OK button opens. The usual order is install, makeScene,
// setRecord, then focusAndWait, because the focus change is what sends the query and the record
// has to be in place by then. The pointers kept here belong to the scene and services of the
// current engine, so a loop that resets the engine has to install and build the scene again before
// using them.
class PromotionDialogTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        // Tests compare this pointer, not the pixels: a picture that still equals editorPicture
        // was not replaced by a download.
        editorPicture = std::make_shared<engine::ui::Texture>();
        editorPicture->width = editorPicture->height = 1;
        editorPicture->rgba = {9, 9, 9, 255};
    }

    // The dialog as the scene sets it up: hidden, with its editor picture.
    void makeScene() {
        dialog = &scene().createObject("Promotion Dialog");
        // Switched off before its components are added, so the fields of tips below are filled
        // before it can wake.
        dialog->setActive(false);
        GameObject& okObj = scene().createObject("OK", &dialog->transform());
        GameObject& closeObj = scene().createObject("Close", &dialog->transform());
        GameObject& titleObj = scene().createObject("Title", &dialog->transform());
        GameObject& pictureObj = scene().createObject("Picture", &dialog->transform());
        ok = &okObj.addComponent<engine::ui::Button>();
        close = &closeObj.addComponent<engine::ui::Button>();
        title = &titleObj.addComponent<engine::ui::Text>();
        title->text = "editor title";
        picture = &pictureObj.addComponent<engine::ui::RawImage>();
        picture->texture = editorPicture;
        tips = &dialog->addComponent<_TipsAD>();
        tips->btn_OK = ok;
        tips->btn_Close = close;
        tips->title = title;
        tips->targetImage = picture;
        manager = &scene().createObject("ADManager").addComponent<GX_ADManager>();
        // The manager reaches the dialog through this reference, which tests false once the dialog
        // has been removed.
        manager->tipsad = tips;
        // Lets the new components start; the switch fetch goes out here, ahead of any promotion
        // query.
        frames(1);
    }
    void setRecord(Json record) { backend->setRecord("DialogInfo", "PromoDlg", std::move(record)); }
    // The first focus change fetches the record; the dialog's picture then downloads.
    void focusAndWait() {
        engine().applicationFocus(true);
        // Two frames are enough for the scripted answer to reach the dialog. A picture comes over
        // a real connection and needs runUntil as well.
        frames(2);
    }

    std::shared_ptr<engine::ui::Texture> editorPicture;
    GameObject* dialog = nullptr;
    engine::ui::Button* ok = nullptr;
    engine::ui::Button* close = nullptr;
    engine::ui::Text* title = nullptr;
    engine::ui::RawImage* picture = nullptr;
    _TipsAD* tips = nullptr;
    GX_ADManager* manager = nullptr;
};

TEST_F(PromotionDialogTest, ShownRecordFillsTheDialogAndCloseRemovesIt) {
    LoopbackServer server;
    server.serve("/promo.png", readFile("assets/feed/crowd-rush-icon.png"), "image/png");
    server.start();
    install();
    makeScene();
    setRecord({{"gpID", "org.throng.crowdrush"}, {"infoTitle", "Try Crowd Rush"}, {"infoUrl", server.url("/promo.png")},
               {"isShow", true}});
    focusAndWait();
    ASSERT_EQ(backend->calls().back().kind, "find");
    EXPECT_EQ(backend->calls().back().table, "DialogInfo");
    EXPECT_EQ(backend->calls().back().includes, (std::vector<std::string>{"DialogInfoID"}));
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_EQ(title->text, "Try Crowd Rush");
    EXPECT_TRUE(close->gameObject().activeSelf());
    EXPECT_TRUE(tips->hasStoreAction());
    EXPECT_EQ(manager->packageName, "org.throng.crowdrush");
    // The texture pointer changes when the downloaded picture is put in, so the wait ends on the
    // swap and fails if none comes within ten seconds.
    ASSERT_TRUE(runUntil([&] { return picture->texture != editorPicture; }));
    EXPECT_EQ(picture->texture->width, 128);
    // Four bytes for each pixel: 128 x 128 x 4 = 65536.
    EXPECT_EQ(picture->texture->rgba.size(), 128u * 128u * 4u);

    // Fetched once per ad manager.
    engine().applicationFocus(false);
    frames(1);
    EXPECT_EQ(backend->calls().size(), 2u);  // the switch fetch and one find

    close->click();
    // Removal needs a frame to take effect before the scene is searched.
    frames(1);
    EXPECT_EQ(scene().find("Promotion Dialog"), nullptr);
    EXPECT_FALSE(manager->tipsad);
}

TEST_F(PromotionDialogTest, RecordStatesAndFailuresLeaveTheRightDialog) {
    struct Case {
        const char* name;
        std::optional<Json> record;  // nothing: the query fails
        bool visible;
        bool closeButton;
        const char* title;
        // Null means that the case checks no log line.
        const char* logLine;
    };
    // The title is taken over only when the record is to be shown: the hidden record carries "H",
    // yet "editor title" stays. The close button goes away only for the forced record; a missing
    // isForced key keeps it.
    const Case cases[] = {
        {"shown, no isForced key", Json{{"infoTitle", "T"}, {"isShow", true}}, true, true, "T", nullptr},
        {"forced", Json{{"infoTitle", "F"}, {"isShow", true}, {"isForced", true}}, true, false, "F", nullptr},
        {"hidden", Json{{"infoTitle", "H"}, {"isShow", false}}, false, true, "editor title", nullptr},
        {"query fails", std::nullopt, false, true, "editor title", "查询失败, 失败原因为： The backend could not be reached."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh engine, so neither the once-only fetch nor the log of the
        // case before can affect it.
        engine::core::Engine::reset();
        Debug::setStderr(false);
        install();
        makeScene();
        // Starting visible gives the hidden record something to do: it has to switch the dialog
        // off, while a failed query must leave it on.
        dialog->setActive(true);  // the editor state this time: visible
        // The failure is armed after makeScene has run its frame, so it hits the promotion query
        // and not the switch fetch that came before.
        if (c.record) setRecord(*c.record);
        else backend->failNext(BackendError{BackendError::kNetwork, "The backend could not be reached."});
        focusAndWait();
        // A failed query leaves the editor state: visible.
        EXPECT_EQ(dialog->activeSelf(), c.record ? c.visible : true);
        EXPECT_EQ(close->gameObject().activeSelf(), c.closeButton);
        EXPECT_EQ(title->text, c.title);
        if (c.logLine) {
            EXPECT_EQ(Debug::count(c.logLine), 1);
        }
    }
}

TEST_F(PromotionDialogTest, AnEmptyAnswerKeepsTheEditorState) {
    install();
    makeScene();
    // No record was set, so the query succeeds with nothing in it. That is a different path from a
    // failed query and has its own log line.
    focusAndWait();
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(title->text, "editor title");
    EXPECT_TRUE(Debug::contains("The promotion query answered with no record; the dialog keeps its editor state."));
}

TEST_F(PromotionDialogTest, APictureThatCannotBeHadLeavesTheEditorPicture) {
    LoopbackServer server;
    server.serve("/missing.png", "not here", "text/plain", 404);
    server.serve("/garbage.png", std::string(2000, 'x'), "image/png");
    // A header that claims 30000 x 30000 pixels.
    std::string huge = readFile("assets/feed/crowd-rush-icon.png");
    // A PNG keeps its width in bytes 16 to 19 and its height in bytes 20 to 23, highest byte
    // first, and 0x7530 is 30000. A decoder that believed this header would need 3.6 billion bytes
    // for the pixels.
    huge[16] = 0, huge[17] = 0, huge[18] = 0x75, huge[19] = 0x30;
    huge[20] = 0, huge[21] = 0, huge[22] = 0x75, huge[23] = 0x30;
    server.serve("/huge.png", huge, "image/png");
    // 9 << 20 is 9437184 bytes, built when the request comes in rather than held by the route.
    server.routes().Get("/large.png", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(9u << 20, 'a'), "image/png");
    });
    server.start();
    // After the four served answers come schemes other than http, and a port where the connection
    // is expected to fail.
    const std::string addresses[] = {server.url("/missing.png"), server.url("/garbage.png"), server.url("/huge.png"),
                                     server.url("/large.png"), "ftp://127.0.0.1/promo.png", "file:///etc/passwd",
                                     "https://127.0.0.1:1/promo.png", ""};
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        engine::core::Engine::reset();
        Debug::setStderr(false);
        install();
        makeScene();
        setRecord({{"infoTitle", "T"}, {"infoUrl", address}, {"isShow", true}});
        focusAndWait();
        ASSERT_TRUE(dialog->activeSelf());
        // A failed picture changes nothing that could be waited for, so the test waits until no
        // coroutine is left, which means the attempt is over.
        ASSERT_TRUE(runUntil([&] { return scene().coroutineCount() == 0; }));
        EXPECT_EQ(picture->texture, editorPicture);
        EXPECT_EQ(title->text, "T");
    }
}

TEST_F(PromotionDialogTest, OkOpensTheRecordsPackageInTheStoreAppAndTheDialogStays) {
    install({.storeApp = true});
    makeScene();
    setRecord({{"gpID", "org.throng.towerstack"}, {"infoTitle", "T"}, {"isShow", true}, {"isForced", true}});
    focusAndWait();
    // Only the calls made by the click may be in the list, since it is compared whole and in
    // order.
    bridge->clearCalls();
    ok->click();
    ASSERT_EQ(storeApp->opened(), (std::vector<std::string>{"market://details?id=org.throng.towerstack"}));
    EXPECT_TRUE(browser->opened().empty());
    std::vector<std::string> members;
    for (const auto& c : bridge->calls()) members.push_back(c.kind + " " + c.className + "." + c.member);
    EXPECT_EQ(members, (std::vector<std::string>{
                           "new android.content.Intent.<init>", "getStatic android.content.Intent.ACTION_VIEW",
                           "call android.content.Intent.setAction", "callStatic android.net.Uri.parse",
                           "call android.content.Intent.setData", "call android.content.Intent.setPackage",
                           "getStatic org.throng.engine.PlayerActivity.currentActivity",
                           "call android.app.Activity.startActivity"}));
    // Index 5 is the setPackage call of the list above. The bridge records a text argument with
    // its quotes.
    EXPECT_EQ(bridge->calls()[5].args, (std::vector<std::string>{"\"com.android.vending\""}));
    frames(1);
    EXPECT_TRUE(dialog->activeSelf());
    // The record is forced, so the close button stays hidden after the click too.
    EXPECT_FALSE(close->gameObject().activeSelf());
}

TEST_F(PromotionDialogTest, WithoutAStoreAppTheStoresWebPageOpens) {
    install();
    makeScene();
    setRecord({{"gpID", "org.throng.paintrun"}, {"infoTitle", "T"}, {"isShow", true}});
    focusAndWait();
    ok->click();
    EXPECT_EQ(browser->opened(),
              (std::vector<std::string>{"https://play.google.com/store/apps/details?id=org.throng.paintrun"}));
    // The web intent carries no package.
    int packages = 0;
    for (const auto& c : bridge->calls()) packages += c.member == "setPackage";
    // The one call comes from the first intent, aimed at the store app, which nothing takes. The
    // web intent that follows adds none.
    EXPECT_EQ(packages, 1);
    EXPECT_FALSE(Debug::contains("No store package is set for the promotion; nothing to open."));
}

TEST_F(PromotionDialogTest, ARecordPackageThatIsNoPackageNameOpensNothing) {
    // Among these are a script address, a second query parameter, an empty part between dots, a
    // name without a dot and a path.
    const char* bad[] = {"", "javascript:alert(1)", "org.throng.game&id=evil", "org..game", "game", "org.throng.game/../x"};
    for (const char* gp : bad) {
        SCOPED_TRACE(gp);
        engine::core::Engine::reset();
        Debug::setStderr(false);
        // A store app is present, so an empty list of opened links means the name was refused, not
        // that nobody took the link.
        install({.storeApp = true});
        makeScene();
        setRecord({{"gpID", gp}, {"infoTitle", "T"}, {"isShow", true}});
        focusAndWait();
        bridge->clearCalls();
        ok->click();
        EXPECT_TRUE(bridge->calls().empty());
        EXPECT_TRUE(storeApp->opened().empty());
        EXPECT_TRUE(browser->opened().empty());
        // The refused name is not kept in the manager either.
        EXPECT_EQ(manager->packageName, "");
        EXPECT_TRUE(Debug::contains("No store package is set for the promotion; nothing to open."));
    }
}

TEST_F(PromotionDialogTest, OkWithoutAnAdManagerDoesNothing) {
    install();
    makeScene();
    // No record switches the dialog on in this test, so it is done by hand, with a frame for tips
    // to start before the manager goes.
    dialog->setActive(true);
    frames(1);
    engine::core::destroy(manager->gameObject());
    frames(1);
    ok->click();
    // The calls were not cleared, so the bridge must have stayed unused since install.
    EXPECT_TRUE(bridge->calls().empty());
}

}  // namespace
}  // namespace servicestest
